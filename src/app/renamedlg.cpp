#include "app/renamedlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/movedlg.h"
#include "controls/keptwindow.h"

namespace lumeno {

TRenamedlg::TRenamedlg(QWidget* parent) : QDialog(parent, kFromToDialogFlags) {
  setObjectName("Renamedlg");
  setWindowTitle("Rename File:");
  const TFromToControls c = BuildFromToDialog(this, "Rename from:", "Rename to:", 220);
  Label1 = c.Label1, FromLabel = c.FromLabel, Label2 = c.Label2, Edit1 = c.Edit1;
  OKBtn = c.OKBtn, CancelBtn = c.CancelBtn;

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
  ShowFromToDialog(this, Edit1);
  // Typing replaces the name and keeps the extension; a name that is all
  // extension (".hidden") or has none is taken whole.
  const int dot = Edit1->text().lastIndexOf(QLatin1Char('.'));
  if (dot > 0) Edit1->setSelection(0, dot);
}

TRenamedlg* Renamedlg(QWidget* owner) {
  static TKeptWindow<TRenamedlg> dialog;
  return &dialog.Get([owner] { return new TRenamedlg(owner); });
}

}  // namespace lumeno
