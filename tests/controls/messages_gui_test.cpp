// Message boxes and our own properties window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/messages.h"
#include "controls/propertiesdialog.h"
#include "platform/gui/sounds.h"
#include "platform/registry.h"
#include "test_support.h"

namespace lumeno {
namespace {

// What the box showed, taken while it is open, and the button then pressed.
struct Seen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  std::vector<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QMessageBox::StandardButton focused = QMessageBox::NoButton;  // the button with the keyboard focus
};

// Answers the next modal box by `press` (NoButton: the Escape key) after
// noting what it shows.
std::shared_ptr<Seen> expectBox(QMessageBox::StandardButton press) {
  auto seen = std::make_shared<Seen>();
  QTimer::singleShot(0, [seen, press] {
    auto self = std::make_shared<std::function<void()>>();
    *self = [seen, press, self] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(10, *self);
        return;
      }
      seen->title = box->windowTitle();
      seen->text = box->text();
      seen->icon = box->icon();
      seen->format = box->textFormat();
      for (auto* b : box->buttons()) seen->buttons.push_back(box->standardButton(b));
      if (box->defaultButton()) seen->defaultButton = box->standardButton(box->defaultButton());
      if (auto* b = qobject_cast<QAbstractButton*>(box->focusWidget())) seen->focused = box->standardButton(b);
      if (press == QMessageBox::NoButton) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
      } else {
        box->button(press)->click();
      }
    };
    (*self)();
  });
  return seen;
}

TEST(MessageDlg, ShowsTheKindTitleTextAndButtons) {
  using SB = QMessageBox::StandardButton;
  struct Case {
    const char* what;
    TMsgDlgType type;
    int buttons;
    SB press;
    int result;
    QMessageBox::Icon icon;
    std::vector<SB> shown;
  };
  const std::vector<Case> cases = {
      {"confirmation, Yes", TMsgDlgType::mtConfirmation, mbYesNo, QMessageBox::Yes, mrYes, QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No}},
      {"confirmation, No", TMsgDlgType::mtConfirmation, mbYesNo, QMessageBox::No, mrNo, QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No}},
      {"confirmation, Escape", TMsgDlgType::mtConfirmation, mbYesNo, QMessageBox::NoButton, mrNo,
       QMessageBox::Question, {QMessageBox::Yes, QMessageBox::No}},
      {"error, OK", TMsgDlgType::mtError, mbOK, QMessageBox::Ok, mrOk, QMessageBox::Critical, {QMessageBox::Ok}},
      {"error, no buttons asked", TMsgDlgType::mtError, 0, QMessageBox::Ok, mrOk, QMessageBox::Critical,
       {QMessageBox::Ok}},
      {"warning, Cancel", TMsgDlgType::mtWarning, mbOKCancel, QMessageBox::Cancel, mrCancel, QMessageBox::Warning,
       {QMessageBox::Ok, QMessageBox::Cancel}},
      {"warning, Escape", TMsgDlgType::mtWarning, mbOKCancel, QMessageBox::NoButton, mrCancel,
       QMessageBox::Warning, {QMessageBox::Ok, QMessageBox::Cancel}},
      {"information, Escape", TMsgDlgType::mtInformation, mbOK, QMessageBox::NoButton, mrOk,
       QMessageBox::Information, {QMessageBox::Ok}},
      {"three buttons", TMsgDlgType::mtConfirmation, mbYesNoCancel, QMessageBox::Cancel, mrCancel,
       QMessageBox::Question, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
      {"No the default, Yes pressed", TMsgDlgType::mtConfirmation, mbYesNo | mbDefaultNo, QMessageBox::Yes, mrYes,
       QMessageBox::Question, {QMessageBox::No, QMessageBox::Yes}},
      {"No the default, Escape", TMsgDlgType::mtConfirmation, mbYesNo | mbDefaultNo, QMessageBox::NoButton, mrNo,
       QMessageBox::Question, {QMessageBox::No, QMessageBox::Yes}},
  };
  const std::string text = "Could not execute /tmp/<b>a</b> & b.jpg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto seen = expectBox(c.press);
    EXPECT_EQ(MessageDlg(text, c.type, c.buttons), c.result);
    EXPECT_EQ(seen->title.toStdString(), "Lumeno");
    EXPECT_EQ(seen->text.toStdString(), text);
    EXPECT_EQ(seen->format, Qt::PlainText);
    EXPECT_EQ(seen->icon, c.icon);
    auto shown = seen->buttons;
    auto expected = c.shown;
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(seen->defaultButton, c.shown.front());
    EXPECT_EQ(seen->focused, c.shown.front());
  }
}

