// The two first-start shortcuts as desktop entries, checked by the desktop's
// own validator where it is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

#include "platform/fileio.h"
#include "shell/shortcutlink.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::string readText(const std::string& path) {
  const TBytes b = ReadWholeFile(path);
  return std::string(b.begin(), b.end());
}

// desktop-file-validate's verdict: "" when valid, else its complaint;
// nothing when the validator is not installed.
std::optional<std::string> validate(const std::string& file) {
  const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
  if (validator.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(validator, {QString::fromStdString(file)});
  p.waitForFinished();
  if (p.exitCode() == 0) return std::string();
  return (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
}

// A private home: HOME and the XDG folders point into a temporary folder.
class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
  }
  void TearDown() override { setenv("HOME", oldHome_.c_str(), 1); }
  test::ScopedXdgHome home;
  std::string oldHome_;
};

TEST(DesktopExec, QuotesWhatTheEntrySyntaxReserves) {
  struct Case {
    const char* program;
    const char* exec;
  };
  const Case cases[] = {
      {"/usr/bin/lumeno", "/usr/bin/lumeno %f"},
      {"/opt/My Apps/lumeno", "\"/opt/My Apps/lumeno\" %f"},
      {"/opt/a\"b$c`d/lumeno", "\"/opt/a\\\\\"b\\\\$c\\\\`d/lumeno\" %f"},
      {"/opt/back\\slash/lumeno", "\"/opt/back\\\\\\\\slash/lumeno\" %f"},
      {"/opt/100%/lumeno", "/opt/100%%/lumeno %f"},
      {"/opt/x;rm -rf ~/lumeno", "\"/opt/x;rm -rf ~/lumeno\" %f"},
  };
  test::ScopedXdgHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(DesktopExecLine(c.program, ""), c.exec);
    TShortcutLink link = ProgramShortcut(home.path().string() + "/entry.desktop");
    link.Target = c.program;
    link.IconLocation = c.program;
    link.Save();
    if (const auto verdict = validate(link.ShortcutFile)) {
      EXPECT_EQ(*verdict, "");
    }
  }
  EXPECT_THROW(DesktopExecLine("/opt/line\nbreak", ""), EShortcutError);
}

TEST_F(ShortcutsTest, FirstStartWritesTheMenuAndDesktopEntries) {
  const std::string desktopFolder = home.path().string() + "/Schreibtisch";
  std::filesystem::create_directories(desktopFolder);
  const std::string dirs = "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  test::WriteFileBytes(home.path().string() + "/config/user-dirs.dirs", TBytes(dirs.begin(), dirs.end()));
  if (!QStandardPaths::findExecutable("xdg-user-dir").isEmpty()) {
    EXPECT_EQ(TShortcutLink::DesktopFolder(), desktopFolder);
  }

  CreateFirstStartShortcuts();
  const std::string menu = home.path().string() + "/data/applications/lumeno.desktop";
  const std::string onDesktop = TShortcutLink::DesktopFolder() + "/Lumeno.desktop";
  for (const std::string& file : {menu, onDesktop}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string text = readText(file);
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    EXPECT_NE(text.find("\nExec=" + program + " %f\n"), std::string::npos) << text;
    // The icon is the shipped one, installed where it outlives the folder the program ran from.
    const std::string icon = home.path().string() + "/data/icons/hicolor/256x256/apps/lumeno.png";
    EXPECT_NE(text.find("\nIcon=" + icon + "\n"), std::string::npos) << text;
    ASSERT_TRUE(std::filesystem::exists(ProgramIconFile(0))) << "the shipped icons are beside the test";
    EXPECT_EQ(readText(icon), readText(ProgramIconFile(0)));
    EXPECT_NE(text.find("\nMimeType=image/bmp;"), std::string::npos);
    // The current folder stays the one the user starts from.
    EXPECT_EQ(text.find("\nPath="), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "desktops start only entries that may be run";
    if (const auto verdict = validate(file)) {
      EXPECT_EQ(*verdict, "");
    }
  }
  EXPECT_NE(ProgramIconFile(0).find("icons/lumeno.png"), std::string::npos);
  EXPECT_NE(ProgramIconFile(3).find("icons/lumeno-jpg.png"), std::string::npos);
}

TEST_F(ShortcutsTest, TheEntryNeverNamesAMissingIcon) {
  // The installed icon is given back when it was removed.
  const std::string icon = home.path().string() + "/data/icons/hicolor/256x256/apps/lumeno.png";
  ASSERT_TRUE(InstallProgramEntry());
  ASSERT_TRUE(std::filesystem::exists(icon));
  std::filesystem::remove(icon);
  ASSERT_TRUE(InstallProgramEntry());
  EXPECT_TRUE(std::filesystem::exists(icon));

  // Nothing shipped to install: a theme's generic picture, not a missing file.
  std::filesystem::remove(icon);
  TShortcutLink link = ProgramShortcut(home.path().string() + "/data/applications/other.desktop");
  link.IconNumber = 99;  // out of range means the program's icon
  const std::string shipped = ProgramIconFile(0);
  const std::string aside = shipped + ".aside";
  std::filesystem::rename(shipped, aside);
  const std::string text = link.EntryText();
  std::filesystem::rename(aside, shipped);
  EXPECT_NE(text.find("\nIcon=image-x-generic\n"), std::string::npos) << text;
}

TEST_F(ShortcutsTest, NoDesktopFolderMeansNoDesktopEntry) {
  const std::string dirs = "XDG_DESKTOP_DIR=\"$HOME/NoSuchFolder\"\n";
  test::WriteFileBytes(home.path().string() + "/config/user-dirs.dirs", TBytes(dirs.begin(), dirs.end()));
  CreateFirstStartShortcuts();
  EXPECT_TRUE(std::filesystem::exists(home.path().string() + "/data/applications/lumeno.desktop"));
  EXPECT_FALSE(std::filesystem::exists(home.path().string() + "/NoSuchFolder"));
  EXPECT_FALSE(std::filesystem::exists(home.path().string() + "/Desktop/Lumeno.desktop"));
}

TEST_F(ShortcutsTest, AnEntryThatCannotBeWrittenRaisesTheProgramsError) {
  // The data folder is a file: no applications folder can be made in it.
  std::filesystem::remove_all(home.path() / "data");
  test::WriteFileBytes((home.path() / "data").string(), TBytes{1});
  try {
    CreateFirstStartShortcuts();
    FAIL() << "no error raised";
  } catch (const EShortcutError& e) {
    EXPECT_STREQ(e.what(), "Unable to create .lnk file");
  }
}

}  // namespace
}  // namespace lumeno
