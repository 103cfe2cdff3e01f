#pragma once
// The metafile view: an image control showing a picture at its natural size
// from the top-left corner, or stretched to the control.
#include <QWidget>

#include "controls/rasterview.h"
#include "platform/graphic.h"

namespace lumeno {

class TMetafileView : public QWidget {
  Q_OBJECT
 public:
  explicit TMetafileView(QWidget* parent = nullptr);

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);

  // Counts the picture's changes.
  std::uint64_t Serial() const { return serial_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPicture picture_;
  bool stretch_ = true;
  TPaintCache cache_;
  std::uint64_t serial_ = 0;
};

}  // namespace lumeno
