// Associations against a private XDG home: the classes store as the program
// writes it, mimeapps.list before and after, the desktop entry, the notification.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "platform/fileio.h"
#include "platform/registry.h"
#include "recording_desktop.h"
#include "shell/fileassociate.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::string value(const std::string& key, const std::string& name = "") {
  TRegistry r(TRootKey::ClassesRoot);
  if (!r.OpenKey(key, false)) return "<no key>";
  if (!r.ValueExists(name)) return "<no value>";
  return r.ReadString(name);
}

void write(const std::string& key, const std::string& v, const std::string& name = "") {
  TRegistry r(TRootKey::ClassesRoot);
  r.OpenKey(key, true);
  r.WriteString(name, v);
}

const TAssociationFormat& format(const char* key) { return *FindAssociationFormat(key); }

class AssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop.programs = {"update-desktop-database"};
    SetUpProgramAssociate(associate);
    command = QCoreApplication::applicationFilePath().toStdString() + " \"%1\"";
  }
  std::string mimeApps() const {
    const std::string path = MimeAppsListPath();
    if (!QFile::exists(QString::fromStdString(path))) return "<missing>";
    const TBytes b = ReadWholeFile(path);
    return std::string(b.begin(), b.end());
  }
  void setMimeApps(const std::string& text) {
    test::WriteFileBytes(MimeAppsListPath(), TBytes(text.begin(), text.end()));
  }
  // Installs a desktop entry of that id where the desktop looks for them.
  void install(const std::string& id) {
    writeText(home.path() / "data/applications" / id, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=true\n");
  }
  void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    test::WriteFileBytes(path.string(), TBytes(text.begin(), text.end()));
  }
  std::string readText(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return "<missing>";
    const TBytes b = ReadWholeFile(path.string());
    return std::string(b.begin(), b.end());
  }
  test::ScopedXdgHome home;
  // The machine's own lists and entries stay out of the tests.
  test::TempDir system;
  test::ScopedEnv configDirs{"XDG_CONFIG_DIRS", (system.path() / "etc").c_str()};
  test::ScopedEnv dataDirs{"XDG_DATA_DIRS", (system.path() / "share").c_str()};
  test::ScopedEnv currentDesktop{"XDG_CURRENT_DESKTOP", nullptr};
  test::TRecordingDesktop desktop;
  TFileAssociate associate;
  std::string command;
};

TEST_F(AssociationsTest, TheProgramsOwnSetUp) {
  EXPECT_EQ(associate.KeyName, "Lumeno");
  EXPECT_EQ(associate.ShellCmd, "Open");
  EXPECT_EQ(associate.Shell, command);
  EXPECT_EQ(associate.Icon, 0);
  EXPECT_TRUE(associate.TypeName.empty());
  EXPECT_EQ(format("jpg").extensions, (std::vector<const char*>{".JPG", ".JPEG", ".JFIF"}));
  EXPECT_EQ(FindAssociationFormat("ico"), nullptr);
}

TEST_F(AssociationsTest, TickingMakesTheEntriesFromNothingAndClearingRemovesThem) {
  const std::string before =
      "# my choices\r\n"
      "[Added Associations]\r\n"
      "text/plain=gedit.desktop;\r\n"
      "\r\n"
      "[Default Applications]\r\n"
      "text/plain=gedit.desktop\r\n"
      "\r\n"
      "[Removed Associations]\r\n"
      "image/png=gimp.desktop;\r\n";
  setMimeApps(before);

  ApplyAssociationToggle(associate, format("pcx"), true);
  EXPECT_EQ(value("Lumeno"), "");
  // The class key is written before the format's icon is chosen.
  EXPECT_EQ(value("Lumeno\\DefaultIcon"), associate.IconPath + ",0");
  EXPECT_EQ(value("Lumeno\\Shell\\Open\\Command"), command);
  EXPECT_EQ(value(".pcx"), "PCXfile");
  EXPECT_EQ(value("PCXfile"), "PCX Image");
  EXPECT_EQ(value("PCXfile\\DefaultIcon"), associate.IconPath + ",4");
  EXPECT_EQ(value("PCXfile\\Shell\\Open\\Command"), command);
  EXPECT_EQ(value("PCXfile\\DefaultIcon", "OldAssociation"), "<no value>");

  EXPECT_EQ(mimeApps(),
            "# my choices\r\n"
            "[Added Associations]\r\n"
            "text/plain=gedit.desktop;\r\n"
            "\r\n"
            "[Default Applications]\r\n"
            "text/plain=gedit.desktop\r\n"
            "image/vnd.zbrush.pcx=lumeno.desktop\r\n"
            "image/x-pcx=lumeno.desktop\r\n"
            "\r\n"
            "[Removed Associations]\r\n"
            "image/png=gimp.desktop;\r\n");
  const QString entry = QString::fromStdString(home.path().string()) + "/data/applications/lumeno.desktop";
  EXPECT_TRUE(QFile::exists(entry));
  ASSERT_FALSE(desktop.runs.isEmpty());
  EXPECT_EQ(desktop.runs.last(), "update-desktop-database " + QFileInfo(entry).absolutePath());

  ApplyAssociationToggle(associate, format("pcx"), false);
  EXPECT_EQ(value(".pcx"), "<no key>");
  EXPECT_EQ(value("PCXfile"), "<no key>");
  EXPECT_EQ(mimeApps(), before) << "every other line kept byte for byte";
  EXPECT_EQ(value("Lumeno\\OldAssociation", "image/x-pcx"), "<no value>");
}