TEST(MessageDlg, ShowMessageIsAPlainBoxWithOK) {
  auto seen = expectBox(QMessageBox::Ok);
  ShowMessage("Done.");
  EXPECT_EQ(seen->title.toStdString(), "Lumeno");
  EXPECT_EQ(seen->text.toStdString(), "Done.");
  EXPECT_EQ(seen->icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen->buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
}

TEST(MessageDlg, HookAnswersInsteadOfABox) {
  struct Asked {
    std::string text;
    TMsgDlgType type;
    int buttons;
  };
  std::vector<Asked> asked;
  SetMessageDlgHook([&](const std::string& text, TMsgDlgType type, int buttons) {
    asked.push_back({text, type, buttons});
    return type == TMsgDlgType::mtConfirmation ? mrNo : mrOk;
  });
  EXPECT_EQ(MessageDlg("Do you wish to permanently delete this file?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
  EXPECT_EQ(MessageDlg("Could not execute x", TMsgDlgType::mtError, mbOK), mrOk);
  ShowMessage("hello");
  SetMessageDlgHook(nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].text, "Do you wish to permanently delete this file?");
  EXPECT_EQ(asked[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(asked[0].buttons, mbYesNo);
  EXPECT_EQ(asked[1].type, TMsgDlgType::mtError);
  EXPECT_EQ(asked[1].buttons, mbOK);
  EXPECT_EQ(asked[2].text, "hello");
  EXPECT_EQ(asked[2].type, TMsgDlgType::mtInformation);
  EXPECT_EQ(asked[2].buttons, mbOK);

  // After the hook is removed, boxes are real again.
  auto seen = expectBox(QMessageBox::Yes);
  EXPECT_EQ(MessageDlg("again?", TMsgDlgType::mtConfirmation, mbYesNo), mrYes);
  EXPECT_EQ(seen->text.toStdString(), "again?");
}

TEST(MessageDlg, AFailedOperationSoundsAndShowsItsErrorOrASayingWhenItHasNone) {
  struct TSilent : std::exception {
    const char* what() const noexcept override { return ""; }
  };
  std::vector<std::string> sounds;
  SetSystemSoundHook([&](const std::string& alias) { sounds.push_back(alias); });
  auto seen = expectBox(QMessageBox::Ok);
  ShowOperationError(std::runtime_error("Cannot write /ro/x.bmp"));
  EXPECT_EQ(seen->text.toStdString(), "Cannot write /ro/x.bmp");
  EXPECT_EQ(seen->icon, QMessageBox::Critical);
  EXPECT_EQ(seen->buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
  seen = expectBox(QMessageBox::Ok);
  ShowOperationError(TSilent());
  EXPECT_EQ(seen->text.toStdString(), "The operation failed");
  SetSystemSoundHook({});
  EXPECT_EQ(sounds, (std::vector<std::string>{"SystemHand", "SystemHand"}));
}

QString field(QDialog* d, const char* name) {
  auto* label = d->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("<no field>");
}

TEST(PropertiesDialog, ListsTheFilesFacts) {
  test::ScopedXdgHome home;
  {
    TRegistry classes(TRootKey::ClassesRoot);
    ASSERT_TRUE(classes.OpenKey("\\.pcx", true));
    classes.WriteString("", "pcxfile");
    ASSERT_TRUE(classes.OpenKey("\\pcxfile", true));
    classes.WriteString("", "PC Paintbrush picture");
  }
  test::TempDir dir;
  const std::string file = dir.file("scan <1>.pcx");
  test::WriteFileBytes(file, TBytes(12345, 7));
  ::chmod(file.c_str(), 0640);
  std::unique_ptr<QDialog> d(CreatePropertiesDialog(file));
  EXPECT_EQ(d->windowTitle().toStdString(), "Properties");
  EXPECT_EQ(field(d.get(), "nameValue").toStdString(), "scan <1>.pcx");
  EXPECT_EQ(field(d.get(), "folderValue").toStdString(), dir.path().string());
  EXPECT_EQ(field(d.get(), "typeValue").toStdString(), "PC Paintbrush picture");
  EXPECT_EQ(field(d.get(), "sizeValue"), QLocale().toString(12345) + " bytes");
  EXPECT_FALSE(field(d.get(), "modifiedValue").isEmpty());
  EXPECT_EQ(field(d.get(), "permissionsValue").toStdString(), "rw-r-----");

  std::unique_ptr<QDialog> folder(CreatePropertiesDialog(dir.path().string()));
  EXPECT_EQ(field(folder.get(), "typeValue").toStdString(), "File Folder");
  EXPECT_EQ(field(folder.get(), "sizeValue").toStdString(), "");
}

}  // namespace
}  // namespace lumeno
