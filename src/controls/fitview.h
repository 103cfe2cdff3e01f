#pragma once
// TImageAspect: an image control that draws its picture scaled to fit, with
// its proportions kept, centred.
#include <QWidget>

#include "controls/rasterview.h"
#include "platform/graphic.h"
#include "platform/types.h"

namespace lumeno {

// The rectangle a graphic of gw x gh is drawn into inside a control of cw x ch:
// the full height and a truncated width centred horizontally when the control
// is relatively wider (rx > ry), else the full width and a truncated height
// centred vertically; offsets are halved rounding toward zero.
TRect FitRect(int controlWidth, int controlHeight, int graphicWidth, int graphicHeight);

class TImageAspect : public QWidget {
  Q_OBJECT
 public:
  explicit TImageAspect(QWidget* parent = nullptr);

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  // Copies the picture; with AutoSize on and a graphic present the control
  // takes the graphic's size.
  void SetPicture(const TPicture& picture);

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void adjustToGraphic();
  TPicture picture_;
  bool autoSize_ = true;
  TPaintCache cache_;
};

}  // namespace lumeno
