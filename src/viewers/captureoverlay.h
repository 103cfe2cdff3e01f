#pragma once
// The capture overlays: borderless stay-on-top windows covering the screen
// with a frozen screenshot. TCapform1 lets the user drag a rectangle;
// TCapform2 waits for a click on the window to capture.
#include <QDialog>
#include <QImage>
#include <QRect>

namespace lumeno {

class TCaptureOverlay : public QDialog {
  Q_OBJECT
 public:
  // Freezes the screen as it is now and covers it.
  explicit TCaptureOverlay(QWidget* parent = nullptr);
  const QImage& Frozen() const { return frozen_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  QImage frozen_;
};

class TCapform1 : public TCaptureOverlay {
  Q_OBJECT
 public:
  explicit TCapform1(QWidget* parent = nullptr) : TCaptureOverlay(parent) {}
  // In screen coordinates (the overlay covers the screen from its origin).
  QRect Selection() const { return selection_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool dragging_ = false;
  QPoint anchor_;
  QRect selection_;
};

class TCapform2 : public TCaptureOverlay {
  Q_OBJECT
 public:
  explicit TCapform2(QWidget* parent = nullptr) : TCaptureOverlay(parent) {}
};

}  // namespace lumeno
