#pragma once
// TEditfrm ("Lumeno Picture Editor"): a copy of the browser's current image to
// draw on with six tools, line and fill styles and colours, the whole-image
// operations (resize, crop, rotate, invert), and saving back through the
// browser. Created once and kept; hidden, not destroyed, when closed. Its
// construction is in editorbuild.cpp.
#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "editing/textdialog.h"
#include "editing/undohistory.h"
#include "platform/bitmap.h"
#include "platform/gui/canvas.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;

namespace lumeno {

class TBrowserContext;
class TEditfrm;
class Tresfrm;

enum TEditTool { etLine, etRectangle, etEllipse, etRoundRect, etFill, etText };

// The rounded corners of the rounded-rectangle tool: an ellipse half as wide
// and half as high as the rectangle, the halves truncated toward zero.
inline int RoundCorner(int from, int to) { return (to - from) / 2; }

// Whether the editor's image and save menu items are enabled: a current file
// and an image of non-zero width.
bool EditorMenusEnabled(bool hasCurrentFile, int imageWidth);

// The drawing area: the image at the zoom, passing the mouse on in image coordinates.
class TEditView : public QWidget {
  Q_OBJECT
 public:
  TEditView(TEditfrm& owner, QWidget* parent);
  // Shows the bitmap again: all of it, or the part in `area`.
  void Refresh(const TBitmap& bitmap);
  void Refresh(const TBitmap& bitmap, const TRect& area);
  void SetZoom(int percent);
  int Zoom() const { return zoom_; }
  TPoint ImagePoint(QPoint viewPoint) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void resizeToImage();
  TEditfrm& owner_;
  QImage shown_;
  int zoom_ = 100;
};

class TEditfrm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TEditfrm(TBrowserContext& browser, QWidget* parent = nullptr);
  ~TEditfrm() override;

  // ---- menus
  QMenu* File1;
  QAction* Save1;
  QAction* Saveas1;
  QAction* Print1;
  QAction* Revert1;
  QAction* Exit1;
  QMenu* ImageMenu;
  QAction* Crop1;
  QAction* Invert1;
  QAction* Resize1;
  QAction* Rotate1;
  QMenu* View1;
  QMenu* Zoom1;
  QAction* ZoomItems[9];  // "&500%" ... "10&%", tags 0..8
  QAction* Undo1;         // Ctrl+Z
  QAction* Redo1;         // Ctrl+Y

  // ---- top bar: the toggles and the option bar
  QToolButton* LineOptions;
  QToolButton* FillOptions;
  QToolButton* ToolOptions;
  QToolButton* ImageOptions;
  QToolButton* ShowInformation;
  QFrame* OptionBar;
  QToolButton* ResizeButton;
  QToolButton* CropButton;
  QToolButton* RotateButton;
  QToolButton* SaveButton;
  QToolButton* RevertButton;
  QComboBox* ModeBox;  // "Normal", "Invert"

  // ---- tool column, in the order shown
  QFrame* ToolBar;
  QButtonGroup* Tools;
  QToolButton* ToolButtons[6];  // by TEditTool

  // ---- drawing area and information panel
  QScrollArea* ScrollBox1;
  TEditView* Image1;
  QFrame* InfoPanel;
  QLabel* XValue;
  QLabel* YValue;
  QLabel* RedValue;
  QLabel* GreenValue;
  QLabel* BlueValue;
  QLabel* ColourSwatch;

  // ---- fill bar and line bar
  QFrame* FillBar;
  QButtonGroup* FillStyles;  // ids: TBrushStyle
  QToolButton* BrushColourButton;
  QLabel* BrushSwatch;
  QFrame* LineBar;
  QButtonGroup* LineStyles;  // ids: TPenStyle
  QToolButton* LineColourButton;
  QLabel* LineSwatch;
  QLineEdit* WidthEdit;
  QToolButton* WidthUp;
  QToolButton* WidthDown;

  Ttextfrm* Textfrm;

  // The image being edited and its canvas.
  TBitmap& Image() { return image_; }
  TCanvas& Canvas() { return canvas_; }
  TEditTool Tool() const { return tool_; }
  TColor LineColour() const { return lineColour_; }
  TColor FillColour() const { return fillColour_; }
  TUndoHistory& History() { return history_; }

  // Asks for a colour (a colour dialog by default); false when cancelled.
  std::function<bool(TColor& colour, const QString& title)> ChooseColour;

  // ---- handlers
  void DrawShape(TPoint start, TPoint end, TPenMode mode);
  void Image1MouseDown(int x, int y);
  void Image1MouseMove(int x, int y, bool buttonDown);
  void Image1MouseUp(int x, int y);
  void EnableMenus();

 public slots:
  void Save1Click();
  void Saveas1Click();
  void Print1Click();
  void Revert1Click();
  void Exit1Click();
  void Crop1Click();
  void Invert1Click();
  void Resize1Click();
  void Rotate1Click();
  void ZoomClick(int tag);
  void Undo1Click();
  void Redo1Click();
  void LineColourClick();
  void BrushColourClick();
  void WidthEditChange();
  void ToggleClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildBars();
  QWidget* buildInfoPanel();
  void takeImage();
  void imageChanged();
  void saveTo(const QString& fileName);
  // Runs a whole-image operation, recording an undo step when it changed the image.
  void operation(const std::function<bool()>& run);
  void stepWidth(int delta);
  void keepInsideScreen();
  // The framed colour beside a bar's "Colour..." button, and its colour.
  static QLabel* newSwatch(QWidget* parent, const QString& hint, TColor colour);
  static void paintSwatch(QLabel* swatch, TColor colour);

  TBrowserContext& browser_;
  TBitmap image_;
  TCanvas canvas_;
  TEditTool tool_ = etLine;
  TPenStyle lineStyle_ = psSolid;
  TBrushStyle fillStyle_ = bsSolid;
  TColor lineColour_ = clBlack;
  TColor fillColour_ = clBlack;
  bool buttonDown_ = false;
  TPoint start_, end_;
  TBitmap beforeStroke_;
  TUndoHistory history_;
  std::unique_ptr<Tresfrm> resfrm_;
};

}  // namespace lumeno
