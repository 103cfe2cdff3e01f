#pragma once
// The tip of the day: one line of "tips.txt" at a time, Next and Previous
// going round, and the box that decides whether the window opens at start.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace lumeno {

class TBrowserContext;

// Each line of the file is one tip, empty ones too (CR, LF or CR LF end a
// line; a final line end starts no further tip). A missing file gives none.
QStringList ReadTips(const QString& fileName);

// "Tip of the day - 2 of 7", or "Tip of the day - No tips found!!" when there are none.
QString TipTitle(int index, int count);
// The index after a step of +1 or -1, going round at both ends.
int StepTipIndex(int index, int count, int step);

inline const char* const kNoTipsText = "...the tips.txt file was not found or is empty";

class Ttipdlg : public QDialog {
  Q_OBJECT
 public:
  // Reads the tips file once; the shown tip is the process-wide tip index.
  Ttipdlg(TBrowserContext& browser, const QString& tipsFile, QWidget* parent = nullptr);

  QLabel* Label1;
  QTextEdit* Memo1;
  QCheckBox* CheckBox1;
  QPushButton* HelpButton;
  QPushButton* CloseButton;
  QPushButton* NextButton;
  QPushButton* PreviousButton;

  void NextButtonClick();
  void PreviousButtonClick();
  void CheckBox1Click();
  void HelpButtonClick();

  const QStringList& Tips() const { return tips_; }
  // The tip shown, kept for the whole run (not saved).
  static int CurrentTip();
  static void SetCurrentTip(int index);

 private:
  void showTip();
  TBrowserContext& browser_;
  QStringList tips_;
};

}  // namespace lumeno
