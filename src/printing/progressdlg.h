#pragma once
// TPPPrnPrgDlg: the window shown while pages go to the printer.
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumeno {

class TPPPrnPrgDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPPPrnPrgDlg(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;        // status
  QLabel* Label2 = nullptr;        // page number
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* CancelButton = nullptr;
  std::function<void()> OnCancel;

  // "Page 2 of 3 x 2 Copies": the range count only when the range starts at
  // page 1, the copies only then and when there are several.
  static QString PageText(int page, int firstPage, int pagesInRange, int copies);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void CancelButtonClick();
};

}  // namespace lumeno
