// Set as wallpaper: the bitmap copy and its name, the store's values, and the
// desktop setters, run as stub programs on PATH that record their arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QUrl>
#include <cstdlib>

#include "controls/messages.h"
#include "fake_context.h"
#include "platform/registry.h"
#include "recording_desktop.h"
#include "shell/wallpaper.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::string desktopValue(const char* name) {
  TRegistry r(TRootKey::CurrentUser);
  if (!r.OpenKey(kDesktopKey, false)) return "<no key>";
  if (!r.ValueExists(name)) return "<no value>";
  return r.ReadString(name);
}

QString readText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return QString::fromUtf8(f.readAll());
}

TEST(WallpaperRules, TheCopyNameAccumulatesItsDigits) {
  std::set<std::string> taken;
  auto exists = [&](const std::string& n) { return taken.count(n) != 0; };
  EXPECT_EQ(WallpaperCopyName("/p/photo", exists), "/p/photo.bmp");
  taken = {"/p/photo.bmp"};
  EXPECT_EQ(WallpaperCopyName("/p/photo", exists), "/p/photo1.bmp");
  taken = {"/p/photo.bmp", "/p/photo1.bmp", "/p/photo12.bmp"};
  EXPECT_EQ(WallpaperCopyName("/p/photo", exists), "/p/photo123.bmp");
  for (const char* e : {".gif", ".TIF", ".tiff", ".JPG", ".jpeg", ".jfif", ".pcx", ".wmf", ".EMF"})
    EXPECT_TRUE(NeedsBitmapCopy(e)) << e;
  for (const char* e : {".bmp", ".BMP", ".ico", ""}) EXPECT_FALSE(NeedsBitmapCopy(e)) << e;
}

// Stub setters first on PATH; each writes its arguments, one per line, to
// <name>.log in the stub folder. xfconf-query lists one property when asked.
class WallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const char* tool : {"gsettings", "xfconf-query", "feh"}) addStub(tool);
    setenv("PATH", (stubs.path().string() + ":" + oldPath_).c_str(), 1);
    desktop.passThrough = true;
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType, int) {
      messages << QString::fromStdString(text);
      return mrOk;
    });
    photo = files.file("photo.JPG");
    test::WriteFileBytes(photo, TBytes{1});
    browser.currentFile = QString::fromStdString(photo);
    browser.jpeg.Picture().Bitmap().SetSize(3, 2);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    SetMessageDlgHook({});
  }
  void addStub(const std::string& name) {
    const std::string script = stubs.file(name);
    std::string text = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + log(name) + "\"\necho --- >> \"" + log(name) + "\"\n";
    if (name == "xfconf-query")
      text += "[ \"$3\" = -l ] && echo /backdrop/screen0/monitorVirtual1/workspace0/last-image\n";
    test::WriteFileBytes(script, TBytes(text.begin(), text.end()));
    ::chmod(script.c_str(), 0755);
  }
  std::string log(const std::string& name) const { return stubs.file(name + ".log"); }
  void removeStub(const std::string& name) { std::filesystem::remove(stubs.file(name)); }

  test::ScopedXdgHome home;
  test::TempDir stubs, files;
  test::TRecordingDesktop desktop;
  test::TFakeBrowserContext browser;
  std::string photo;
  QStringList messages;
  std::string oldPath_;
};

TEST_F(WallpaperTest, AJpegGetsABitmapCopyAndTheStoreNamesTheImageItself) {
  desktop.environment["XDG_CURRENT_DESKTOP"] = "ubuntu:GNOME";
  SetAsWallpaper(browser);
  const std::string copy = files.file("photo.bmp");
  ASSERT_TRUE(std::filesystem::exists(copy));
  TBitmap written;
  written.LoadFromFile(copy);
  EXPECT_EQ(written.Width(), 3);
  EXPECT_EQ(desktopValue("TileWallpaper"), "0");
  EXPECT_EQ(desktopValue("Wallpaper"), photo);
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(copy)).toString(QUrl::FullyEncoded);
  EXPECT_EQ(readText(log("gsettings")), "set\norg.gnome.desktop.background\npicture-uri\n" + uri +
                                            "\n---\nset\norg.gnome.desktop.background\npicture-uri-dark\n" + uri +
                                            "\n---\n");
  EXPECT_TRUE(messages.isEmpty());

  // Again: photo.bmp is taken now, so the copy is photo1.bmp.
  QFile::remove(QString::fromStdString(log("gsettings")));
  SetAsWallpaper(browser);
  EXPECT_TRUE(std::filesystem::exists(files.file("photo1.bmp")));
  EXPECT_TRUE(readText(log("gsettings")).contains("photo1.bmp"));
}

