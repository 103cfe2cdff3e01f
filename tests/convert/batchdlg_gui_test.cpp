// The batch conversion dialog over a fake browser: its list, folder rules,
// runs, summary boxes and sounds.
#include "convert/batchdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "core/browsercontext.h"
#include "controls/messages.h"
#include "fake_context.h"
#include "platform/bitmap.h"
#include "platform/gui/sounds.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace lumeno;
using lumeno::test::TempDir;

namespace {

class BatchDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The saved job count goes to a store of the test's own.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int) {
      boxes.emplace_back(text, type);
      return mrOk;
    });
    SetSystemSoundHook([this](const std::string& alias) { sounds.push_back(alias); });
    browser.currentFile = "/pictures/shown.jpg";
    dialog = std::make_unique<Tconvertdlg>(browser);
    dialog->JobsEdit->setValue(1);
  }
  void TearDown() override {
    SetMessageDlgHook(nullptr);
    SetSystemSoundHook(nullptr);
    BatchDialogChoosers() = {};
  }

  // Copies fixtures into `folder` under the given names.
  QStringList sources(const TempDir& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    QStringList paths;
    for (const auto& [fixture, name] : files) {
      const std::string path = folder.file(name);
      if (fixture.empty()) lumeno::test::WriteFileBytes(path, TBytes{'B', 'M', 0, 1});
      else fs::copy_file(lumeno::test::FixturePath(fixture), path);
      paths << QString::fromStdString(path);
    }
    return paths;
  }
  QStringList rows() const {
    QStringList texts;
    for (int i = 0; i < dialog->ListBox1->count(); ++i) texts << dialog->ListBox1->item(i)->text();
    return texts;
  }

  TempDir config;
  test::TFakeBrowserContext browser;
  std::unique_ptr<Tconvertdlg> dialog;
  std::vector<std::pair<std::string, TMsgDlgType>> boxes;
  std::vector<std::string> sounds;
};

}  // namespace

