#include "controls/rasterview.h"

#include <QPainter>
#include <QPaintEvent>

namespace lumeno {

namespace {

QList<QRgb> colorTable(const TBitmap& bitmap, int entries) {
  QList<QRgb> table(entries, qRgb(0, 0, 0));
  const TPalette& palette = bitmap.Palette();
  for (int i = 0; i < entries && i < int(palette.size()); ++i)
    table[i] = qRgb(palette[i].Red, palette[i].Green, palette[i].Blue);
  return table;
}

}  // namespace

QImage bitmapToQImage(const TBitmap& bitmap) {
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  if (w <= 0 || h <= 0) return {};
  const int stride = bitmap.Stride();
  if (stride <= 0 || std::size_t(stride) * std::size_t(h) > bitmap.Pixels().size()) return {};
  const uchar* data = bitmap.Pixels().data();
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf24bit:
      return QImage(data, w, h, stride, QImage::Format_BGR888).copy();
    case TPixelFormat::pf32bit:
      return QImage(data, w, h, stride, QImage::Format_RGB32).copy();
    case TPixelFormat::pf16bit:
      return QImage(data, w, h, stride, QImage::Format_RGB16).copy();
    case TPixelFormat::pf15bit:
      return QImage(data, w, h, stride, QImage::Format_RGB555).copy();
    case TPixelFormat::pf8bit: {
      QImage image(data, w, h, stride, QImage::Format_Indexed8);
      image.setColorTable(colorTable(bitmap, 256));
      return image.copy();
    }
    case TPixelFormat::pf1bit: {
      QImage image(data, w, h, stride, QImage::Format_Mono);
      image.setColorTable(colorTable(bitmap, 2));
      return image.copy();
    }
    case TPixelFormat::pf4bit: {
      QImage image(w, h, QImage::Format_Indexed8);
      image.setColorTable(colorTable(bitmap, 16));
      for (int y = 0; y < h; ++y) {
        const uchar* src = bitmap.ScanLine(y);
        uchar* dst = image.scanLine(y);
        for (int x = 0; x < w; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
      }
      return image;
    }
  }
  return {};
}

void paintPictureStretched(QPainter& painter, const TPicture& picture, const QRect& target,
                           TPaintCache& cache) {
  const TGraphic* graphic = picture.Graphic();
  if (!graphic || graphic->Empty() || target.isEmpty()) return;
  if (const TBitmap* bitmap = graphic->AsBitmap()) {
    if (cache.image.isNull()) cache.image = bitmapToQImage(*bitmap);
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
  }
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
