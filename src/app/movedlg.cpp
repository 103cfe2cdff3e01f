#include "app/movedlg.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace lumeno {

TMovedlg::TMovedlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Movedlg");
  setWindowTitle("Copy to...");
  setModal(true);

  Label1 = new QLabel("From:", this);
  Label1->setObjectName("Label1");
  FromLabel = new QLabel(this);
  FromLabel->setObjectName("FromLabel");
  FromLabel->setMinimumWidth(320);
  FromLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Label2 = new QLabel("To:", this);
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
  // A fixed border: the user cannot resize it.
  grid->setSizeConstraint(QLayout::SetFixedSize);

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
  centreOnScreen(this);
  Edit1->setFocus();
  Edit1->selectAll();
}

void centreOnScreen(QWidget* dialog) {
  const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  dialog->move(frame.topLeft());
}

TMovedlg* Movedlg(QWidget* owner) {
  static QPointer<TMovedlg> dialog;
  if (!dialog) dialog = new TMovedlg(owner);
  return dialog;
}

}  // namespace lumeno
