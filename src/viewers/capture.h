#pragma once
// Screen capture: the rules as plain functions, and TCapture ("Screen
// Capture"), the dialog that grabs the screen, a dragged rectangle or the
// window under the pointer, previews it and writes it as a numbered bitmap.
#include <QDialog>
#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>
#include <iosfwd>
#include <string>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace lumeno {

class TBrowserContext;
class TImageAspect;
struct TCommandLine;

enum class TCaptureMode { Screen = 0, Selection = 1, WindowControl = 2 };

// D + P + N + ".bmp".
std::string CaptureFileName(const std::string& folder, const std::string& prefix, int number);

// The number the next capture is written under, from the counter N: if the
// file of N exists, N + 1, otherwise 1; then upward while the file exists.
int NextCaptureNumber(const std::string& folder, const std::string& prefix, int counter,
                      const std::function<bool(const std::string&)>& exists);
int NextCaptureNumber(const std::string& folder, const std::string& prefix, int counter);

// The counter of the whole run (0 at start).
int& CaptureCounter();

// A chosen folder as the output folder field shows it: with a "/" appended
// unless it already ends in one (the root "/" is taken as it comes).
std::string CaptureFolderText(const std::string& chosen);

// The rectangle between the drag's anchor and the pointer, left <= right and
// top <= bottom, right and bottom exclusive.
QRect CaptureSelection(const QPoint& anchor, const QPoint& pointer);
// A selection can be captured when it has width and height.
inline bool CaptureSelectionValid(const QRect& r) { return r.width() > 0 && r.height() > 0; }

// The preview zoom items in order; "To Fit" is the default.
inline const char* const kCaptureZooms[] = {"500%", "400%", "300%", "200%", "100%", "75%",
                                           "50%",  "25%",  "10%",  "To Fit", "Stretch"};
constexpr int kCaptureZoomToFit = 9;
constexpr int kCaptureZoomStretch = 10;

struct TCapturePreviewLayout {
  bool aspect = false;     // shown scaled down in the aspect-fitting image
  bool scrolling = false;  // the preview area scrolls
  bool stretch = false;    // the plain image fills the area
  QSize size;              // the plain image's size
  friend bool operator==(const TCapturePreviewLayout&, const TCapturePreviewLayout&) = default;
};
// The preview of a picture of `picture` in an area of `area` at a zoom item.
TCapturePreviewLayout CapturePreviewLayoutFor(int zoomIndex, const QSize& picture, const QSize& area);

// Writes `image` under the next free number (CaptureCounter() keeps it) and
// returns the path. Raises the platform's file errors.
std::string WriteCaptureFile(const QImage& image, const std::string& folder, const std::string& prefix);

// The whole screen, with the program's windows taken off it first. Null
// when the screen cannot be grabbed.
QImage CaptureWholeScreen();

inline const char* const kCaptureSelectionError = "Error selecting rectangle, try again!";

// Runs a parsed `--capture screen` line (its options declared in core/windowmodes.h).
int RunCaptureCommand(const TCommandLine& command, std::ostream& out, std::ostream& err);

class TCapture : public QDialog {
  Q_OBJECT
 public:
  explicit TCapture(TBrowserContext* context, QWidget* parent = nullptr);

  TCaptureMode Mode() const;
  void SetMode(TCaptureMode mode);
  int Zoom() const;
  void SetZoom(int index);
  QLineEdit* Edit1() const { return Edit1_; }  // output folder
  QLineEdit* Edit2() const { return Edit2_; }  // prefix
  QPushButton* CaptureButton() const { return CaptureButton_; }
  const QImage& PreviewPicture() const { return picture_; }
  const std::string& LastWritten() const { return lastWritten_; }
  QWidget* Image1() const { return Image1_; }
  TImageAspect* ImageAspect1() const { return ImageAspect1_; }
  QScrollArea* ScrollBox1() const { return ScrollBox1_; }

  // Tests: the folder browser's answer ("" = cancelled).
  void SetFolderBrowseHook(std::function<std::string(const std::string& current)> hook) {
    folderHook_ = std::move(hook);
  }

 public slots:
  void CaptureButtonClick();
  void FolderButtonClick();
  void ZoomClick();
  // Lays the preview out for the current zoom.
  void LayoutPreview();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // False when nothing was captured; `cancelled` tells the user's Escape on
  // an overlay from a selection without width or height.
  bool grab(QImage& shot, bool& cancelled);

  TBrowserContext* context_;
  QButtonGroup* RadioGroup1_ = nullptr;  // mode
  QButtonGroup* ZoomGroup_ = nullptr;
  QLineEdit* Edit1_ = nullptr;
  QLineEdit* Edit2_ = nullptr;
  QPushButton* CaptureButton_ = nullptr;
  QPushButton* CloseButton_ = nullptr;
  QPushButton* FolderButton_ = nullptr;
  QScrollArea* ScrollBox1_ = nullptr;
  QWidget* Image1_ = nullptr;
  TImageAspect* ImageAspect1_ = nullptr;
  QImage picture_;
  std::string lastWritten_;
  std::function<std::string(const std::string&)> folderHook_;
};

}  // namespace lumeno
