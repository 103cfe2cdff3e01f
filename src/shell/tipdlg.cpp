#include "shell/tipdlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/browsercontext.h"
#include "platform/fileio.h"
#include "controls/textlines.h"

namespace lumeno {

namespace {
int tipIndex = 0;
}  // namespace

QStringList ReadTips(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) return {};
  try {
    return SplitTextLines(ReadWholeFile(fileName.toStdString()));
  } catch (const std::exception&) {
    return {};
  }
}

QString TipTitle(int index, int count) {
  if (count <= 0) return QStringLiteral("Tip of the day - No tips found!!");
  return QStringLiteral("Tip of the day - %1 of %2").arg(index + 1).arg(count);
}

int StepTipIndex(int index, int count, int step) {
  if (count <= 0) return 0;
  index += step;
  if (index >= count) index = 0;
  if (index < 0) index = count - 1;
  return index;
}

int Ttipdlg::CurrentTip() { return tipIndex; }
void Ttipdlg::SetCurrentTip(int index) { tipIndex = index; }

Ttipdlg::Ttipdlg(TBrowserContext& browser, const QString& tipsFile, QWidget* parent)
    : QDialog(parent), browser_(browser) {
  setObjectName("tipdlg");
  setWindowTitle("Lumeno Tip of the Day");
  setModal(false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  Label1 = new QLabel("Did you know...", this);
  Label1->setObjectName("Label1");
  QFont bold = Label1->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  Label1->setFont(bold);

  Memo1 = new QTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The text sits on the button face, like the rest of the window.
  QPalette face = Memo1->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Memo1->setPalette(face);

  CheckBox1 = new QCheckBox("&Show the tip of the day at startup", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setToolTip("Show this dialog each time the program starts");

  auto button = [this](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
  };
  HelpButton = button("HelpButton", "&Help", "Help");
  CloseButton = button("CloseButton", "&Close", "Close this dialog");
  NextButton = button("NextButton", "&Next", "Next Tip");
  PreviousButton = button("PreviousButton", "&Previous", "Previous Tip");
  NextButton->setDefault(true);
  connect(HelpButton, &QPushButton::clicked, this, &Ttipdlg::HelpButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);
  connect(NextButton, &QPushButton::clicked, this, &Ttipdlg::NextButtonClick);
  connect(PreviousButton, &QPushButton::clicked, this, &Ttipdlg::PreviousButtonClick);
  connect(CheckBox1, &QCheckBox::clicked, this, &Ttipdlg::CheckBox1Click);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(HelpButton);
  buttons->addStretch(1);
  for (QPushButton* b : {PreviousButton, NextButton, CloseButton}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Memo1, 1);
  layout->addWidget(CheckBox1);
  layout->addLayout(buttons);
  resize(420, 260);
  setFixedSize(size());

  CheckBox1->setChecked(browser_.Settings().showtip);
  tips_ = ReadTips(tipsFile);
  if (tips_.isEmpty()) {
    NextButton->setEnabled(false);
    PreviousButton->setEnabled(false);
    Memo1->setPlainText(kNoTipsText);
    setWindowTitle(TipTitle(0, 0));
  } else {
    if (tipIndex < 0 || tipIndex >= tips_.size()) tipIndex = 0;
    showTip();
  }
}

void Ttipdlg::showTip() {
  Memo1->clear();
  Memo1->setPlainText(tips_.at(tipIndex));
  setWindowTitle(TipTitle(tipIndex, int(tips_.size())));
}

void Ttipdlg::NextButtonClick() {
  if (tips_.isEmpty()) return;
  tipIndex = StepTipIndex(tipIndex, int(tips_.size()), +1);
  showTip();
}

void Ttipdlg::PreviousButtonClick() {
  if (tips_.isEmpty()) return;
  tipIndex = StepTipIndex(tipIndex, int(tips_.size()), -1);
  showTip();
}

void Ttipdlg::CheckBox1Click() { browser_.Settings().showtip = CheckBox1->isChecked(); }

void Ttipdlg::HelpButtonClick() {
  if (const auto& contents = browser_.Commands().contents) contents(browser_);
}

}  // namespace lumeno