TEST_F(AssociationsTest, ClearingGivesBackWhatTheProgramReplaced) {
  write(".jpg", "jpegfile");
  write("jpegfile", "JPEG picture");
  write("jpegfile\\DefaultIcon", "/usr/bin/other,2");
  write("jpegfile\\Shell\\Open\\Command", "/usr/bin/other %1");
  setMimeApps("[Default Applications]\nimage/jpeg=other.desktop;viewer.desktop;\nimage/png=other.desktop\n");

  ApplyAssociationToggle(associate, format("jpg"), true);
  EXPECT_EQ(value("jpegfile"), "JPEG picture") << "a type name is written only where there was none";
  EXPECT_EQ(value("jpegfile\\DefaultIcon"), associate.IconPath + ",3");
  EXPECT_EQ(value("jpegfile\\DefaultIcon", "OldAssociation"), "/usr/bin/other,2");
  EXPECT_EQ(value("jpegfile\\Shell\\Open\\Command"), command);
  EXPECT_EQ(value("jpegfile\\Shell\\Open\\Command", "OldAssociation"), "/usr/bin/other %1");
  EXPECT_EQ(value(".jfif"), "JFIFfile");
  EXPECT_EQ(value("JFIFfile"), "JPEG Image");
  EXPECT_EQ(mimeApps(),
            "[Default Applications]\nimage/jpeg=lumeno.desktop\nimage/png=other.desktop\n"
            "image/pjpeg=lumeno.desktop\n");
  EXPECT_EQ(value("Lumeno\\OldAssociation", "image/jpeg"), "other.desktop;viewer.desktop;");

  ApplyAssociationToggle(associate, format("jpg"), false);
  EXPECT_EQ(value("jpegfile\\DefaultIcon"), "/usr/bin/other,2");
  EXPECT_EQ(value("jpegfile\\DefaultIcon", "OldAssociation"), "<no value>");
  EXPECT_EQ(value("jpegfile\\Shell\\Open\\Command"), "/usr/bin/other %1");
  EXPECT_EQ(value("jpegfile\\Shell\\Open\\Command", "OldAssociation"), "<no value>");
  EXPECT_EQ(value(".jpg"), "jpegfile");
  // ".JPEG" named the same class (the store ignores case): the class is the
  // other program's again and stays, and so does the key that points at it.
  EXPECT_EQ(value("jpegfile"), "JPEG picture");
  EXPECT_EQ(value(".jpeg"), "JPEGfile");
  EXPECT_EQ(mimeApps(), "[Default Applications]\nimage/jpeg=other.desktop;viewer.desktop;\nimage/png=other.desktop\n");
}

TEST_F(AssociationsTest, ADefaultTheUserChoseSinceIsLeftAlone) {
  ApplyAssociationToggle(associate, format("gif"), true);
  EXPECT_EQ(mimeApps(), "[Default Applications]\nimage/gif=lumeno.desktop\n");
  setMimeApps("[Default Applications]\nimage/gif=mine.desktop\n");
  ApplyAssociationToggle(associate, format("gif"), false);
  EXPECT_EQ(mimeApps(), "[Default Applications]\nimage/gif=mine.desktop\n");
}

