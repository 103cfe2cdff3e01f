#include "controls/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <utility>

#include "platform/gui/sounds.h"

namespace lumeno {

namespace {

TMessageDlgHook& hook() {
  static TMessageDlgHook h;
  return h;
}

QMessageBox::Icon iconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

int showBox(const std::string& text, QMessageBox::Icon icon, int buttons) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    // No widgets to show a box with; the message must not vanish silently.
    std::fprintf(stderr, "Lumeno: %s\n", text.c_str());
    return mrNone;
  }
  if ((buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0) buttons = mbOK;
  QMessageBox box(icon, QStringLiteral("Lumeno"), QString::fromStdString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  // The text is shown as written: a file name with "<" in it is no markup.
  box.setTextFormat(Qt::PlainText);
  // Buttons in the old order; the first is the default one.
  const std::pair<int, QMessageBox::StandardButton> order[] = {
      {mbYes, QMessageBox::Yes}, {mbNo, QMessageBox::No}, {mbOK, QMessageBox::Ok}, {mbCancel, QMessageBox::Cancel}};
  const bool defaultNo = (buttons & mbDefaultNo) && (buttons & mbNo);
  bool first = true;
  for (const auto& [bit, standard] : order) {
    if (!(buttons & bit)) continue;
    QPushButton* b = box.addButton(standard);
    if (defaultNo ? bit == mbNo : first) box.setDefaultButton(b);
    first = false;
  }
  // Escape and the close box answer Cancel, else No, else OK.
  if (buttons & mbCancel) box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons & mbNo) box.setEscapeButton(QMessageBox::No);
  else box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    default: return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
  }
}

}  // namespace

void SetMessageDlgHook(TMessageDlgHook h) { hook() = std::move(h); }

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
  if (hook()) return hook()(text, type, buttons);
  return showBox(text, iconOf(type), buttons);
}

void ShowMessage(const std::string& text) {
  if (hook()) {
    hook()(text, TMsgDlgType::mtInformation, mbOK);
    return;
  }
  showBox(text, QMessageBox::NoIcon, mbOK);
}

void ShowOperationError(const std::exception& error) {
  PlaySystemSound("SystemHand");
  std::string text = error.what();
  if (text.empty()) text = "The operation failed";
  MessageDlg(text, TMsgDlgType::mtError, mbOK);
}

}  // namespace lumeno
