#pragma once
// The destination dialog shared by Copy and Move: "From:" shows the file's
// full path, "To:" is the edit field, OK and Cancel. Fixed border, on top,
// centred on the screen, modal.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumeno {

class TMovedlg : public QDialog {
  Q_OBJECT
 public:
  explicit TMovedlg(QWidget* parent = nullptr);

  QLabel* Label1;      // "From:"
  QLabel* FromLabel;   // the file's full path
  QLabel* Label2;      // "To:"
  QLineEdit* Edit1;    // the destination
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // The result: OK sets it, Cancel and the close box clear it.
  bool OKPressed = false;

  // Sets the caption ("Move to..." or "Copy to..."), fills "From:" and "To:"
  // with `path`, shows the dialog modally and returns OKPressed.
  bool ShowFor(const QString& caption, const QString& path);
  QString Destination() const;

 public slots:
  void OKBtnClick();
  void CancelBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

// The dialog of this run, created on first use and kept: it lives as long as
// `owner` (the browser window, which lives until the program ends), or until
// the program ends when there is none. Later calls return the same dialog.
TMovedlg* Movedlg(QWidget* owner = nullptr);

// What the destination and rename dialogs share: a fixed-border, on-top, modal
// dialog of two captioned rows (a label showing the file, an edit field) over
// OK and Cancel.
struct TFromToControls {
  QLabel* Label1;
  QLabel* FromLabel;
  QLabel* Label2;
  QLineEdit* Edit1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};
constexpr Qt::WindowFlags kFromToDialogFlags = Qt::Dialog | Qt::WindowStaysOnTopHint |
                                               Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                               Qt::WindowCloseButtonHint;
TFromToControls BuildFromToDialog(QDialog* dialog, const QString& fromCaption, const QString& toCaption,
                                  int fromWidth);
// On showing: centred on the screen, the edit field focused with its text selected.
void ShowFromToDialog(QDialog* dialog, QLineEdit* edit);

}  // namespace lumeno
