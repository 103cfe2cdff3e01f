#include "controls/fitview.h"

#include <QPainter>

namespace lumeno {

TRect FitRect(int cw, int ch, int gw, int gh) {
  if (gw <= 0 || gh <= 0) return {};
  const double rx = double(cw) / double(gw);
  const double ry = double(ch) / double(gh);
  if (rx > ry) {
    const int w = static_cast<int>(double(gw) * ry);  // truncation toward zero
    const int left = (cw - w) / 2;
    return Rect(left, 0, left + w, ch);
  }
  const int h = static_cast<int>(double(gh) * rx);
  const int top = (ch - h) / 2;
  return Rect(0, top, cw, top + h);
}

TImageAspect::TImageAspect(QWidget* parent) : QWidget(parent) {
  resize(32, 32);
  picture_.OnChange = [this] {
    cache_.clear();
    update();
  };
}

void TImageAspect::SetPicture(const TPicture& picture) {
  picture_.Assign(picture);
  adjustToGraphic();
}

void TImageAspect::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  adjustToGraphic();
}

void TImageAspect::adjustToGraphic() {
  if (autoSize_ && picture_.Graphic()) resize(picture_.Width(), picture_.Height());
}

void TImageAspect::paintEvent(QPaintEvent*) {
  const TGraphic* graphic = picture_.Graphic();
  if (!graphic || graphic->Empty()) return;
  const TRect r = FitRect(width(), height(), graphic->Width(), graphic->Height());
  if (r.Width() <= 0 || r.Height() <= 0) return;
  QPainter painter(this);
  paintPictureStretched(painter, picture_, QRect(r.Left, r.Top, r.Width(), r.Height()), cache_);
}

}  // namespace lumeno
