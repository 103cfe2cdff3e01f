#include "viewers/captureoverlay.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/loupescreen.h"
#include "viewers/capture.h"

namespace lumeno {

TCaptureOverlay::TCaptureOverlay(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint) {
  setCursor(Qt::CrossCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  const QRect screen = ScreenRect();
  frozen_ = GrabScreenArea(screen);
  setGeometry(screen);
  setModal(true);
}

void TCaptureOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, frozen_);
}

void TCaptureOverlay::mouseReleaseEvent(QMouseEvent*) { accept(); }

void TCapform1::paintEvent(QPaintEvent* event) {
  TCaptureOverlay::paintEvent(event);
  if (!dragging_ || selection_.isEmpty()) return;
  // An exclusive-or outline stays visible over any picture.
  QPainter p(this);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white, 1, Qt::DotLine);
  p.setPen(pen);
  p.drawRect(selection_.adjusted(0, 0, -1, -1));
}

void TCapform1::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  anchor_ = event->globalPosition().toPoint();
  selection_ = QRect(anchor_, QSize(0, 0));
  update();
}

void TCapform1::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  selection_ = CaptureSelection(anchor_, event->globalPosition().toPoint());
  update();
}

void TCapform1::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_) selection_ = CaptureSelection(anchor_, event->globalPosition().toPoint());
  dragging_ = false;
  accept();
}

}  // namespace lumeno
