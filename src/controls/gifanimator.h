#pragma once
// TGIFAnimator: the animated GIF display control. It holds a TAnimGIFImage,
// steps through its frames on a timer and paints the composed frame.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "formats/gif/animgif.h"
#include "formats/gif/animgifcompose.h"

namespace lumeno {

// The timer interval for frame `index`: 0 when the index is negative or past
// the frames or the image has fewer than 2 frames; otherwise the frame's
// delay clamped to 50..10000 ms.
int GIFFrameDelay(int index, int frameCount, int frameDelayMs);

class TGIFAnimator : public QWidget {
  Q_OBJECT
 public:
  explicit TGIFAnimator(QWidget* parent = nullptr);
  ~TGIFAnimator() override;

  // Published properties, with their defaults.
  bool Animate() const { return animate_; }  // False
  void SetAnimate(bool value);
  bool AutoSize() const { return autoSize_; }  // True
  void SetAutoSize(bool value);
  bool Center() const { return center_; }  // False
  void SetCenter(bool value);
  int FrameIndex() const { return frameIndex_; }  // 0
  // A valid index different from the current one is shown at once; others are ignored.
  void SetFrameIndex(int value);
  bool Loop() const { return loop_; }  // True
  void SetLoop(bool value) { loop_ = value; }
  bool Stretch() const { return stretch_; }  // False
  void SetStretch(bool value);
  bool Transparent() const { return transparent_; }  // True
  void SetTransparent(bool value);

  // The image. After changing it in place, call ImageChanged().
  TAnimGIFImage& Image() { return image_; }
  const TAnimGIFImage& Image() const { return image_; }
  void SetImage(const TAnimGIFImage& image);
  // Loads the image from a file (the browser's way in). On failure the image
  // is left empty and the error propagates.
  void LoadFromFile(const std::string& fileName);
  void ClearImage();
  void ImageChanged();

  // Events.
  std::function<void(TGIFAnimator*)> OnChange;
  std::function<void(TGIFAnimator*)> OnFrameChanged;
  std::function<void(TGIFAnimator*)> OnStart;
  std::function<void(TGIFAnimator*)> OnStop;

  // The timer's interval (ms) and whether it runs.
  int TimerInterval() const { return interval_; }
  bool TimerActive() const { return timer_.isActive(); }
  // One timer tick (the timer's handler; public so tests can step it).
  void TimerTick();

  // The picture shown for the current frame (32-bit, alpha 0 where transparent).
  const TBitmap& Composite();
  const TGIFComposer& Composer() const { return composer_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setInterval(int ms);
  int delayFor(int index) const;
  void stop();

  TAnimGIFImage image_;
  TGIFComposer composer_;
  QTimer timer_;
  int interval_ = 0;
  bool animate_ = false;
  bool autoSize_ = true;
  bool center_ = false;
  int frameIndex_ = 0;
  bool loop_ = true;
  bool stretch_ = false;
  bool transparent_ = true;
};

}  // namespace lumeno
