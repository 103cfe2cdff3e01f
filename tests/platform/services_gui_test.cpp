// Sounds, the wait cursor and file-type descriptions.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gui/filetype.h"
#include "platform/gui/sounds.h"
#include "platform/gui/waitcursor.h"
#include "platform/registry.h"
#include "test_support.h"

namespace lumeno {
namespace {

TEST(Sounds, AliasesMapToSoundThemeEvents) {
  const std::pair<const char*, const char*> table[] = {
      {"SystemHand", "dialog-error"},
      {"SystemExclamation", "dialog-warning"},
      {"SystemAsterisk", "dialog-information"},
      {"SystemQuestion", "dialog-question"},
      {"systemhand", ""},
      {"SystemBeep", ""},
      {"", ""},
  };
  for (const auto& [alias, event] : table) {
    SCOPED_TRACE(alias);
    EXPECT_EQ(SoundEventForAlias(alias), event);
  }
}

TEST(Sounds, HookSeesEveryRequestInsteadOfPlaying) {
  std::vector<std::string> asked;
  SetSystemSoundHook([&](const std::string& alias) { asked.push_back(alias); });
  PlaySystemSound("SystemQuestion");
  PlaySystemSound("SystemHand");
  PlaySystemSound("NoSuchSound");
  SetSystemSoundHook(nullptr);
  PlaySystemSound("SystemAsterisk");  // after the hook is gone: not recorded
  EXPECT_EQ(asked, (std::vector<std::string>{"SystemQuestion", "SystemHand", "NoSuchSound"}));
}

Qt::CursorShape overrideShape() {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c ? c->shape() : Qt::BitmapCursor;  // BitmapCursor stands for "none"
}

TEST(WaitCursor, ShowsTheHourGlassForItsScope) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    TWaitCursor outer;
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    {
      TWaitCursor inner;
      EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);  // the outer one still holds
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, IsRestoredWhenAnExceptionLeavesTheScope) {
  try {
    TWaitCursor busy;
    ASSERT_EQ(overrideShape(), Qt::WaitCursor);
    throw std::runtime_error("decoder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

void writeClass(const std::string& key, const std::string& defaultValue) {
  TRegistry reg(TRootKey::ClassesRoot);
  ASSERT_TRUE(reg.OpenKey("\\" + key, true));
  reg.WriteString("", defaultValue);
}

TEST(FileType, ClassesStoreThenMimeDatabaseThenExtension) {
  test::ScopedXdgHome home;
  writeClass(".jpg", "jpegfile");
  writeClass("jpegfile", "JPEG Image");
  writeClass(".pcx", "pcxfile");  // class key missing
  writeClass(".gif", "");         // empty class name
  writeClass(".bmp", "bmpfile");
  writeClass("bmpfile", "");  // empty description
  {
    TRegistry reg(TRootKey::ClassesRoot);
    ASSERT_TRUE(reg.OpenKey("\\.tif", true));
    reg.WriteInteger("", 5);  // wrong type: ignored, no error
  }

  test::TempDir dir;
  // A real PNG under a name no database knows, to reach the content check.
  const std::string png = dir.file("picture.zzq");
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
  const std::string noise = dir.file("noise.zzq");
  const TBytes junk = {0x00, 0x9F, 0x13, 0xC7, 0x00, 0x01, 0xFE, 0x77};
  test::WriteFileBytes(noise, junk);

  struct Case {
    std::string path, ext, expected;
  };
  const Case cases[] = {
      {dir.file("a.jpg"), ".jpg", "JPEG Image"},
      {dir.file("a.JPG"), ".JPG", "JPEG Image"},  // store names ignore case
      {png, ".zzq", "PNG image"},
      {noise, ".zzq", ".zzq File"},
      {noise, ".pcx", ".pcx File"},
      {noise, ".gif", ".gif File"},
      {noise, ".bmp", ".bmp File"},
      {noise, ".tif", ".tif File"},
      {"", ".zzq", ".zzq File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.ext);
    EXPECT_EQ(FileTypeDescription(c.path, c.ext), c.expected);
  }
  EXPECT_EQ(ClassesStoreTypeDescription(".jpg"), "JPEG Image");
  EXPECT_EQ(ClassesStoreTypeDescription(".zzq"), "");
  EXPECT_EQ(ClassesStoreTypeDescription(""), "");
}

}  // namespace
}  // namespace lumeno
