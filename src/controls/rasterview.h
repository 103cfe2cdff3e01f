#pragma once
// The raster view: a widget that holds a TJPEGImage and shows its picture's
// bitmap, either at its natural size from the top-left corner or stretched to
// the widget. Every raster format the browser reads ends up in this picture.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "formats/jpeg/jpegimage.h"

namespace lumeno {

// What a view keeps between paints: the picture as a QImage and, when it is
// drawn shrunk, the shrunk copy for that size. Cleared when the picture changes.
struct TPaintCache {
  QImage image;
  QPixmap shrunk;
  void clear() { image = QImage(); shrunk = QPixmap(); }
};

// Draws a picture's graphic stretched into `target`: bitmaps through the
// cache, every other kind (icons, metafiles) through the graphic's own drawing.
void paintPictureStretched(QPainter& painter, const TPicture& picture, const QRect& target,
                           TPaintCache& cache);

class TRasterView : public QWidget {
  Q_OBJECT
 public:
  explicit TRasterView(QWidget* parent = nullptr);
  ~TRasterView() override;

  TJPEGImage& JPEG() { return *jpeg_; }
  const TJPEGImage& JPEG() const { return *jpeg_; }
  TPicture& Picture() { return jpeg_->Picture(); }
  const TPicture& Picture() const { return jpeg_->Picture(); }

  // Stretched to the whole widget when true; natural size at the top-left otherwise.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

  // Call after changing the picture's bitmap in place.
  void PictureChanged();
  // Counts the picture's changes, so a copy of it can tell whether it is current.
  std::uint64_t Serial() const { return serial_; }

 signals:
  // The JPEG decoder's progress, once per step.
  void progress();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class ViewJPEGImage;
  std::unique_ptr<TJPEGImage> jpeg_;
  bool stretch_ = false;
  TPaintCache cache_;
  std::uint64_t serial_ = 0;
};

}  // namespace lumeno
