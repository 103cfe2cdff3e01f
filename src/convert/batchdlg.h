#pragma once
// The batch conversion dialog ("Batch Coversion"): a list of files converted
// into one format and one output folder on the conversion engine's jobs.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace lumeno {

class TBrowserContext;
struct TBrowserCommands;

// Set by Cancel, cleared when a run ends; read by the run between files.
std::atomic<bool>& BatchCancelFlag();

// The output field's text for a chosen folder: the path with "/" appended,
// "/" itself unchanged; "" (nothing chosen) gives "".
QString OutputFolderFor(const QString& chosen);

// Where the dialog asks the user; tests replace them.
struct TBatchDialogChoosers {
  std::function<QStringList(QWidget* parent)> files;                          // Add
  std::function<QString(QWidget* parent, const QString& current)> folder;     // "..."
};
TBatchDialogChoosers& BatchDialogChoosers();

class Tconvertdlg : public QDialog {
 public:
  explicit Tconvertdlg(TBrowserContext& browser, QWidget* parent = nullptr);

  // The controls, by their names.
  QPushButton* AddBtn;
  QPushButton* DeleteBtn;
  QPushButton* ClearBtn;
  QPushButton* FolderBtn;
  QLabel* Label1;  // "Input files:"
  QListWidget* ListBox1;
  QLabel* Label2;  // "Convert to:"
  QComboBox* ComboBox1;
  QLabel* JobsLabel;
  QSpinBox* JobsEdit;
  QLabel* Label3;  // "Output Directory:"
  QLineEdit* Edit1;
  QPushButton* ConvertBtn;
  QPushButton* CancelBtn;
  QPushButton* CloseBtn;
  QProgressBar* ProgressBar1;

  // Adds paths to the list at their sorted places and takes the output
  // folder from the first one (what Add does after the chooser).
  void AddFiles(const QStringList& paths);
  bool Running() const { return running_; }

  void AddBtnClick();
  void DeleteBtnClick();
  void ClearBtnClick();
  void FolderBtnClick();
  void ConvertBtnClick();
  void CancelBtnClick();

  // Tests: called after each file is counted, with its row.
  std::function<void(int row)> fileDone;

 protected:
  void reject() override;

 private:
  void enableListCommands();
  void setRunning(bool running);

  TBrowserContext& browser_;
  bool running_ = false;
};

// Fills in the browser's "Batch Conversion" command: one dialog, made on
// first use and kept.
void InstallBatchConversion(TBrowserCommands& commands);

}  // namespace lumeno