TEST_F(AssociationsTest, TheStartCheckTakesBackWhatAnotherProgramTook) {
  ApplyAssociationToggle(associate, format("jpg"), true);
  desktop.runs.clear();

  // Nothing changed: the check writes nothing.
  TFileAssociate atStart;
  SetUpProgramAssociate(atStart);
  CheckAssociation(atStart, format("jpg"));
  EXPECT_TRUE(desktop.runs.isEmpty());

  // Another program takes over ".jpg".
  write("JPGfile\\DefaultIcon", "/opt/thief,0");
  write("JPGfile\\shell\\open\\command", "/opt/thief \"%1\"");
  setMimeApps("[Default Applications]\nimage/jpeg=thief.desktop\nimage/pjpeg=lumeno.desktop\n");
  CheckAssociation(atStart, format("jpg"));
  EXPECT_EQ(value("JPGfile\\Shell\\Open\\Command"), command);
  EXPECT_EQ(value("JPGfile\\Shell\\Open\\Command", "OldAssociation"), "/opt/thief \"%1\"");
  EXPECT_EQ(value("JPGfile\\DefaultIcon"), atStart.IconPath + ",3");
  EXPECT_EQ(value("JPGfile\\DefaultIcon", "OldAssociation"), "/opt/thief,0");
  for (const char* key : {"JPEGfile\\Shell\\Open\\Command", "JFIFfile\\Shell\\Open\\Command"})
    EXPECT_EQ(value(key), command) << key;
  EXPECT_EQ(mimeApps(), "[Default Applications]\nimage/jpeg=lumeno.desktop\nimage/pjpeg=lumeno.desktop\n");
  EXPECT_EQ(value("Lumeno\\OldAssociation", "image/jpeg"), "thief.desktop");
  EXPECT_FALSE(desktop.runs.isEmpty());
}

