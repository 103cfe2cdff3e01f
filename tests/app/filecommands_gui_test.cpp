// The file commands on real files in a folder built here, with the dialogs,
// message boxes, sounds and desktop calls answered by the test.
#include "app/filecommands.h"

#include <QDir>
#include <QTimer>
#include <filesystem>
#include <set>

#include "app/filelists.h"
#include "app/movedlg.h"
#include "app/renamedlg.h"
#include "controls/messages.h"
#include "core/formattable.h"
#include "platform/gui/sounds.h"
#include "test_support.h"

#include <QLineEdit>
#include <QPushButton>

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct Asked {
  std::string text;
  TMsgDlgType type;
  int buttons;
};

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType type, int buttons) {
      events.push_back("box");
      asked.push_back({text, type, buttons});
      return answer;
    });
    SetSystemSoundHook([this](const std::string& alias) { events.push_back("sound:" + alias); });
    ui.refresh = [this] { ++refreshes; };
    ui.askDestination = [this](const QString& caption, const QString& from, QString& to) {
      captions.push_back(caption);
      froms.push_back(from);
      to = destination;
      return destinationOK;
    };
    ui.askNewName = [this](const QString& name, QString& newName) {
      froms.push_back(name);
      newName = newNameTyped;
      return renameOK;
    };
    write("a.jpg", "AAAA");
    write("b.jpg", "BB");
  }
  void TearDown() override {
    SetMessageDlgHook({});
    SetSystemSoundHook({});
  }
  void write(const std::string& name, const std::string& content) {
    test::WriteFileBytes(dir.file(name), TBytes(content.begin(), content.end()));
  }
  std::string read(const std::string& name) {
    const TBytes b = test::ReadFileBytes(dir.file(name));
    return std::string(b.begin(), b.end());
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
  }

  TempDir dir;
  TFileCommandUi ui;
  int refreshes = 0;
  int answer = mrYes;
  std::vector<Asked> asked;
  std::vector<std::string> events;
  std::vector<QString> captions, froms;
  QString destination;
  bool destinationOK = true;
  QString newNameTyped;
  bool renameOK = true;
};

