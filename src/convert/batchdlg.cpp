#include "convert/batchdlg.h"

#include "core/settingsoptions.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/browsercontext.h"
#include "controls/filemask.h"
#include "controls/folderbrowse.h"
#include "controls/keptwindow.h"
#include "controls/messages.h"
#include "controls/windowplace.h"
#include "core/settings.h"
#include "core/settingsoptions.h"
#include "convert/batchengine.h"
#include "formats/gif/gifimage.h"
#include "platform/gui/sounds.h"
#include "platform/registry.h"

namespace lumeno {

namespace {

// The value beside the settings table that keeps the dialog's job count.
constexpr const char* kJobsValue = "batchjobs";

int savedJobs() {
  TRegistry reg;
  int jobs = DefaultJobCount();
  try {
    if (reg.OpenKey(kSettingsKey, false) && reg.ValueExists(kJobsValue)) jobs = reg.ReadInteger(kJobsValue);
  } catch (const std::exception&) {
    // A value of another type keeps the default.
  }
  return std::clamp(jobs, 1, kMaxJobs);
}

void saveJobs(int jobs) {
  try {
    TRegistry reg;
    if (reg.OpenKey(kSettingsKey, true)) reg.WriteInteger(kJobsValue, jobs);
  } catch (const std::exception&) {
    // The setting is a convenience; a store that cannot be written keeps the run going.
  }
}

QStringList chooseFiles(QWidget* parent) {
  return QFileDialog::getOpenFileNames(parent, QString(), QString(), DialogFilter(BatchAddFilter()));
}

QString chooseFolder(QWidget* parent, const QString& current) {
  TFolderBrowse browse;
  browse.Title = "Select output directory";
  browse.Folder = current.toStdString();
  return browse.Execute(parent) ? QString::fromStdString(browse.Folder) : QString();
}

void centre(QWidget* dialog) {
  dialog->adjustSize();
  CentreOnScreen(dialog);
}

}  // namespace

std::atomic<bool>& BatchCancelFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

QString OutputFolderFor(const QString& chosen) {
  if (chosen.isEmpty()) return {};
  QString folder = QDir::cleanPath(chosen);
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

TBatchDialogChoosers& BatchDialogChoosers() {
  static TBatchDialogChoosers choosers{chooseFiles, chooseFolder};
  return choosers;
}

Tconvertdlg::Tconvertdlg(TBrowserContext& browser, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      browser_(browser) {
  setObjectName("convertdlg");
  setWindowTitle("Batch Coversion");
  setModal(true);

  auto button = [this](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
  };
  AddBtn = button("AddBtn", "&Add...", "Add files to be converted");
  DeleteBtn = button("DeleteBtn", "&Delete", "Delete files from conversion list");
  ClearBtn = button("ClearBtn", "C&lear", "Clear list");
  FolderBtn = button("FolderBtn", "...", "Select the output directory");
  ConvertBtn = button("ConvertBtn", "Convert", "Convert Images");
  CancelBtn = button("CancelBtn", "Cancel", QString());
  CloseBtn = button("CloseBtn", "Close", QString());
  FolderBtn->setFixedWidth(32);

  Label1 = new QLabel("Input files:", this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setToolTip("Files to be converted");
  ListBox1->setMinimumSize(420, 220);
  Label1->setBuddy(ListBox1);

  Label2 = new QLabel("Convert to:", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  for (const TConvertFormat target : ConvertTargets())
    ComboBox1->addItem(QString::fromUtf8(ConvertTargetRow(target).targetCaption.data()));
  ComboBox1->setCurrentIndex(0);
  Label2->setBuddy(ComboBox1);

  JobsLabel = new QLabel("&Jobs:", this);
  JobsEdit = new QSpinBox(this);
  JobsEdit->setObjectName("JobsEdit");
  JobsEdit->setRange(1, kMaxJobs);
  JobsEdit->setValue(savedJobs());
  JobsEdit->setToolTip("Files converted at once");
  JobsLabel->setBuddy(JobsEdit);

  Label3 = new QLabel("Output Directory:", this);
  Edit1 = new QLineEdit("/", this);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  Edit1->setToolTip("Click the button with the three dots (above) to change te output directory");
  Label3->setBuddy(Edit1);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);

  // Input list on the left with its buttons beside it; the target, jobs and
  // output folder below; Convert/Cancel (one place) and Close at the bottom.
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0, 1, 2);
  grid->addWidget(ListBox1, 1, 0, 1, 2);
  auto* listButtons = new QVBoxLayout;
  listButtons->addWidget(AddBtn);
  listButtons->addWidget(DeleteBtn);
  listButtons->addWidget(ClearBtn);
  listButtons->addStretch(1);
  grid->addLayout(listButtons, 1, 2);

  auto* target = new QHBoxLayout;
  target->addWidget(Label2);
  target->addWidget(ComboBox1, 1);
  target->addSpacing(12);
  target->addWidget(JobsLabel);
  target->addWidget(JobsEdit);
  grid->addLayout(target, 2, 0, 1, 3);

  grid->addWidget(Label3, 3, 0, 1, 3);
  auto* folder = new QHBoxLayout;
  folder->addWidget(Edit1, 1);
  folder->addWidget(FolderBtn);
  grid->addLayout(folder, 4, 0, 1, 3);

  grid->addWidget(ProgressBar1, 5, 0, 1, 3);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ConvertBtn);
  bottom->addWidget(CancelBtn);
  bottom->addWidget(CloseBtn);
  grid->addLayout(bottom, 6, 0, 1, 3);
  // Not resizable.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  CancelBtn->hide();
  // The progress bar keeps its place while hidden, so the dialog does not jump.
  QSizePolicy keep = ProgressBar1->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  ProgressBar1->setSizePolicy(keep);
  ProgressBar1->hide();
  enableListCommands();

  connect(AddBtn, &QPushButton::clicked, this, &Tconvertdlg::AddBtnClick);
  connect(DeleteBtn, &QPushButton::clicked, this, &Tconvertdlg::DeleteBtnClick);
  connect(ClearBtn, &QPushButton::clicked, this, &Tconvertdlg::ClearBtnClick);
  connect(FolderBtn, &QPushButton::clicked, this, &Tconvertdlg::FolderBtnClick);
  connect(ConvertBtn, &QPushButton::clicked, this, &Tconvertdlg::ConvertBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &Tconvertdlg::CancelBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &Tconvertdlg::reject);
  centre(this);
}

void Tconvertdlg::enableListCommands() {
  const bool any = ListBox1->count() > 0;
  DeleteBtn->setEnabled(any && !running_);
  ClearBtn->setEnabled(any && !running_);
  ConvertBtn->setEnabled(any && !running_);
}

void Tconvertdlg::AddFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  for (const QString& path : paths) {
    // Sorted without regard to case; a duplicate goes after its equals.
    int row = 0;
    while (row < ListBox1->count() && QString::compare(ListBox1->item(row)->text(), path, Qt::CaseInsensitive) <= 0)
      ++row;
    ListBox1->insertItem(row, path);
  }
  ListBox1->setCurrentRow(0);
  Edit1->setText(OutputFolderFor(QFileInfo(paths.first()).absolutePath()));
  enableListCommands();
}

void Tconvertdlg::AddBtnClick() { AddFiles(BatchDialogChoosers().files(this)); }

void Tconvertdlg::DeleteBtnClick() {
  const int row = ListBox1->currentRow();
  if (row < 0) return;
  delete ListBox1->takeItem(row);
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
  enableListCommands();
}

void Tconvertdlg::ClearBtnClick() {
  ListBox1->clear();
  enableListCommands();
}

void Tconvertdlg::FolderBtnClick() {
  const QString folder = OutputFolderFor(BatchDialogChoosers().folder(this, Edit1->text()));
  if (!folder.isEmpty()) Edit1->setText(folder);
}

void Tconvertdlg::CancelBtnClick() { BatchCancelFlag() = true; }

void Tconvertdlg::reject() {
  // Closing during a run stops it after the files in hand; the dialog stays
  // until they are done.
  if (running_) {
    BatchCancelFlag() = true;
    return;
  }
  QDialog::reject();
}

void Tconvertdlg::setRunning(bool running) {
  running_ = running;
  CancelBtn->setVisible(running);
  ConvertBtn->setVisible(!running);
  ProgressBar1->setVisible(running);
  for (QWidget* w : std::initializer_list<QWidget*>{AddBtn, FolderBtn, ComboBox1, JobsEdit, CloseBtn})
    w->setEnabled(!running);
  enableListCommands();
}

void Tconvertdlg::ConvertBtnClick() {
  if (running_ || ListBox1->count() == 0) return;
  const QString recorded = QString::fromStdString(browser_.CurrentFile());
  setRunning(true);
  QCoreApplication::processEvents();
  ListBox1->setCurrentRow(0);
  int successes = 0, errors = 0;

  // The GIF writer's defaults from the two saved settings (list positions;
  // the reduction methods count from 1); values outside the lists keep them.
  const TSettings& settings = browser_.Settings();
  TBatchOptions options;
  ApplyGIFWriteSettings(settings.gifcolours, settings.gifdither);
  options.encode.gifReduction = TGIFImage::DefaultColorReduction;
  options.encode.gifDither = TGIFImage::DefaultDitherMode;
  // The batch's own JPEG settings, whatever the preferences say: quality 75,
  // full colour, no grey scale.
  options.encode.jpegQuality = 75;
  options.encode.jpegGray = false;
  ApplyWebPSettings(options.encode, settings);
  options.decode = TDecodeOptions{};
  options.format = ConvertTargets().at(std::size_t(std::clamp(ComboBox1->currentIndex(), 0, ComboBox1->count() - 1)));
  options.batchReading = true;
  options.jobs = JobsEdit->value();
  saveJobs(options.jobs);

  std::vector<std::string> sources;
  for (int row = 0; row < ListBox1->count(); ++row) sources.push_back(ListBox1->item(row)->text().toStdString());
  const std::vector<std::string> targets = BatchTargetNames(sources, Edit1->text().toStdString(), options.format);
  std::vector<TBatchItem> items;
  for (std::size_t i = 0; i < sources.size(); ++i) items.push_back({sources[i], targets[i]});

  ProgressBar1->setRange(0, std::max(0, int(items.size()) - 1));
  ProgressBar1->setValue(0);
  TBatchCallbacks callbacks;
  callbacks.finished = [&](std::size_t index, const TBatchOutcome& outcome) {
    ProgressBar1->setValue(int(index));
    (outcome.converted ? successes : errors) += 1;
    if (int(index) + 1 < ListBox1->count()) ListBox1->setCurrentRow(int(index) + 1);
    if (fileDone) fileDone(int(index));
  };
  callbacks.idle = [] { QCoreApplication::processEvents(); };
  RunBatch(items, options, callbacks, &BatchCancelFlag());

  ListBox1->setCurrentRow(0);
  if (errors >= 1) {
    PlaySystemSound("SystemHand");
    MessageDlg(std::to_string(errors) + " errors occurred", TMsgDlgType::mtError, mbOK);
  }
  PlaySystemSound("SystemAsterisk");
  MessageDlg(std::to_string(successes) + " files successfully converted", TMsgDlgType::mtInformation, mbOK);

  setRunning(false);
  BatchCancelFlag() = false;
  browser_.RefreshList(false);
  if (!recorded.isEmpty()) browser_.SelectFile(recorded.toStdString());
}

void InstallBatchConversion(TBrowserCommands& commands) {
  commands.batchConversion = [](TBrowserContext& browser) {
    static TKeptWindow<Tconvertdlg> kept;
    Tconvertdlg& dialog = kept.For(browser, [&browser] { return new Tconvertdlg(browser, browser.Window()); });
    centre(&dialog);
    dialog.exec();
  };
}

}  // namespace lumeno
