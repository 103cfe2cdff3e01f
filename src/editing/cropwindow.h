#pragma once
// TCropfrm ("Crop Image"): the editor's image at its natural size in a scroll
// box; a drag over it selects a rectangle, outlined with an exclusive-or
// focus rectangle, and OK keeps only that part. Made for one use by the
// editor, shown modally.
#include <QDialog>
#include <QImage>
#include <vector>

#include "platform/bitmap.h"
#include "platform/types.h"

class QPushButton;
class QScrollArea;

namespace lumeno {

class TCropfrm;

// The image view: the bitmap at its natural size.
class TCropView : public QWidget {
  Q_OBJECT
 public:
  explicit TCropView(QWidget* parent = nullptr);
  void SetBitmap(const TBitmap& bitmap);
  const TBitmap& Bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBitmap bitmap_;
  QImage shown_;
};

// The transparent selection layer over the view: it takes the mouse and draws the outline.
class TSelectionLayer : public QWidget {
  Q_OBJECT
 public:
  TSelectionLayer(TCropfrm& owner, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TCropfrm& owner_;
};

class TCropfrm : public QDialog {
  Q_OBJECT
 public:
  // Shows a copy of `image`.
  explicit TCropfrm(const TBitmap& image, QWidget* parent = nullptr);

  QScrollArea* ScrollBox1;
  TCropView* Image1;
  TSelectionLayer* PaintBox1;
  QWidget* Panel1;
  QPushButton* Button1;  // "OK"
  QPushButton* Button2;  // "Cancel"

  // The cropped bitmap once OK has cropped (the view's bitmap).
  const TBitmap& Result() const { return Image1->Bitmap(); }

  // The selection state, in view (image) coordinates.
  TPoint Anchor() const { return anchor_; }
  TPoint Corner() const { return corner_; }
  bool Dragging() const { return dragging_; }
  TRect Selection() const { return selection_; }
  // The outlines on show (an outline drawn twice is gone).
  const std::vector<TRect>& Outlines() const { return outlines_; }

  // Handlers, in view coordinates.
  void PaintBox1MouseDown(int x, int y);
  void PaintBox1MouseMove(int x, int y);
  void PaintBox1MouseUp(int x, int y);
  void PaintBox1Paint(class QPainter& painter);

 public slots:
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Draws the focus outline of the rectangle between two points in
  // exclusive-or mode: drawing it again removes it.
  void drawOutline(TPoint a, TPoint b);
  void drawOutline(const TRect& r);
  TPoint clamped(int x, int y) const;
  void crop();
  void sizeWindow();

  TPoint anchor_, corner_, current_;
  bool dragging_ = false;
  TRect lastOutline_;
  TRect selection_;
  bool selected_ = false;  // whether a remembered selection is on show
  std::vector<TRect> outlines_;
  bool cropped_ = false;
};

}  // namespace lumeno
