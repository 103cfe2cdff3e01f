#include "controls/metafileview.h"

#include <QPainter>

namespace lumeno {

TMetafileView::TMetafileView(QWidget* parent) : QWidget(parent) {
  picture_.OnChange = [this] {
    ++serial_;
    cache_.clear();
    update();
  };
}

void TMetafileView::SetStretch(bool v) {
  stretch_ = v;
  update();
}

void TMetafileView::paintEvent(QPaintEvent*) {
  const TGraphic* graphic = picture_.Graphic();
  if (!graphic || graphic->Empty()) return;
  QPainter painter(this);
  const QRect target = stretch_ ? rect() : QRect(0, 0, graphic->Width(), graphic->Height());
  paintPictureStretched(painter, picture_, target, cache_);
}

}  // namespace lumeno
