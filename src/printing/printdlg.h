#pragma once
// Tprintdlg ("Print..."): the shown picture laid out on one page, previewed
// and printed. Made on first use and kept; modal, on top, centred.
#include <QDialog>
#include <functional>

#include "platform/bitmap.h"
#include "printing/printlayout.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;

namespace lumeno {

class TPagePrinter;

class Tprintdlg : public QDialog {
  Q_OBJECT
 public:
  explicit Tprintdlg(QPrinter& printer, QWidget* parent = nullptr);

  TPagePrinter* PagePrinter1 = nullptr;  // the preview
  QLabel* Label1 = nullptr;              // "1 of1"
  QGroupBox* RadioGroup1 = nullptr;      // "Scale:"
  QButtonGroup* ScaleButtons = nullptr;
  QGroupBox* RadioGroup2 = nullptr;      // "Orientation:"
  QButtonGroup* OrientationButtons = nullptr;
  QListWidget* ListBox1 = nullptr;       // "Preview Zoom:"
  QPushButton* PrintBtn = nullptr;
  QPushButton* SetupBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Takes a copy of the picture to print and lays the page out.
  void SetPicture(const TBitmap& picture);
  const TBitmap& Picture() const { return picture_; }
  TPrintScale Scale() const;
  // Lays the page out again for the scale and the page printer's settings.
  void LayOut();
  // The rectangle the picture was last drawn into, page-canvas pixels.
  QRect PictureRect() const { return pictureRect_; }

 public slots:
  void RadioGroup1Click();
  void RadioGroup2Click();
  void ListBox1Click();
  void SetupBtnClick();
  void PrintBtnClick();
  void CancelBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyZoom();

  TBitmap picture_;
  QRect pictureRect_;
};

// The printer the program prints on: the print dialog's and "Print Setup"'s.
QPrinter& ProgramPrinter();

// The platform's printer set-up dialog on `printer`; true when accepted.
bool ShowPrinterSetup(QPrinter& printer, QWidget* parent);
// Tests: while set, ShowPrinterSetup hands the printer to the hook instead
// of showing a dialog. An empty function removes it.
void SetPrinterSetupHook(std::function<bool(QPrinter&)> hook);

}  // namespace lumeno