TEST_F(FileCommands, CopyReplacesAnExistingFileAndRefreshes) {
  // Asked first, No the default; No keeps the file and refreshes nothing.
  answer = mrNo;
  destination = Q(dir.file("b.jpg"));
  EXPECT_FALSE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, dir.file("b.jpg") + " already exists. Replace it?");
  EXPECT_EQ(asked[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(asked[0].buttons, mbYesNo | mbDefaultNo);
  EXPECT_EQ(read("b.jpg"), "BB");
  EXPECT_EQ(refreshes, 0);

  answer = mrYes;
  EXPECT_TRUE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_EQ(captions, (std::vector<QString>{"Copy to...", "Copy to..."}));
  EXPECT_EQ(froms[1], Q(dir.file("a.jpg")));
  EXPECT_EQ(read("a.jpg"), "AAAA");
  EXPECT_EQ(read("b.jpg"), "AAAA");
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(entries(), (std::set<std::string>{"a.jpg", "b.jpg"}));  // no temporary left
  EXPECT_EQ(asked.size(), 2u);

  // A new name is copied without a question.
  destination = Q(dir.file("c.jpg"));
  EXPECT_TRUE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_EQ(read("c.jpg"), "AAAA");
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(FileCommands, CopyCancelledOrFailingIsSilentAndDoesNotRefresh) {
  destinationOK = false;
  destination = Q(dir.file("c.jpg"));
  EXPECT_FALSE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_FALSE(fs::exists(dir.file("c.jpg")));
  destinationOK = true;
  destination = Q(dir.file("no/such/folder/c.jpg"));
  EXPECT_FALSE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
  // OK on the path the field came filled with, or another name of the same
  // file: nothing to copy, and the selection is not moved by a refresh.
  for (const std::string& same : {dir.file("a.jpg"), std::string("a.jpg"), dir.file("./a.jpg")}) {
    destination = Q(same);
    EXPECT_FALSE(CopyCurrentFile(Q(dir.file("a.jpg")), ui)) << same;
  }
  fs::create_hard_link(dir.file("a.jpg"), dir.file("link.jpg"));
  destination = Q(dir.file("link.jpg"));
  EXPECT_FALSE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
  fs::remove(dir.file("link.jpg"));
  EXPECT_EQ(read("a.jpg"), "AAAA");
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(entries(), (std::set<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(FileCommands, MoveOntoAnExistingFileFailsAndLeavesBoth) {
  destination = Q(dir.file("b.jpg"));
  EXPECT_FALSE(MoveCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_EQ(captions, std::vector<QString>{"Move to..."});
  EXPECT_EQ(read("a.jpg"), "AAAA");
  EXPECT_EQ(read("b.jpg"), "BB");
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(asked.empty());
}

TEST_F(FileCommands, MoveToAnotherFolderMovesAndRefreshes) {
  fs::create_directory(dir.path() / "sub");
  destination = Q(dir.file("sub/moved.jpg"));
  EXPECT_TRUE(MoveCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_EQ(read("sub/moved.jpg"), "AAAA");
  EXPECT_EQ(refreshes, 1);
}

TEST_F(FileCommands, CopyAndMoveIntoAFolderKeepTheNameAndReportFailures) {
  fs::create_directory(dir.path() / "sub");
  // Copy into a folder: the file goes inside under its own name.
  for (const std::string& typed : {dir.file("sub"), std::string("sub"), dir.file("sub") + "/"}) {
    SCOPED_TRACE(typed);
    fs::remove(dir.file("sub/a.jpg"));
    destination = Q(typed);
    EXPECT_TRUE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
    EXPECT_EQ(read("sub/a.jpg"), "AAAA");
    EXPECT_EQ(read("a.jpg"), "AAAA");
  }
  EXPECT_TRUE(asked.empty());
  // Into the file's own folder there is nothing to copy or move.
  destination = Q(dir.path().string());
  EXPECT_FALSE(CopyCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_FALSE(MoveCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_EQ(read("a.jpg"), "AAAA");
  EXPECT_TRUE(asked.empty());

  // Move into a folder that already holds the name: refused, told, both kept.
  write("sub/b.jpg", "old");
  destination = Q(dir.file("sub"));
  const int before = refreshes;
  EXPECT_FALSE(MoveCurrentFile(Q(dir.file("b.jpg")), ui));
  EXPECT_EQ(read("b.jpg"), "BB");
  EXPECT_EQ(read("sub/b.jpg"), "old");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].type, TMsgDlgType::mtError);
  EXPECT_NE(asked[0].text.find("sub/b.jpg"), std::string::npos) << asked[0].text;
  EXPECT_EQ(refreshes, before);

  // A folder the copy cannot write into is told too, and nothing is left there.
  fs::create_directory(dir.path() / "locked");
  fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const bool root = ::geteuid() == 0;
  asked.clear();
  destination = Q(dir.file("locked"));
  const bool copied = CopyCurrentFile(Q(dir.file("a.jpg")), ui);
  fs::permissions(dir.path() / "locked", fs::perms::owner_all);
  if (!root) {
    EXPECT_FALSE(copied);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].type, TMsgDlgType::mtError);
    EXPECT_TRUE(fs::is_empty(dir.path() / "locked"));
  }

  // A move into a folder that works.
  fs::remove(dir.file("sub/a.jpg"));
  destination = Q(dir.file("sub"));
  EXPECT_TRUE(MoveCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_EQ(read("sub/a.jpg"), "AAAA");
}

TEST_F(FileCommands, RenameWorksInTheFilesOwnFolderWhateverFolderIsCurrent) {
  const fs::path cwd = fs::current_path();
  TempDir elsewhere;
  fs::current_path(elsewhere.path());
  newNameTyped = "renamed.jpg";
  const bool renamed = RenameCurrentFile(Q(dir.file("a.jpg")), ui);
  fs::current_path(cwd);
  EXPECT_TRUE(renamed);
  EXPECT_EQ(froms, std::vector<QString>{"a.jpg"});  // the bare name
  EXPECT_EQ(read("renamed.jpg"), "AAAA");
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_EQ(refreshes, 1);
}

TEST_F(FileCommands, RenameRefusalsLeaveTheFilesAlone) {
  fs::create_directory(dir.path() / "sub");
  struct Row {
    const char* typed;
    bool ok;
    std::string told;  // the error box, empty for none
  };
  const Row rows[] = {
      {"b.jpg", true, "Cannot rename a.jpg: " + dir.file("b.jpg") + " already exists."},
      {"sub", true, "Cannot rename a.jpg: " + dir.file("sub") + " already exists."},
      {"no/such/x.jpg", true, ""},  // the system's reason, checked below
      {"", true, ""},               // an empty name does nothing
      {"new.jpg", false, ""},       // Cancel
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    asked.clear();
    newNameTyped = QString::fromUtf8(row.typed);
    renameOK = row.ok;
    EXPECT_FALSE(RenameCurrentFile(Q(dir.file("a.jpg")), ui));
    EXPECT_EQ(read("a.jpg"), "AAAA");
    EXPECT_EQ(read("b.jpg"), "BB");
    if (!row.told.empty()) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].text, row.told);
      EXPECT_EQ(asked[0].type, TMsgDlgType::mtError);
    } else if (std::string(row.typed) == "no/such/x.jpg") {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_NE(asked[0].text.find("No such file or directory"), std::string::npos) << asked[0].text;
    } else {
      EXPECT_TRUE(asked.empty());
    }
  }
  EXPECT_EQ(refreshes, 0);
  // A typed path moves the file.
  asked.clear();
  newNameTyped = "sub/a2.jpg";
  renameOK = true;
  EXPECT_TRUE(RenameCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_EQ(read("sub/a2.jpg"), "AAAA");
  EXPECT_TRUE(asked.empty());
}

TEST_F(FileCommands, DeleteAsksNamingTheFileAfterTheQuestionSoundAndRefreshesEvenWhenItFails) {
  answer = mrNo;
  EXPECT_FALSE(DeleteCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_TRUE(fs::exists(dir.file("a.jpg")));
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Do you wish to permanently delete a.jpg?");
  EXPECT_EQ(asked[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(asked[0].buttons, mbYesNo | mbDefaultNo);
  EXPECT_EQ(events, (std::vector<std::string>{"sound:SystemQuestion", "box"}));

  answer = mrYes;
  EXPECT_TRUE(DeleteCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_EQ(refreshes, 1);

  // Gone already: the removal fails, silently, and the list is read again all the same.
  EXPECT_FALSE(DeleteCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(asked.size(), 3u);
}

TEST_F(FileCommands, ExecuteReportsWhatCouldNotBeOpened) {
  QString opened;
  bool works = false;
  ui.open = [&](const QString& path) {
    opened = path;
    return works;
  };
  ExecuteFile(Q(dir.file("a.jpg")), ui);
  EXPECT_EQ(opened, Q(dir.file("a.jpg")));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Could not execute " + dir.file("a.jpg"));
  EXPECT_EQ(asked[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(asked[0].buttons, mbOK);
  works = true;
  ExecuteFile(Q(dir.file("b.jpg")), ui);
  EXPECT_EQ(opened, Q(dir.file("b.jpg")));
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(FileCommands, PropertiesHandsOverTheFullPath) {
  std::vector<QString> shown;
  ui.showProperties = [&](const QString& path) { shown.push_back(path); };
  ShowProperties(Q(dir.file("b.jpg")), ui);
  EXPECT_EQ(shown, std::vector<QString>{Q(dir.file("b.jpg"))});
  EXPECT_TRUE(asked.empty());
}

TEST_F(FileCommands, NoCurrentFileNoCommand) {
  ui.open = [](const QString&) { return false; };
  ExecuteFile(QString(), ui);
  EXPECT_FALSE(CopyCurrentFile(QString(), ui));
  EXPECT_FALSE(MoveCurrentFile(QString(), ui));
  EXPECT_FALSE(RenameCurrentFile(QString(), ui));
  EXPECT_FALSE(DeleteCurrentFile(QString(), ui));
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(captions.empty());
  EXPECT_EQ(refreshes, 0);
}

TEST_F(FileCommands, TheRealDialogsCarryTheCaptionAndTheTypedText) {
  // No dialog hooks: the commands show TMovedlg and TRenamedlg themselves.
  ui.askDestination = nullptr;
  ui.askNewName = nullptr;
  QString caption, shownPath;
  TMovedlg* move = Movedlg();
  QTimer::singleShot(0, move, [&] {
    caption = move->windowTitle();
    shownPath = move->Edit1->text();
    move->Edit1->setText(Q(dir.file("c.jpg")));
    move->OKBtn->click();
  });
  EXPECT_TRUE(MoveCurrentFile(Q(dir.file("a.jpg")), ui));
  EXPECT_EQ(caption, "Move to...");
  EXPECT_EQ(shownPath, Q(dir.file("a.jpg")));
  EXPECT_EQ(read("c.jpg"), "AAAA");

  TRenamedlg* rename = Renamedlg();
  QTimer::singleShot(0, rename, [&] {
    rename->Edit1->setText("d.jpg");
    rename->OKBtn->click();
  });
  EXPECT_TRUE(RenameCurrentFile(Q(dir.file("c.jpg")), ui));
  EXPECT_EQ(read("d.jpg"), "AAAA");
  // A later Cancel leaves the file as it is, though OK gave a name last time.
  QTimer::singleShot(0, rename, [&] {
    rename->Edit1->setText("e.jpg");
    rename->CancelBtn->click();
  });
  EXPECT_FALSE(RenameCurrentFile(Q(dir.file("d.jpg")), ui));
  EXPECT_TRUE(fs::exists(dir.file("d.jpg")));
  EXPECT_FALSE(fs::exists(dir.file("e.jpg")));
  EXPECT_EQ(refreshes, 2);
}

TEST(RefreshFileList, SelectsTheFirstFileOrClearsWhenNoneIsLeft) {
  TempDir dir;
  for (const char* name : {"m.gif", "B.jpg", "notes.txt"}) test::WriteFileBytes(dir.file(name), TBytes{1});
  TFileListBox list;
  list.SetMask(QString::fromStdString(BrowserFileMask()));
  list.SetDirectory(Q(dir.path().string()));
  int changes = 0, clears = 0, disables = 0;
  QObject::connect(&list, &TFileListBox::changed, [&] { ++changes; });
  auto clear = [&] { ++clears; };
  auto disable = [&] { ++disables; };

  test::WriteFileBytes(dir.file("a.bmp"), TBytes{1});  // made after the list was read
  RefreshFileList(list, clear, disable);
  EXPECT_EQ(list.FileName(), Q(dir.file("a.bmp")));
  EXPECT_EQ(changes, 1);

  fs::remove(dir.file("a.bmp"));
  fs::remove(dir.file("B.jpg"));
  RefreshFileList(list, clear, disable);
  EXPECT_EQ(list.FileName(), Q(dir.file("m.gif")));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(clears, 0);

  fs::remove(dir.file("m.gif"));
  RefreshFileList(list, clear, disable);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FileName(), QString());
  EXPECT_EQ(changes, 2);  // nothing selected, nothing loaded
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(disables, 1);
}

}  // namespace
}  // namespace lumeno
