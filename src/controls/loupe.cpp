#include "controls/loupe.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "controls/loupescreen.h"

namespace lumeno {

double LoupeZoom(double zoomLevel) { return zoomLevel <= 0 || !std::isfinite(zoomLevel) ? 1.0 : zoomLevel; }

QSize LoupeCaptureSize(int width, int height, double zoomLevel) {
  const double zoom = LoupeZoom(zoomLevel);
  const long cw = std::lround(double(std::max(width, 0)) / zoom);
  const long ch = std::lround(double(std::max(height, 0)) / zoom);
  return QSize(int(std::max(cw, 1L)), int(std::max(ch, 1L)));
}

QRect LoupeCaptureRect(const QPoint& pointer, const QSize& captureSize) {
  return QRect(pointer.x() - captureSize.width() / 2, pointer.y() - captureSize.height() / 2, captureSize.width(),
               captureSize.height());
}

Tloupe::Tloupe(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);
  offscreen_ = QImage(100, 100, QImage::Format_RGB32);
  offscreen_.fill(Qt::black);
  sizeChanged();
  timer_.setInterval(interval_);
  connect(&timer_, &QTimer::timeout, this, &Tloupe::Capture);
}

void Tloupe::SetZoomLevel(double zoom) {
  zoomLevel_ = LoupeZoom(zoom);
  captureSize_ = LoupeCaptureSize(width(), height(), zoomLevel_);
  capture_ = QImage(captureSize_, QImage::Format_RGB32);
  capture_.fill(Qt::black);
}

void Tloupe::SetInterval(int milliseconds) {
  timer_.stop();
  interval_ = std::max(milliseconds, 1);
  timer_.setInterval(interval_);
  timer_.start();
}

void Tloupe::SetActive(bool active) {
  if (active) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

void Tloupe::sizeChanged() {
  if (offscreen_.size() != size()) {
    offscreen_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    offscreen_.fill(Qt::black);
  }
  SetZoomLevel(zoomLevel_);
}

void Tloupe::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  sizeChanged();
}

void Tloupe::Capture() { CaptureAt(ScreenPointerPosition()); }

void Tloupe::CaptureAt(const QPoint& screenPoint) {
  if (!ScreenGrabAvailable()) {
    update();  // the paint says why there is nothing to show
    return;
  }
  if (offscreen_.size() != size()) sizeChanged();  // resized while hidden
  const QImage grab = GrabScreenArea(LoupeCaptureRect(screenPoint, captureSize_));
  if (grab.isNull()) return;
  capture_ = grab;
  // A plain pixel stretch, no smoothing: each screen pixel becomes a block.
  QPainter painter(&offscreen_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(QPoint(0, 0), offscreen_.size()), capture_);
  painter.end();
  update();
}

static void DrawFrame(QPainter& p, const QRect& r, int width, TLoupeBevel bevel, const QPalette& palette) {
  if (bevel == TLoupeBevel::bvNone || width <= 0) return;
  const QColor shadow = palette.color(QPalette::Dark);
  const QColor highlight = palette.color(QPalette::Light);
  const QColor topLeft = bevel == TLoupeBevel::bvLowered ? shadow : highlight;
  const QColor bottomRight = bevel == TLoupeBevel::bvLowered ? highlight : shadow;
  for (int i = 0; i < width; ++i) {
    const QRect f = r.adjusted(i, i, -i, -i);
    if (f.width() <= 0 || f.height() <= 0) return;
    p.fillRect(QRect(f.left(), f.top(), f.width(), 1), topLeft);
    p.fillRect(QRect(f.left(), f.top(), 1, f.height()), topLeft);
    p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), bottomRight);
    p.fillRect(QRect(f.right(), f.top(), 1, f.height()), bottomRight);
  }
}

void Tloupe::drawBevels(QImage& image) const {
  QPainter p(&image);
  QRect r(QPoint(0, 0), image.size());
  if (bevelOuter_ != TLoupeBevel::bvNone) {
    DrawFrame(p, r, bevelWidth_, bevelOuter_, palette());
    r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
  }
  DrawFrame(p, r, bevelWidth_, bevelInner_, palette());
}

void Tloupe::paintEvent(QPaintEvent*) {
  if (offscreen_.size() != size()) sizeChanged();
  QImage frame = offscreen_;
  if (!ScreenGrabAvailable()) {
    frame.fill(palette().color(QPalette::Window));
    QPainter p(&frame);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(frame.rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
               QString::fromUtf8(kNoScreenGrabMessage));
  }
  drawBevels(frame);
  QPainter painter(this);
  painter.drawImage(0, 0, frame);
}

}  // namespace lumeno
