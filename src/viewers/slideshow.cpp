#include "viewers/slideshow.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/filemask.h"
#include "controls/messages.h"
#include "core/formattable.h"
#include "platform/errors.h"
#include "viewers/ssf.h"

namespace lumeno {

// ---- The lists

void TSlideShowList::Add(const QStringList& files) {
  if (files.isEmpty()) return;
  QStringList added = files;
  if (paths.isEmpty())
    std::stable_sort(added.begin(), added.end(), [](const QString& a, const QString& b) {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
  for (const QString& path : added) {
    names << QFileInfo(path).fileName();
    paths << path;
    descriptions << QString();
  }
  buttons.remove = buttons.clear = buttons.preview = buttons.save = buttons.description = true;
  buttons.start = Count() >= 2;
}

void TSlideShowList::Remove(int index) {
  if (index < 0 || index >= Count()) return;
  paths.removeAt(index);
  if (index < descriptions.size()) descriptions.removeAt(index);
  names.removeAt(index);
  if (Count() < 2) buttons.start = false;
  if (Count() == 0) buttons = {};
}

void TSlideShowList::Clear() {
  names.clear();
  paths.clear();
  descriptions.clear();
  buttons = {};
}

void TSlideShowList::Open(const QStringList& lines) {
  Clear();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i % 2 == 0) {
      names << QFileInfo(lines[i]).fileName();
      paths << lines[i];
    } else {
      descriptions << lines[i];
    }
  }
  if (!lines.isEmpty()) buttons.remove = buttons.clear = buttons.preview = buttons.save = buttons.description = true;
  buttons.start = lines.size() >= 2;
}

// ---- The dialog

Tslidedlg::Tslidedlg(TSettings& settings, TFullscreenform& fullscreen, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      fullscreen_(fullscreen) {
  setObjectName("slidedlg");
  setWindowTitle("Slide Show");
  setModal(false);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setMinimumSize(240, 200);
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] {
    if (!selecting_) ListBox1Click();
  });

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setToolTip("A description of the selected file");
  connect(Edit1, &QLineEdit::textEdited, this, &Tslidedlg::DescriptionEdited);

  auto button = [this](const char* name, const QString& caption, const QString& hint, void (Tslidedlg::*handler)()) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, handler);
    return b;
  };
  AddButton = button("AddButton", "Add...", "Add files to the slide show", &Tslidedlg::AddButtonClick);
  RemoveButton = button("RemoveButton", "Remove", "Remove files from the slide show", &Tslidedlg::RemoveClick);
  ClearButton = button("ClearButton", "Clear", "Clear list", &Tslidedlg::ClearClick);
  PreviewButton = button("PreviewButton", "Preview", "Full screen preview", &Tslidedlg::PreviewClick);
  StartButton = button("StartButton", "Start",
                       "Start the slide show (Double click screen when started to stop)", &Tslidedlg::StartClick);
  SaveButton = button("SaveButton", "Save...", "Save Current List", &Tslidedlg::SaveButtonClick);
  OpenButton = button("OpenButton", "Open...", "Open saved list", &Tslidedlg::OpenButtonClick);

  CloseButton = new QPushButton("Close", this);
  CloseButton->setObjectName("CloseButton");
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);

  GroupBox1 = new QGroupBox("Options", this);
  GroupBox1->setObjectName("GroupBox1");
  DescriptionCheck = new QCheckBox("Show File Description", GroupBox1);
  DescriptionCheck->setObjectName("DescriptionCheck");
  ControlPanelCheck = new QCheckBox("Show Control Panel", GroupBox1);
  ControlPanelCheck->setObjectName("ControlPanelCheck");
  AutoRunCheck = new QCheckBox("Auto Run", GroupBox1);
  AutoRunCheck->setObjectName("AutoRunCheck");
  auto* delayLabel = new QLabel("Delay between images:", GroupBox1);
  SpinEdit1 = new QSpinBox(GroupBox1);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(kMinSlideDelay, kMaxSlideDelay);
  SpinEdit1->setToolTip("Delay (in seconds) between each image");
  delayLabel->setBuddy(SpinEdit1);

  // The options the user chose last time (the compiled-in defaults at first).
  DescriptionCheck->setChecked(settings_.slidedescription);
  ControlPanelCheck->setChecked(settings_.slidecontrolpanel);
  AutoRunCheck->setChecked(settings_.slideautorun);
  SpinEdit1->setValue(std::clamp(int(settings_.slidedelay), kMinSlideDelay, kMaxSlideDelay));
  fullscreen_.Timer1->setInterval(SpinEdit1->value() * 1000);
  for (QCheckBox* box : {DescriptionCheck, ControlPanelCheck, AutoRunCheck})
    connect(box, &QCheckBox::toggled, this, &Tslidedlg::storeOptions);
  connect(SpinEdit1, &QSpinBox::valueChanged, this, &Tslidedlg::DelayChange);

  auto* options = new QVBoxLayout(GroupBox1);
  options->addWidget(DescriptionCheck);
  options->addWidget(ControlPanelCheck);
  options->addWidget(AutoRunCheck);
  options->addSpacing(6);
  options->addWidget(delayLabel);
  options->addWidget(SpinEdit1);
  options->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addWidget(ListBox1, 1);
  top->addWidget(GroupBox1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  for (QToolButton* b : {AddButton, RemoveButton, ClearButton, PreviewButton, StartButton, SaveButton, OpenButton})
    buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  fullscreen_.SetSource(this);
  applyButtons();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    adjustSize();
    move(screen->geometry().center() - rect().center());
  }
}

