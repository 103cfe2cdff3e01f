// The file commands from the browser window: menu items and buttons, the
// refresh and reselection that follow, and the view cleared when the folder
// runs out of files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "core/browsercontext.h"
#include "app/mainfrm.h"
#include "app/movedlg.h"
#include "app/renamedlg.h"
#include "controls/messages.h"
#include "platform/bitmap.h"
#include "platform/gui/sounds.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::GuiTest;
using test::ScopedXdgHome;
using test::Settle;
using test::TempDir;


class FileCommandsWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    answer_ = mrYes;
    SetSystemSoundHook([this](const std::string& alias) { sounds_.push_back(alias); });
    TBitmap(5, 4).SaveToFile(folder_.file("b.bmp"));
    TBitmap(9, 2).SaveToFile(folder_.file("c.bmp"));
    window_ = std::make_unique<Tmainfrm>();
    window_->show();
    Settle();
    select("c.bmp");
  }
  void TearDown() override {
    window_.reset();
    SetSystemSoundHook({});
    GuiTest::TearDown();
  }
  int OnMessage(const std::string& text, TMsgDlgType, int) override {
    asked_.push_back(text);
    return answer_;
  }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  Tmainfrm& w() { return *window_; }
  void select(const std::string& name) {
    w().FileListBox1->SetFileName(Q(folder_.file(name)));
    Settle();
  }
  // Answers the destination dialog with `to` (OK) or cancels it when empty.
  void answerDestination(const QString& to) {
    TMovedlg* d = Movedlg(window_.get());
    QTimer::singleShot(0, d, [d, to] {
      if (to.isEmpty()) return d->CancelBtn->click();
      d->Edit1->setText(to);
      d->OKBtn->click();
    });
  }
  void answerRename(const QString& to) {
    TRenamedlg* d = Renamedlg(window_.get());
    QTimer::singleShot(0, d, [d, to] {
      d->Edit1->setText(to);
      d->OKBtn->click();
    });
  }

  std::unique_ptr<Tmainfrm> window_;
  std::vector<std::string> asked_, sounds_;
};

TEST_F(FileCommandsWindow, ItemsAndButtonsWithTheirTextsAreEnabledOnceAFileIsShown) {
  const std::tuple<QAction*, const char*, const char*, QKeySequence> items[] = {
      {w().Copy1, "&Copy...", "", QKeySequence(Qt::Key_F8)},
      {w().Move1, "&Move...", "Move Image", QKeySequence(Qt::Key_F7)},
      {w().Delete1, "&Delete...", "Permanently Delete Image", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
      {w().Rename1, "&Rename...", "Rename Image", QKeySequence()},
      {w().Properties1, "Prop&erties", "Image properties", QKeySequence(Qt::ALT | Qt::Key_Return)},
      {w().Execute1, "E&xecute", "Open Image using the default windows program", QKeySequence(Qt::Key_Return)},
  };
  for (const auto& [item, caption, hint, key] : items) {
    EXPECT_EQ(item->text(), caption);
    EXPECT_EQ(item->statusTip(), hint);
    EXPECT_EQ(item->shortcut(), key) << caption;
    EXPECT_TRUE(item->isEnabled()) << caption;
  }
  const std::tuple<QToolButton*, const char*, const char*> buttons[] = {
      {w().FMCopyButton, "Copy", "Copy the Current Image"},
      {w().FMMoveButton, "Move", "Move the Current Image"},
      {w().FMDeleteButton, "Delete", "Delete the Current Image"},
      {w().FMRenameButton, "Rename", "Rename the Current Image"},
      {w().FMPropertiesButton, "Properties", "Image Properties"},
      {w().FMExecuteButton, "Execute", "Open the Current Image using the Default Windows Program"},
  };
  for (const auto& [button, caption, hint] : buttons) {
    EXPECT_EQ(button->text(), caption);
    EXPECT_EQ(button->statusTip(), hint);
    EXPECT_TRUE(button->isEnabled()) << caption;
  }
  w().ImageButton3Click();  // Clear runs Disablemenu: the file commands go off
  for (const auto& [item, caption, hint, key] : items) EXPECT_FALSE(item->isEnabled()) << caption;
}

TEST_F(FileCommandsWindow, RenameToAnExistingNameLeavesBothSaysWhyAndReadsNothingAgain) {
  answerRename("b.bmp");
  w().Rename1->trigger();
  Settle();
  EXPECT_TRUE(fs::exists(folder_.file("b.bmp")));
  EXPECT_TRUE(fs::exists(folder_.file("c.bmp")));
  EXPECT_EQ(w().FileListBox1->FileName(), Q(folder_.file("c.bmp")));
  EXPECT_EQ(asked_, std::vector<std::string>{"Cannot rename c.bmp: " + folder_.file("b.bmp") + " already exists."});
}

TEST_F(FileCommandsWindow, RenameSelectsTheFirstFileOfTheListAfterwards) {
  answerRename("z.bmp");
  w().FMRenameButton->click();
  Settle();
  EXPECT_TRUE(fs::exists(folder_.file("z.bmp")));
  EXPECT_FALSE(fs::exists(folder_.file("c.bmp")));
  EXPECT_EQ(w().FileListBox1->Items(), (QStringList{"b.bmp", "z.bmp"}));
  EXPECT_EQ(w().FileListBox1->FileName(), Q(folder_.file("b.bmp")));
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 5);
}

