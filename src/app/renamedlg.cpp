#include "app/renamedlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/movedlg.h"

namespace lumeno {

TRenamedlg::TRenamedlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Renamedlg");
  setWindowTitle("Rename File:");
  setModal(true);

  Label1 = new QLabel("Rename from:", this);
  Label1->setObjectName("Label1");
  FromLabel = new QLabel(this);
  FromLabel->setObjectName("FromLabel");
  FromLabel->setMinimumWidth(220);
  FromLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Label2 = new QLabel("Rename to:", this);
  Label2->setObjectName("Label2");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Label2->setBuddy(Edit1);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(FromLabel, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Edit1, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 2, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKBtn, &QPushButton::clicked, this, &TRenamedlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TRenamedlg::CancelBtnClick);
  connect(this, &QDialog::rejected, this, [this] { OKPressed = false; });
}

void TRenamedlg::OKBtnClick() {
  NewName = Edit1->text();
  OKPressed = true;
  accept();
}

void TRenamedlg::CancelBtnClick() {
  OKPressed = false;
  reject();
}

bool TRenamedlg::ShowFor(const QString& name) {
  FromLabel->setText(name);
  Edit1->setText(name);
  NewName.clear();
  OKPressed = false;
  exec();
  return OKPressed;
}

void TRenamedlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOnScreen(this);
  Edit1->setFocus();
  Edit1->selectAll();
}

TRenamedlg* Renamedlg(QWidget* owner) {
  static QPointer<TRenamedlg> dialog;
  if (!dialog) dialog = new TRenamedlg(owner);
  return dialog;
}

}  // namespace lumeno