void Tslidedlg::storeOptions() {
  settings_.slidedescription = DescriptionCheck->isChecked();
  settings_.slidecontrolpanel = ControlPanelCheck->isChecked();
  settings_.slideautorun = AutoRunCheck->isChecked();
}

void Tslidedlg::applyList() {
  selecting_ = true;
  ListBox1->clear();
  ListBox1->addItems(list_.names);
  selecting_ = false;
}

void Tslidedlg::applyButtons() {
  const TSlideButtons& b = list_.buttons;
  RemoveButton->setEnabled(b.remove);
  ClearButton->setEnabled(b.clear);
  PreviewButton->setEnabled(b.preview);
  StartButton->setEnabled(b.start);
  SaveButton->setEnabled(b.save);
  Edit1->setEnabled(b.description);
}

void Tslidedlg::select(int index) {
  selecting_ = true;
  ListBox1->setCurrentRow(index);
  selecting_ = false;
}

void Tslidedlg::AddFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  list_.Add(files);
  applyList();
  applyButtons();
  Edit1->clear();
  select(0);
}

void Tslidedlg::RemoveClick() {
  const int index = ListBox1->currentRow();
  if (index < 0) return;
  list_.Remove(index);
  applyList();
  applyButtons();
  Edit1->clear();
  if (list_.Count() > 0) select(0);
}

void Tslidedlg::ClearClick() {
  list_.Clear();
  applyList();
  applyButtons();
  Edit1->clear();
}

bool Tslidedlg::OpenListFile(const QString& fileName, QString* error) {
  QStringList lines;
  try {
    lines = ReadSlideShowFile(fileName.toStdString());
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  list_.Open(lines);
  applyList();
  applyButtons();
  Edit1->clear();
  if (list_.Count() > 0) {
    select(0);
    ListBox1Click();
  }
  return true;
}

bool Tslidedlg::SaveListFile(const QString& fileName, QString* error) {
  try {
    WriteSlideShowFile(fileName.toStdString(), list_.paths, list_.descriptions);
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  return true;
}

void Tslidedlg::ListBox1Click() {
  const int index = ListBox1->currentRow();
  Edit1->setText(HasDescription(index) ? list_.descriptions[index] : QString());
}

void Tslidedlg::DescriptionEdited(const QString& text) {
  const int index = ListBox1->currentRow();
  if (index < 0 || index >= list_.Count()) return;
  while (list_.descriptions.size() <= index) list_.descriptions << QString();
  list_.descriptions[index] = text;
}

void Tslidedlg::DelayChange(int seconds) {
  // Replaced at once: a running show takes the new delay from its next tick.
  fullscreen_.Timer1->setInterval(seconds * 1000);
  settings_.slidedelay = seconds;
}

void Tslidedlg::PreviewClick() {
  if (list_.Count() == 0) return;
  int index = ListBox1->currentRow();
  if (index < 0) index = 0;
  select(index);
  fullscreen_.SetSource(this);
  fullscreen_.slideShowRunning = false;
  fullscreen_.DisplayStep();
  select(index);
}

void Tslidedlg::StartClick() {
  if (list_.Count() == 0) return;
  fullscreen_.SetSource(this);
  // The show handling (control panel, flags) runs as the window appears.
  if (fullscreen_.isVisible()) fullscreen_.hide();
  fullscreen_.slideShowRunning = true;
  if (AutoRunCheck->isChecked()) fullscreen_.Timer1->start();
  select(0);
  fullscreen_.DisplayStep();
}

void Tslidedlg::AddButtonClick() {
  const QStringList files =
      QFileDialog::getOpenFileNames(this, "Add files", QString(), DialogFilter(SlideShowAddFilter()));
  AddFiles(files);
}

void Tslidedlg::SaveButtonClick() {
  QFileDialog dialog(this, "Save Current List", QString(), kSlideShowFileFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(kSlideShowFileExtension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString error;
  if (!SaveListFile(dialog.selectedFiles().first(), &error)) MessageDlg(error.toStdString(), TMsgDlgType::mtError, mbOK);
}

void Tslidedlg::OpenButtonClick() {
  const QString file = QFileDialog::getOpenFileName(this, "Open saved list", QString(), kSlideShowFileFilter);
  if (file.isEmpty()) return;
  QString error;
  if (!OpenListFile(file, &error)) MessageDlg(error.toStdString(), TMsgDlgType::mtError, mbOK);
}

// ---- The show's view of the lists

QString Tslidedlg::EntryPath(int index) const {
  return index >= 0 && index < list_.Count() ? list_.paths[index] : QString();
}

bool Tslidedlg::HasDescription(int index) const { return index >= 0 && index < list_.descriptions.size(); }

QString Tslidedlg::EntryDescription(int index) const {
  return HasDescription(index) ? list_.descriptions[index] : QString();
}

int Tslidedlg::CurrentIndex() const { return ListBox1->currentRow(); }

void Tslidedlg::SetCurrentIndex(int index) { select(index); }

bool Tslidedlg::ShowDescription() const { return DescriptionCheck->isChecked(); }

bool Tslidedlg::ShowControlPanel() const { return ControlPanelCheck->isChecked(); }

}  // namespace lumeno