TEST_F(FileCommandsWindow, CopyReplacesWhenAskedAndMoveOntoAnExistingFileFails) {
  answerDestination(Q(folder_.file("b.bmp")));
  w().Copy1->trigger();
  Settle();
  TBitmap b;
  b.LoadFromFile(folder_.file("b.bmp"));
  EXPECT_EQ(b.Width(), 9) << "the copy replaced b.bmp";
  EXPECT_EQ(w().FileListBox1->FileName(), Q(folder_.file("b.bmp")));  // the first file
  EXPECT_EQ(asked_, std::vector<std::string>{folder_.file("b.bmp") + " already exists. Replace it?"});
  asked_.clear();

  select("c.bmp");
  TBitmap(1, 1).SaveToFile(folder_.file("a.bmp"));
  answerDestination(Q(folder_.file("a.bmp")));
  w().FMMoveButton->click();
  Settle();
  b.LoadFromFile(folder_.file("a.bmp"));
  EXPECT_EQ(b.Width(), 1);
  EXPECT_TRUE(fs::exists(folder_.file("c.bmp")));
  EXPECT_EQ(w().FileListBox1->FileName(), Q(folder_.file("c.bmp"))) << "a failed move does not refresh";
  EXPECT_TRUE(asked_.empty());
}

TEST_F(FileCommandsWindow, DeletingTheLastFileClearsTheViewAndDisablesRefresh) {
  fs::remove(folder_.file("b.bmp"));
  w().Delete1->trigger();
  Settle();
  ASSERT_EQ(asked_, std::vector<std::string>{"Do you wish to permanently delete c.bmp?"});
  EXPECT_EQ(sounds_, std::vector<std::string>{"SystemQuestion"});
  EXPECT_FALSE(fs::exists(folder_.file("c.bmp")));
  EXPECT_EQ(w().FileListBox1->Count(), 0);
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 0);
  EXPECT_FALSE(w().ImageButton2->isEnabled());
}

TEST_F(FileCommandsWindow, DeleteAnsweredNoKeepsTheFile) {
  answer_ = mrNo;
  w().FMDeleteButton->click();
  Settle();
  EXPECT_TRUE(fs::exists(folder_.file("c.bmp")));
  EXPECT_EQ(w().FileListBox1->FileName(), Q(folder_.file("c.bmp")));
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 9);
}

}  // namespace
}  // namespace lumeno
