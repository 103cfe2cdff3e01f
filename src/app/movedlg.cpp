#include "app/movedlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/keptwindow.h"
#include "controls/windowplace.h"

namespace lumeno {

TFromToControls BuildFromToDialog(QDialog* dialog, const QString& fromCaption, const QString& toCaption,
                                  int fromWidth) {
  dialog->setModal(true);
  TFromToControls c;
  c.Label1 = new QLabel(fromCaption, dialog);
  c.Label1->setObjectName("Label1");
  c.FromLabel = new QLabel(dialog);
  c.FromLabel->setObjectName("FromLabel");
  c.FromLabel->setMinimumWidth(fromWidth);
  c.FromLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  c.Label2 = new QLabel(toCaption, dialog);
  c.Label2->setObjectName("Label2");
  c.Edit1 = new QLineEdit(dialog);
  c.Edit1->setObjectName("Edit1");
  c.Label2->setBuddy(c.Edit1);
  c.OKBtn = new QPushButton("OK", dialog);
  c.OKBtn->setObjectName("OKBtn");
  c.OKBtn->setDefault(true);
  c.CancelBtn = new QPushButton("Cancel", dialog);
  c.CancelBtn->setObjectName("CancelBtn");

  auto* grid = new QGridLayout(dialog);
  grid->addWidget(c.Label1, 0, 0);
  grid->addWidget(c.FromLabel, 0, 1);
  grid->addWidget(c.Label2, 1, 0);
  grid->addWidget(c.Edit1, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(c.OKBtn);
  buttons->addWidget(c.CancelBtn);
  grid->addLayout(buttons, 2, 0, 1, 2);
  // A fixed border: the user cannot resize it.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  return c;
}

void ShowFromToDialog(QDialog* dialog, QLineEdit* edit) {
  CentreOnScreen(dialog);
  edit->setFocus();
  edit->selectAll();
}

TMovedlg::TMovedlg(QWidget* parent) : QDialog(parent, kFromToDialogFlags) {
  setObjectName("Movedlg");
  setWindowTitle("Copy to...");
  const TFromToControls c = BuildFromToDialog(this, "From:", "To:", 320);
  Label1 = c.Label1, FromLabel = c.FromLabel, Label2 = c.Label2, Edit1 = c.Edit1;
  OKBtn = c.OKBtn, CancelBtn = c.CancelBtn;

  connect(OKBtn, &QPushButton::clicked, this, &TMovedlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TMovedlg::CancelBtnClick);
  // Escape and the close box end in reject(): the same as Cancel.
  connect(this, &QDialog::rejected, this, [this] { OKPressed = false; });
}

void TMovedlg::OKBtnClick() {
  OKPressed = true;
  accept();
}

void TMovedlg::CancelBtnClick() {
  OKPressed = false;
  reject();
}

bool TMovedlg::ShowFor(const QString& caption, const QString& path) {
  setWindowTitle(caption);
  FromLabel->setText(path);
  Edit1->setText(path);
  OKPressed = false;
  exec();
  return OKPressed;
}

QString TMovedlg::Destination() const { return Edit1->text(); }

void TMovedlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowFromToDialog(this, Edit1);
}

TMovedlg* Movedlg(QWidget* owner) {
  static TKeptWindow<TMovedlg> dialog;
  return &dialog.Get([owner] { return new TMovedlg(owner); });
}

}  // namespace lumeno
