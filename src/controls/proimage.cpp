#include "controls/proimage.h"

#include <QPainter>
#include <QPixmap>

#include "platform/bitmap.h"

namespace lumeno {

std::vector<TPoint> TileOrigins(int cw, int ch, int w, int h) {
  std::vector<TPoint> origins;
  if (w <= 0 || h <= 0) return origins;
  for (int x = 0; x < cw; x += w)
    for (int y = 0; y < ch; y += h) origins.push_back({x, y});
  return origins;
}

TProImage::TProImage(QWidget* parent) : QWidget(parent) {
  resize(105, 105);
  picture_.OnChange = [this] { pictureChanged(); };
}

void TProImage::SetAutoSize(bool v) {
  autoSize_ = v;
  pictureChanged();
}
void TProImage::SetStretch(bool v) {
  stretch_ = v;
  update();
}
void TProImage::SetCenter(bool v) {
  center_ = v;
  update();
}
void TProImage::SetTiled(bool v) {
  tiled_ = v;
  update();
}

const TPalette* TProImage::Palette() const {
  const TBitmap* bitmap = picture_.BitmapIfAny();
  return bitmap ? &bitmap->Palette() : nullptr;
}

void TProImage::pictureChanged() {
  cache_.clear();
  if (autoSize_ && picture_.Width() >= 1 && picture_.Height() >= 1)
    resize(picture_.Width(), picture_.Height());
  updateOpacity();
  update();
}

void TProImage::updateOpacity() {
  // A bitmap that covers the whole control paints every pixel, so Qt need not
  // paint what lies beneath.
  const TBitmap* bitmap = picture_.BitmapIfAny();
  const bool opaque = bitmap && bitmap->Width() >= width() && bitmap->Height() >= height();
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void TProImage::resizeEvent(QResizeEvent*) { updateOpacity(); }

void TProImage::paintEvent(QPaintEvent*) {
  const TGraphic* graphic = picture_.Graphic();
  if (!graphic || graphic->Empty()) return;
  QPainter painter(this);
  const int w = graphic->Width();
  const int h = graphic->Height();
  if (tiled_) {
    // Compose every tile off-screen first, then put it on the screen in one draw.
    QPixmap composed(size());
    composed.fill(Qt::transparent);
    {
      QPainter offscreen(&composed);
      for (const TPoint& p : TileOrigins(width(), height(), w, h))
        paintPictureStretched(offscreen, picture_, QRect(p.X, p.Y, w, h), cache_);
    }
    ++compositions_;
    painter.drawPixmap(0, 0, composed);
    return;
  }
  QRect target(0, 0, w, h);
  if (stretch_) target = rect();
  else if (center_) target.moveTo((width() - w) / 2, (height() - h) / 2);
  paintPictureStretched(painter, picture_, target, cache_);
}

}  // namespace lumeno
