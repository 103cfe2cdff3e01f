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
  test::ScopedXdgHome home;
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
