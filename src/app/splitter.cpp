#include "app/splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace lumeno {

TSplitter::TSplitter(QWidget* controlled, QWidget* remainder, QWidget* parent)
    : QWidget(parent), controlled_(controlled), remainder_(remainder) {
  setFixedWidth(4);
  setCursor(Qt::SplitHCursor);
}

int TSplitter::ClampWidth(int wanted) const {
  // The panel on the right keeps at least MinSize as well.
  const int most = controlled_->width() + remainder_->width() - minSize_;
  return std::max(std::min(wanted, most), minSize_);
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  startX_ = int(event->globalPosition().x());
  startWidth_ = controlled_->width();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int wanted = startWidth_ + int(event->globalPosition().x()) - startX_;
  const int width = ClampWidth(wanted);
  if (width != controlled_->width()) {
    controlled_->setFixedWidth(width);
    emit moved(width);
  }
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption option;
  option.initFrom(this);
  option.state |= QStyle::State_Horizontal;
  style()->drawControl(QStyle::CE_Splitter, &option, &p, this);
}

}  // namespace lumeno
