#include "editing/textdialog.h"

#include <QFontDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/windowplace.h"
#include "editing/dialogs.h"

namespace lumeno {

Ttextfrm::Ttextfrm(TCanvas& canvas, QWidget* parent) : QDialog(parent, kEditingDialogFlags), canvas_(canvas) {
  setWindowTitle("Insert Text...");
  setModal(true);
  Edit1 = new QLineEdit(this);
  Edit1->setMinimumWidth(260);
  Button1 = new QPushButton("OK", this);
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button3 = new QPushButton("Font...", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button3);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(Button1, &QPushButton::clicked, this, &Ttextfrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Ttextfrm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &Ttextfrm::Button3Click);
}

void Ttextfrm::showEvent(QShowEvent* event) {
  CentreOnScreen(this);
  Edit1->setFocus();
  QDialog::showEvent(event);
}

void Ttextfrm::Button1Click() {
  if (BeforeDraw) BeforeDraw();
  // Text over a transparent background: the fill is clear while it is drawn.
  const TBrushStyle saved = canvas_.Brush.Style;
  canvas_.Brush.Style = bsClear;
  canvas_.TextOut(TextPosition.X, TextPosition.Y, Edit1->text().toStdString());
  canvas_.Brush.Style = saved;
  if (AfterDraw) AfterDraw();
  accept();
}

void Ttextfrm::Button2Click() { reject(); }

void Ttextfrm::Button3Click() {
  QFontDialog dialog(ToQFont(canvas_.Font), this);
  dialog.setWindowTitle("Font");
  if (dialog.exec() == QDialog::Accepted) FromQFont(dialog.selectedFont(), canvas_.Font);
}

}  // namespace lumeno
