#include "app/scrollbox.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace lumeno {

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent), area_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setWidget(area_);
  SetAutoScroll(false);
}

void TScrollBox::SetAutoScroll(bool on) {
  autoScroll_ = on;
  const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
  if (!on) {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
  }
  Realign();
}

void TScrollBox::SetClientAligned(QWidget* control, bool aligned) {
  if (aligned) aligned_.insert(control);
  else aligned_.remove(control);
  Realign();
}

QSize TScrollBox::ClientSize() const {
  if (!autoScroll_) return contentsRect().size();
  return viewport()->size();
}

void TScrollBox::Realign() {
  if (realigning_) return;
  realigning_ = true;
  // Scroll bars appearing shrink the viewport, so settle in two rounds.
  for (int round = 0; round < 2; ++round) {
    const QSize client = ClientSize();
    QRect extent(QPoint(0, 0), client);
    for (QObject* child : area_->children()) {
      auto* control = qobject_cast<QWidget*>(child);
      if (!control) continue;
      if (aligned_.contains(control)) control->setGeometry(QRect(QPoint(0, 0), client));
      else if (autoScroll_ && !control->isHidden()) extent |= control->geometry();
    }
    area_->resize(autoScroll_ ? extent.size() : client);
    if (aligned_.isEmpty() && !autoScroll_) break;
  }
  realigning_ = false;
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  Realign();
}

}  // namespace lumeno
