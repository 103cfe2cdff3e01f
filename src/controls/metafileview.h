#pragma once
// The metafile view: an image control showing a picture at its natural size
// from the top-left corner, or stretched to the control. A metafile is drawn
// once per size into an image that later paints reuse; one whose records
// promise much drawing work is drawn on a worker thread while the view shows
// "Drawing..." (and the previous drawing, scaled), so the window never waits.
#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "controls/rasterview.h"
#include "platform/graphic.h"

namespace lumeno {

class TMetafileView : public QWidget {
  Q_OBJECT
 public:
  explicit TMetafileView(QWidget* parent = nullptr);
  ~TMetafileView() override;

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);

  // Counts the picture's changes.
  std::uint64_t Serial() const { return serial_; }

  // True while a drawing runs on the worker thread.
  bool Drawing() const { return job_.joinable(); }
  // True when the last drawing stopped at the metafile's work budget.
  bool DrawingStopped() const { return stopped_; }

  // Drawings of more work than this (records, roughly, times target pixels)
  // go to the worker thread.
  static constexpr double kBackgroundWork = 50e6;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void startDrawing(const QSize& size);
  void drawingDone(std::uint64_t serial, QSize size, QImage image, bool complete);

  TPicture picture_;
  bool stretch_ = true;
  TPaintCache cache_;
  std::uint64_t serial_ = 0;

  // The drawn metafile and what it was drawn for.
  QImage drawn_;
  std::uint64_t drawnSerial_ = ~std::uint64_t(0);
  QSize drawnSize_;
  bool stopped_ = false;
  // The drawing under way (one at a time) and the one asked for meanwhile.
  std::thread job_;
  std::uint64_t jobSerial_ = ~std::uint64_t(0);
  QSize jobSize_;
};

}  // namespace lumeno
