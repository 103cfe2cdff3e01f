#include "controls/rasterview.h"

#include <QPainter>
#include <QPaintEvent>

#include "platform/gui/canvas.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

void paintPictureStretched(QPainter& painter, const TPicture& picture, const QRect& target,
                           TPaintCache& cache) {
  const TGraphic* graphic = picture.Graphic();
  if (!graphic || graphic->Empty() || target.isEmpty()) return;
  if (const TBitmap* bitmap = graphic->AsBitmap()) {
    if (cache.image.isNull()) cache.image = ToQImage(*bitmap);
    const QImage& image = cache.image;
    if (image.isNull()) return;
    if (target.size() == image.size()) {
      painter.drawImage(target.topLeft(), image);
      return;
    }
    if (target.width() <= image.width() && target.height() <= image.height()) {
      // Shrinking looks right only when filtered; filtering a large picture on
      // every paint is slow, so the shrunk copy is kept for its size.
      if (cache.shrunk.size() != target.size())
        cache.shrunk = QPixmap::fromImage(
            image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      painter.drawPixmap(target.topLeft(), cache.shrunk);
      return;
    }
    // Enlarged: drawn through the painter, which only computes what is exposed.
    painter.drawImage(target, image);
    return;
  }
  DrawGraphic(painter, QRectF(target), *graphic);
}

class TRasterView::ViewJPEGImage : public TJPEGImage {
 public:
  explicit ViewJPEGImage(TRasterView* view) : view_(view) {}

 protected:
  void Repaint() override { view_->PictureChanged(); }

 private:
  TRasterView* view_;
};

TRasterView::TRasterView(QWidget* parent)
    : QWidget(parent), jpeg_(std::make_unique<ViewJPEGImage>(this)) {
  jpeg_->Picture().OnChange = [this] { PictureChanged(); };
  jpeg_->OnProgress = [this](TCustomJPEGImage*) { emit progress(); };
}

TRasterView::~TRasterView() {
  jpeg_->Picture().OnChange = nullptr;
  jpeg_->OnProgress = nullptr;
}

void TRasterView::SetStretch(bool stretch) {
  if (stretch_ == stretch) return;
  stretch_ = stretch;
  update();
}

void TRasterView::PictureChanged() {
  ++serial_;
  cache_.clear();
  update();
}

void TRasterView::paintEvent(QPaintEvent*) {
  const TPicture& picture = Picture();
  if (!picture.Graphic() || picture.Graphic()->Empty()) return;
  QPainter painter(this);
  const QRect target = stretch_ ? rect() : QRect(0, 0, picture.Width(), picture.Height());
  paintPictureStretched(painter, picture, target, cache_);
}

}  // namespace lumeno