TEST_F(WallpaperTest, ABitmapIsHandedOverAsItIsAndAnIconDoesNothing) {
  desktop.environment["XDG_CURRENT_DESKTOP"] = "MATE";
  const std::string bmp = files.file("Shot.BMP");
  test::WriteFileBytes(bmp, TBytes{1});
  browser.currentFile = QString::fromStdString(bmp);
  SetAsWallpaper(browser);
  EXPECT_EQ(readText(log("gsettings")), QString::fromStdString("set\norg.mate.background\npicture-filename\n" + bmp + "\n---\n"));
  EXPECT_FALSE(std::filesystem::exists(files.file("Shot.bmp")));
  EXPECT_EQ(desktopValue("Wallpaper"), bmp);

  QFile::remove(QString::fromStdString(log("gsettings")));
  browser.currentFile = QString::fromStdString(files.file("app.ico"));
  SetAsWallpaper(browser);
  EXPECT_EQ(readText(log("gsettings")), "<missing>");
  EXPECT_EQ(desktopValue("Wallpaper"), bmp);
}

TEST_F(WallpaperTest, EachDesktopGetsItsOwnSetter) {
  const std::string copy = files.file("photo.bmp");
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(copy)).toString(QUrl::FullyEncoded);
  struct Case {
    const char* desktop;
    const char* tool;
    QString log;
  };
  const Case cases[] = {
      {"X-Cinnamon", "gsettings", "set\norg.cinnamon.desktop.background\npicture-uri\n" + uri + "\n---\n"},
      {"XFCE", "xfconf-query",
       QString::fromStdString("-c\nxfce4-desktop\n-l\n---\n-c\nxfce4-desktop\n-p\n"
                              "/backdrop/screen0/monitorVirtual1/workspace0/last-image\n-s\n" +
                              copy + "\n---\n")},
      {"", "feh", QString::fromStdString("--bg-scale\n" + copy + "\n---\n")},
      {"Budgie:GNOME", "gsettings", "set\norg.gnome.desktop.background\npicture-uri\n" + uri + "\n---\nset\n"
                                    "org.gnome.desktop.background\npicture-uri-dark\n" + uri + "\n---\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    desktop.environment["XDG_CURRENT_DESKTOP"] = c.desktop;
    for (const char* tool : {"gsettings", "xfconf-query", "feh"}) QFile::remove(QString::fromStdString(log(tool)));
    std::filesystem::remove(copy);
    SetAsWallpaper(browser);
    EXPECT_EQ(readText(log(c.tool)), c.log);
    for (const char* tool : {"gsettings", "xfconf-query", "feh"}) {
      if (std::string(tool) != c.tool) {
        EXPECT_EQ(readText(log(tool)), "<missing>") << tool;
      }
    }
  }
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WallpaperTest, PlasmaIsAskedOverTheBusWithTheNameAsAScriptString) {
  desktop.environment["XDG_CURRENT_DESKTOP"] = "KDE";
  const std::string odd = files.file("it\"s\\ \"); evil(\".jpg");
  test::WriteFileBytes(odd, TBytes{1});
  browser.currentFile = QString::fromStdString(odd);
  SetAsWallpaper(browser);
  ASSERT_EQ(desktop.busCalls.size(), 1);
  const QStringList call = desktop.busCalls.first();
  EXPECT_EQ(call.mid(0, 4), (QStringList{"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript"}));
  const QString uri =
      QUrl::fromLocalFile(QString::fromStdString(files.file("it\"s\\ \"); evil(\".bmp"))).toString(QUrl::FullyEncoded);
  EXPECT_TRUE(call.at(4).contains("d.writeConfig(\"Image\", \"" + uri + "\");")) << call.at(4).toStdString();
  EXPECT_FALSE(call.at(4).contains("evil(\"")) << "the name stays inside its string";
  EXPECT_EQ(readText(log("feh")), "<missing>");
}

TEST_F(WallpaperTest, NoSetterAnywhereSaysSo) {
  desktop.environment["XDG_CURRENT_DESKTOP"] = "Unknown";
  removeStub("feh");
  desktop.passThrough = false;  // and nothing else on PATH either
  SetAsWallpaper(browser);
  EXPECT_EQ(messages, QStringList{QString::fromUtf8(SNoWallpaperSetter)});
  EXPECT_EQ(desktopValue("Wallpaper"), photo);
}

TEST_F(WallpaperTest, ACopyThatCannotBeWrittenIsReported) {
  desktop.environment["XDG_CURRENT_DESKTOP"] = "GNOME";
  // "sub" is a file, so no copy can be made inside it.
  test::WriteFileBytes(files.file("sub"), TBytes{1});
  browser.currentFile = QString::fromStdString(files.file("sub/photo.jpg"));
  SetAsWallpaper(browser);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(readText(log("gsettings")), "<missing>");
}

}  // namespace
}  // namespace lumeno