TEST_F(BatchDialog, StartsAsTheFormSays) {
  EXPECT_EQ(dialog->windowTitle(), "Batch Coversion");
  ASSERT_EQ(dialog->ComboBox1->count(), 6);
  EXPECT_EQ(dialog->ComboBox1->itemText(1), "Joint Pictures Expert Group (*.jpeg)");
  EXPECT_EQ(dialog->ComboBox1->itemText(4), "Portable Network Graphics (*.png)");
  EXPECT_EQ(dialog->ComboBox1->itemText(5), "WebP Image (*.webp)");
  EXPECT_EQ(dialog->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(dialog->Edit1->text(), "/");
  EXPECT_TRUE(dialog->Edit1->isReadOnly());
  EXPECT_FALSE(dialog->DeleteBtn->isEnabled());
  EXPECT_FALSE(dialog->ClearBtn->isEnabled());
  EXPECT_FALSE(dialog->ConvertBtn->isEnabled());
  EXPECT_TRUE(dialog->CancelBtn->isHidden());
  EXPECT_TRUE(dialog->ProgressBar1->isHidden());
  EXPECT_EQ(dialog->AddBtn->toolTip(), "Add files to be converted");
  EXPECT_EQ(dialog->Edit1->toolTip(), "Click the button with the three dots (above) to change te output directory");
}

TEST_F(BatchDialog, TheListIsSortedKeepsDuplicatesAndDeletingTheLastRowDisablesTheCommands) {
  dialog->AddFiles({"/p/b.jpg", "/p/A.jpg", "/p/c.gif"});
  dialog->AddFiles({"/q/a.jpg", "/p/b.jpg"});
  EXPECT_EQ(rows(), (QStringList{"/p/A.jpg", "/p/b.jpg", "/p/b.jpg", "/p/c.gif", "/q/a.jpg"}));
  EXPECT_EQ(dialog->ListBox1->currentRow(), 0);
  EXPECT_TRUE(dialog->ConvertBtn->isEnabled());
  dialog->ListBox1->setCurrentRow(3);
  dialog->DeleteBtnClick();
  EXPECT_EQ(rows(), (QStringList{"/p/A.jpg", "/p/b.jpg", "/p/b.jpg", "/q/a.jpg"}));
  EXPECT_EQ(dialog->ListBox1->currentRow(), 0);
  for (int i = 0; i < 3; ++i) dialog->DeleteBtnClick();
  EXPECT_TRUE(dialog->DeleteBtn->isEnabled());
  dialog->DeleteBtnClick();
  EXPECT_EQ(dialog->ListBox1->count(), 0);
  EXPECT_FALSE(dialog->DeleteBtn->isEnabled());
  EXPECT_FALSE(dialog->ClearBtn->isEnabled());
  EXPECT_FALSE(dialog->ConvertBtn->isEnabled());
}

TEST_F(BatchDialog, OutputFolderRules) {
  EXPECT_EQ(OutputFolderFor("/"), "/");
  EXPECT_EQ(OutputFolderFor("/home/out"), "/home/out/");
  EXPECT_EQ(OutputFolderFor("/home/out/"), "/home/out/");
  EXPECT_EQ(OutputFolderFor(""), "");

  QString offered;
  BatchDialogChoosers().folder = [&](QWidget*, const QString& current) {
    offered = current;
    return QString("/media/out");
  };
  dialog->FolderBtnClick();
  EXPECT_EQ(offered, "/");
  EXPECT_EQ(dialog->Edit1->text(), "/media/out/");
  BatchDialogChoosers().folder = [](QWidget*, const QString&) { return QString(); };  // cancelled
  dialog->FolderBtnClick();
  EXPECT_EQ(dialog->Edit1->text(), "/media/out/");
  BatchDialogChoosers().folder = [](QWidget*, const QString&) { return QString("/"); };
  dialog->FolderBtnClick();
  EXPECT_EQ(dialog->Edit1->text(), "/");
  // Adding files resets the folder to theirs, after a folder was chosen.
  BatchDialogChoosers().files = [](QWidget*) { return QStringList{"/pics/z.bmp", "/other/a.bmp"}; };
  dialog->AddBtnClick();
  EXPECT_EQ(dialog->Edit1->text(), "/pics/");
}

TEST_F(BatchDialog, ThreeFilesOneCorruptGivesBothBoxesWithTheirSounds) {
  LUMENO_REQUIRE_FIXTURE(fixture0, "jpeg/pillow-hopper.jpg");
  LUMENO_REQUIRE_FIXTURE(fixture1, "gif/pillow-hopper.gif");
  TempDir in, out;
  dialog->AddFiles(sources(in, {{"jpeg/pillow-hopper.jpg", "one.jpg"}, {"", "two.bmp"}, {"gif/pillow-hopper.gif", "three.gif"}}));
  dialog->Edit1->setText(QString::fromStdString(out.path().string() + "/"));
  dialog->ComboBox1->setCurrentIndex(3);
  dialog->ConvertBtnClick();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], std::make_pair(std::string("1 errors occurred"), TMsgDlgType::mtError));
  EXPECT_EQ(boxes[1], std::make_pair(std::string("2 files successfully converted"), TMsgDlgType::mtInformation));
  EXPECT_EQ(sounds, (std::vector<std::string>{"SystemHand", "SystemAsterisk"}));
  EXPECT_TRUE(fs::exists(out.file("one.tif")));
  EXPECT_TRUE(fs::exists(out.file("three.tif")));
  EXPECT_FALSE(fs::exists(out.file("two.tif")));
  // The browser's list is re-read and the recorded file selected again; the
  // dialog is idle once more.
  EXPECT_EQ(browser.refreshes, 1);
  EXPECT_EQ(browser.selected, QStringList{"/pictures/shown.jpg"});
  EXPECT_FALSE(dialog->ConvertBtn->isHidden());
  EXPECT_TRUE(dialog->CancelBtn->isHidden());
  EXPECT_TRUE(dialog->ProgressBar1->isHidden());
  EXPECT_EQ(dialog->ListBox1->currentRow(), 0);
  EXPECT_FALSE(BatchCancelFlag());
}

TEST_F(BatchDialog, CancelDuringTheSecondOfFiveConvertsTwo) {
  LUMENO_REQUIRE_FIXTURE(fixture0, "jpeg/pillow-hopper.jpg");
  TempDir in, out;
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= 5; ++i) files.emplace_back("jpeg/pillow-hopper.jpg", "p" + std::to_string(i) + ".jpg");
  dialog->AddFiles(sources(in, files));
  dialog->Edit1->setText(QString::fromStdString(out.path().string() + "/"));
  // The click lands while the second file is in hand; the run sees it once
  // that file is done.
  dialog->fileDone = [&](int row) {
    if (row == 0) {
      EXPECT_TRUE(dialog->ConvertBtn->isHidden() && !dialog->CancelBtn->isHidden());
    }
    if (row == 1) dialog->CancelBtn->click();
  };
  dialog->ConvertBtnClick();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::make_pair(std::string("2 files successfully converted"), TMsgDlgType::mtInformation));
  EXPECT_EQ(sounds, std::vector<std::string>{"SystemAsterisk"});
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
  EXPECT_FALSE(BatchCancelFlag());
}

