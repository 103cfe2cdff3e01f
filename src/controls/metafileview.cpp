#include "controls/metafileview.h"

#include <QPainter>

#include "platform/gui/metafile.h"

namespace lumeno {

TMetafileView::TMetafileView(QWidget* parent) : QWidget(parent) {
  picture_.OnChange = [this] {
    ++serial_;
    cache_.clear();
    update();
  };
}

TMetafileView::~TMetafileView() {
  // The worker holds its own copy of the picture; its result is dropped.
  if (job_.joinable()) job_.join();
}

void TMetafileView::SetStretch(bool v) {
  stretch_ = v;
  update();
}

void TMetafileView::startDrawing(const QSize& size) {
  if (job_.joinable()) return;  // one at a time: the next paint asks again
  const auto* metafile = dynamic_cast<const TMetafile*>(picture_.Graphic());
  if (!metafile) return;
  std::shared_ptr<const TMetafile> copy(static_cast<TMetafile*>(metafile->Clone().release()));
  jobSerial_ = serial_;
  jobSize_ = size;
  const std::uint64_t serial = serial_;
  job_ = std::thread([this, copy, serial, size] {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    bool complete = true;
    if (!image.isNull()) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      complete = copy->Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // Queued to the window's thread; the destructor joins before the view goes.
    QMetaObject::invokeMethod(
        this, [this, serial, size, image, complete] { drawingDone(serial, size, image, complete); },
        Qt::QueuedConnection);
  });
}

void TMetafileView::drawingDone(std::uint64_t serial, QSize size, QImage image, bool complete) {
  if (job_.joinable()) job_.join();
  if (serial == serial_) {
    drawn_ = std::move(image);
    drawnSerial_ = serial;
    drawnSize_ = size;
    stopped_ = !complete;
  }
  update();
}

void TMetafileView::paintEvent(QPaintEvent*) {
  const TGraphic* graphic = picture_.Graphic();
  if (!graphic || graphic->Empty()) return;
  QPainter painter(this);
  const QRect target = stretch_ ? rect() : QRect(0, 0, graphic->Width(), graphic->Height());
  const auto* metafile = dynamic_cast<const TMetafile*>(graphic);
  if (!metafile || target.isEmpty()) {
    paintPictureStretched(painter, picture_, target, cache_);
    return;
  }
  if (drawnSerial_ != serial_ || drawnSize_ != target.size()) {
    const double work = double(metafile->DataSize()) / 16 * double(target.width()) * double(target.height());
    if (work <= kBackgroundWork) {
      QImage image(target.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter offscreen(&image);
      stopped_ = !metafile->Draw(offscreen, QRectF(QPointF(0, 0), QSizeF(target.size())));
      offscreen.end();
      drawn_ = std::move(image);
      drawnSerial_ = serial_;
      drawnSize_ = target.size();
    } else {
      startDrawing(target.size());
      // The previous drawing of this picture, scaled, until the new one is there.
      if (drawnSerial_ == serial_ && !drawn_.isNull()) painter.drawImage(target, drawn_);
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(rect(), Qt::AlignCenter, tr("Drawing..."));
      return;
    }
  }
  painter.drawImage(target.topLeft(), drawn_);
}

}  // namespace lumeno