TEST_F(AssociationsTest, TheDefaultIsResolvedAsTheDesktopDoes) {
  const std::filesystem::path sys1 = system.path() / "sys1", sys2 = system.path() / "sys2",
                              config = home.path() / "config";
  test::ScopedEnv dirs("XDG_CONFIG_DIRS", (sys1.string() + ":relative/ignored:" + sys2.string()).c_str());
  test::ScopedEnv desktops("XDG_CURRENT_DESKTOP", "Foo:Bar");
  for (const char* id : {"a.desktop", "b.desktop", "c.desktop", "d.desktop"}) install(id);
  const auto gif = [](const char* ids) { return std::string("[Default Applications]\nimage/gif=") + ids + "\n"; };
  struct Case {
    const char* what;
    std::vector<std::pair<std::filesystem::path, std::string>> lists;
    std::string expected;
  };
  const Case cases[] = {
      {"no list", {}, ""},
      {"the last system folder", {{sys2 / "mimeapps.list", gif("a.desktop")}}, "a.desktop"},
      {"an earlier system folder first",
       {{sys2 / "mimeapps.list", gif("a.desktop")}, {sys1 / "mimeapps.list", gif("b.desktop")}}, "b.desktop"},
      {"a desktop's own list before its folder's common one",
       {{sys1 / "mimeapps.list", gif("b.desktop")}, {sys1 / "bar-mimeapps.list", gif("c.desktop")}}, "c.desktop"},
      {"the desktops in their order",
       {{sys1 / "bar-mimeapps.list", gif("c.desktop")}, {sys1 / "foo-mimeapps.list", gif("d.desktop")}},
       "d.desktop"},
      {"the config home before the system",
       {{sys1 / "foo-mimeapps.list", gif("d.desktop")}, {config / "mimeapps.list", gif("b.desktop")}}, "b.desktop"},
      {"the config home's desktop list first",
       {{config / "mimeapps.list", gif("b.desktop")}, {config / "foo-mimeapps.list", gif("a.desktop;b.desktop")}},
       "a.desktop"},
      {"a first entry not installed passes on to the next list",
       {{config / "mimeapps.list", gif("gone.desktop;a.desktop")}, {sys1 / "mimeapps.list", gif("b.desktop")}},
       "b.desktop"},
      {"another group or type does not count",
       {{config / "mimeapps.list", "[Added Associations]\nimage/gif=a.desktop\n[Default Applications]\nimage/png=a.desktop\n"},
        {sys2 / "mimeapps.list", gif("c.desktop")}},
       "c.desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& folder : {sys1, sys2, config})
      for (const char* name : {"mimeapps.list", "foo-mimeapps.list", "bar-mimeapps.list"})
        std::filesystem::remove(folder / name);
    for (const auto& [path, text] : c.lists) writeText(path, text);
    EXPECT_EQ(DefaultApplicationOf("image/gif"), c.expected);
  }
}

TEST_F(AssociationsTest, TheStartCheckTakesBackADefaultTheDesktopGaveAnotherProgram) {
  ApplyAssociationToggle(associate, format("jpg"), true);
  install("otherviewer.desktop");
  TFileAssociate atStart;
  SetUpProgramAssociate(atStart);
  const std::string ours = "[Default Applications]\nimage/jpeg=lumeno.desktop\nimage/pjpeg=lumeno.desktop\n";
  ASSERT_EQ(mimeApps(), ours);

  // A system-wide default is outranked by the user's own list: nothing to do.
  writeText(system.path() / "etc/mimeapps.list", "[Default Applications]\nimage/jpeg=otherviewer.desktop\n");
  desktop.runs.clear();
  CheckAssociation(atStart, format("jpg"));
  EXPECT_TRUE(desktop.runs.isEmpty());

  // The user's list names another viewer (as "xdg-mime default" writes it);
  // the classes store still holds the program's command.
  setMimeApps("[Default Applications]\nimage/jpeg=otherviewer.desktop\nimage/pjpeg=lumeno.desktop\n");
  CheckAssociation(atStart, format("jpg"));
  EXPECT_EQ(mimeApps(), ours);
  EXPECT_EQ(DefaultApplicationOf("image/jpeg"), "lumeno.desktop");
  EXPECT_EQ(value("Lumeno\\OldAssociation", "image/jpeg"), "otherviewer.desktop");
  EXPECT_FALSE(desktop.runs.isEmpty());

  // The current desktop's own list outranks the common one: it is written too,
  // and given back when the association is undone.
  test::ScopedEnv desktops("XDG_CURRENT_DESKTOP", "Foo");
  const std::filesystem::path fooList = home.path() / "config/foo-mimeapps.list";
  writeText(fooList, "[Default Applications]\nimage/jpeg=otherviewer.desktop\n");
  EXPECT_EQ(DefaultApplicationOf("image/jpeg"), "otherviewer.desktop");
  CheckAssociation(atStart, format("jpg"));
  EXPECT_EQ(readText(fooList), "[Default Applications]\nimage/jpeg=lumeno.desktop\n");
  EXPECT_EQ(DefaultApplicationOf("image/jpeg"), "lumeno.desktop");
  EXPECT_EQ(mimeApps(), ours);
  ApplyAssociationToggle(associate, format("jpg"), false);
  EXPECT_EQ(readText(fooList), "[Default Applications]\nimage/jpeg=otherviewer.desktop\n");
  EXPECT_EQ(mimeApps(), "[Default Applications]\nimage/jpeg=otherviewer.desktop\n");
  EXPECT_EQ(DefaultApplicationOf("image/jpeg"), "otherviewer.desktop");
}

TEST_F(AssociationsTest, NoMimeAppsFileYetGetsOneWithTheGroup) {
  EXPECT_EQ(mimeApps(), "<missing>");
  ApplyAssociationToggle(associate, format("tif"), true);
  EXPECT_EQ(mimeApps(), "[Default Applications]\nimage/tiff=lumeno.desktop\n");
  ApplyAssociationToggle(associate, format("tif"), false);
  EXPECT_EQ(mimeApps(), "[Default Applications]\n");
}

TEST_F(AssociationsTest, AStoreThatCannotBeWrittenIsNotReportedAndStopsNothing) {
  // The store's folder is a file.
  std::filesystem::remove_all(home.path() / "config/lumeno");
  test::WriteFileBytes((home.path() / "config/lumeno").string(), TBytes{1});
  EXPECT_NO_THROW(ApplyAssociationToggle(associate, format("bmp"), true));
  EXPECT_NO_THROW(ApplyAssociationToggle(associate, format("bmp"), false));
  EXPECT_NO_THROW(CheckAssociation(associate, format("bmp")));
  EXPECT_FALSE(desktop.runs.isEmpty()) << "the desktop is told regardless";
}

}  // namespace
}  // namespace lumeno
