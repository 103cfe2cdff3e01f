#include "controls/gifanimator.h"

#include <QPainter>
#include <algorithm>

namespace lumeno {

int GIFFrameDelay(int index, int frameCount, int frameDelayMs) {
  if (index < 0 || index >= frameCount || frameCount < 2) return 0;
  return std::clamp(frameDelayMs, 50, 10000);
}

TGIFAnimator::TGIFAnimator(QWidget* parent) : QWidget(parent) {
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
  const QColor window = palette().color(QPalette::Base);
  composer_.SetWindowColor(RGB(std::uint8_t(window.red()), std::uint8_t(window.green()), std::uint8_t(window.blue())));
}

TGIFAnimator::~TGIFAnimator() { timer_.stop(); }

int TGIFAnimator::delayFor(int index) const {
  const int ms = index >= 0 && index < image_.Count() ? image_.Frames(index).AnimateInterval : 0;
  return GIFFrameDelay(index, image_.Count(), ms);
}

void TGIFAnimator::setInterval(int ms) {
  interval_ = ms;
  // An interval of 0 means there is nothing to step through: no ticks then.
  if (animate_ && ms > 0)
    timer_.start(ms);
  else
    timer_.stop();
}

void TGIFAnimator::SetAnimate(bool value) {
  if (value == animate_) return;
  animate_ = value;
  if (animate_) {
    setInterval(delayFor(frameIndex_));
    if (OnStart) OnStart(this);
  } else {
    stop();
  }
}

void TGIFAnimator::stop() {
  animate_ = false;
  timer_.stop();
  update();
  if (OnStop) OnStop(this);
}

void TGIFAnimator::SetAutoSize(bool value) {
  autoSize_ = value;
  if (autoSize_ && !image_.Empty()) resize(image_.Width(), image_.Height());
}

void TGIFAnimator::SetCenter(bool value) {
  center_ = value;
  update();
}

void TGIFAnimator::SetStretch(bool value) {
  stretch_ = value;
  update();
}

void TGIFAnimator::SetTransparent(bool value) {
  transparent_ = value;
  update();
}

void TGIFAnimator::SetFrameIndex(int value) {
  if (value < 0 || value >= image_.Count() || value == frameIndex_) return;
  frameIndex_ = value;
  image_.SetFrameIndex(value);
  setInterval(delayFor(value));
  repaint();
}

void TGIFAnimator::SetImage(const TAnimGIFImage& image) {
  image_ = image;
  ImageChanged();
}

void TGIFAnimator::LoadFromFile(const std::string& fileName) {
  try {
    image_.LoadFromFile(fileName);
  } catch (...) {
    image_.Clear();
    ImageChanged();
    throw;
  }
  ImageChanged();
}

void TGIFAnimator::ClearImage() {
  image_.Clear();
  ImageChanged();
}

void TGIFAnimator::ImageChanged() {
  composer_.Reset();
  frameIndex_ = image_.FrameIndex();
  setInterval(delayFor(frameIndex_));
  if (autoSize_ && !image_.Empty()) resize(image_.Width(), image_.Height());
  update();
  if (OnChange) OnChange(this);
}

void TGIFAnimator::TimerTick() {
  if (!animate_ || image_.Count() <= 1 || !isVisible()) return;
  frameIndex_ = (frameIndex_ + 1) % image_.Count();
  image_.SetFrameIndex(frameIndex_);
  if (OnFrameChanged) OnFrameChanged(this);
  repaint();
  setInterval(delayFor(frameIndex_));
  // A non-looping animation plays once and rests on frame 0.
  if (!loop_ && frameIndex_ == 0) stop();
}

const TBitmap& TGIFAnimator::Composite() { return composer_.Compose(image_, frameIndex_); }

QSize TGIFAnimator::sizeHint() const {
  return image_.Empty() ? QSize(105, 105) : QSize(image_.Width(), image_.Height());
}

void TGIFAnimator::paintEvent(QPaintEvent*) {
  if (image_.Empty()) return;
  const TBitmap& composite = Composite();
  if (composite.Empty()) return;
  // The composite's bytes are blue, green, red, alpha: ARGB32 in memory. Not
  // transparent: the alpha byte is ignored and the background brush shows.
  const QImage frame(composite.Pixels().data(), composite.Width(), composite.Height(), composite.Stride(),
                     transparent_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QPainter painter(this);
  QRect target(0, 0, composite.Width(), composite.Height());
  if (stretch_) {
    target = rect();
  } else if (center_) {
    target.moveTo((width() - composite.Width()) / 2, (height() - composite.Height()) / 2);
  }
  painter.drawImage(target, frame);
}

}  // namespace lumeno