// photo.JPEG becomes photo.gif and photo.jpg; an existing target is replaced
// without a question; an unknown kind counts as an error; every picture is
// written from a copy at the display's depth.
TEST_F(BatchDialog, OutputNamesReplacingAndUnknownKinds) {
  LUMENO_REQUIRE_FIXTURE(fixture0, "jpeg/pillow-hopper.jpg");
  LUMENO_REQUIRE_FIXTURE(fixture1, "bmp/bmpsuite-pal8.bmp");
  TempDir in, out;
  dialog->AddFiles(sources(in, {{"jpeg/pillow-hopper.jpg", "photo.JPEG"}, {"bmp/bmpsuite-pal8.bmp", "pal.bmp"},
                                {"", "notes.txt"}}));
  dialog->Edit1->setText(QString::fromStdString(out.path().string() + "/"));
  lumeno::test::WriteFileBytes(out.file("photo.gif"), TBytes{'o', 'l', 'd'});
  dialog->ComboBox1->setCurrentIndex(2);
  dialog->ConvertBtnClick();
  ASSERT_EQ(boxes.size(), 2u);  // no question, only the two summaries
  EXPECT_EQ(boxes[0].first, "1 errors occurred");
  EXPECT_EQ(boxes[1].first, "2 files successfully converted");
  EXPECT_GT(fs::file_size(out.file("photo.gif")), 3u);

  boxes.clear();
  dialog->ComboBox1->setCurrentIndex(1);
  dialog->ConvertBtnClick();
  EXPECT_TRUE(fs::exists(out.file("photo.jpg")));
  EXPECT_FALSE(fs::exists(out.file("photo.jpeg")));

  dialog->ComboBox1->setCurrentIndex(0);
  dialog->ConvertBtnClick();
  TBitmap back;
  back.LoadFromFile(out.file("pal.bmp"));
  EXPECT_EQ(back.PixelFormat(), pfDevice);
}

TEST_F(BatchDialog, TheJobCountIsKeptBetweenDialogs) {
  LUMENO_REQUIRE_FIXTURE(fixture0, "jpeg/pillow-hopper.jpg");
  TempDir in, out;
  dialog->AddFiles(sources(in, {{"jpeg/pillow-hopper.jpg", "a.jpg"}, {"jpeg/pillow-hopper.jpg", "b.jpg"}}));
  dialog->Edit1->setText(QString::fromStdString(out.path().string() + "/"));
  dialog->JobsEdit->setValue(3);
  dialog->ConvertBtnClick();
  EXPECT_EQ(boxes.back().first, "2 files successfully converted");
  Tconvertdlg second(browser);
  EXPECT_EQ(second.JobsEdit->value(), 3);
}

// The browser's command keeps its dialog for the browser that opened it: once
// that browser's window is gone, the next browser gets a dialog of its own
// that converts for it.
TEST_F(BatchDialog, TheCommandsDialogGoesWithItsBrowserAndTheNextBrowserGetsItsOwn) {
  TBrowserCommands commands;
  InstallBatchConversion(commands);
  ASSERT_TRUE(commands.batchConversion);
  TempDir in, out;
  TBitmap picture;
  picture.Reset(4, 3, TPixelFormat::pf24bit);
  picture.SaveToFile(in.file("small.bmp"));
  // Runs the command; `use` gets the dialog while it is shown, then it closes.
  auto runCommand = [&](test::TFakeBrowserContext& owner, const std::function<void(Tconvertdlg&)>& use) {
    QPointer<Tconvertdlg> shown;
    QTimer::singleShot(0, [&] {
      shown = dynamic_cast<Tconvertdlg*>(QApplication::activeModalWidget());
      if (shown) use(*shown);
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    commands.batchConversion(owner);
    return shown;
  };

  auto first = std::make_unique<test::TFakeBrowserContext>();
  first->window = new QWidget;
  QPointer<Tconvertdlg> firstDialog = runCommand(*first, [](Tconvertdlg&) {});
  ASSERT_FALSE(firstDialog.isNull());
  EXPECT_EQ(firstDialog->parent(), first->window);

  auto second = std::make_unique<test::TFakeBrowserContext>();
  second->window = new QWidget;
  delete first->window;
  first.reset();
  EXPECT_TRUE(firstDialog.isNull());
  QPointer<Tconvertdlg> secondDialog = runCommand(*second, [&](Tconvertdlg& d) {
    d.AddFiles({QString::fromStdString(in.file("small.bmp"))});
    d.Edit1->setText(QString::fromStdString(out.path().string() + "/"));
    d.JobsEdit->setValue(1);
    d.ConvertBtnClick();
  });
  ASSERT_FALSE(secondDialog.isNull());
  EXPECT_EQ(secondDialog->parent(), second->window);
  EXPECT_TRUE(fs::exists(out.file("small.bmp")));
  EXPECT_EQ(second->refreshes, 1) << "the conversion refreshes the browser that asked for it";
  delete second->window;
}
