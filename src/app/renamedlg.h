#pragma once
// The rename dialog: "Rename from:" shows the file's name, "Rename to:" is an
// edit field filled with that name on every showing, OK and Cancel. Fixed
// border, on top, centred on the screen, modal; caption "Rename File:".
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumeno {

class TRenamedlg : public QDialog {
  Q_OBJECT
 public:
  explicit TRenamedlg(QWidget* parent = nullptr);

  QLabel* Label1;     // "Rename from:"
  QLabel* FromLabel;  // the file's name without its folder
  QLabel* Label2;     // "Rename to:"
  QLineEdit* Edit1;   // the new name
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // What OK stored; emptied at every showing, so a Cancel after an earlier
  // rename never hands the old name on.
  QString NewName;
  bool OKPressed = false;

  // Fills both fields with `name`, shows the dialog modally and returns
  // OKPressed.
  bool ShowFor(const QString& name);

 public slots:
  void OKBtnClick();
  void CancelBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

// Created on first use and kept, like Movedlg().
TRenamedlg* Renamedlg(QWidget* owner = nullptr);

}  // namespace lumeno
