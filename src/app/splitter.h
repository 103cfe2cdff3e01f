#pragma once
// A splitter bar that resizes the panel to its left by dragging, keeping that
// panel and the space to the bar's right at least MinSize pixels wide.
#include <QWidget>

namespace lumeno {

class TSplitter : public QWidget {
  Q_OBJECT
 public:
  // `controlled` is the panel left of the bar, `remainder` the one that gives
  // or takes the width on its right.
  TSplitter(QWidget* controlled, QWidget* remainder, QWidget* parent = nullptr);
  int MinSize() const { return minSize_; }
  void SetMinSize(int size) { minSize_ = size; }
  // The width the controlled panel gets for a wish, within the limits.
  int ClampWidth(int wanted) const;

 signals:
  // The user moved the bar; the panel has the new width.
  void moved(int width);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* controlled_;
  QWidget* remainder_;
  int minSize_ = 30;
  bool dragging_ = false;
  int startX_ = 0;
  int startWidth_ = 0;
};

}  // namespace lumeno
