#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::ScopedXdgHome;

const char* const kSettings = "\\Software\\Corvanta\\Lumeno";

std::string readText(const std::string& path) {
  const TBytes b = test::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  test::WriteFileBytes(path, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Registry, StoreFilesFollowXdgConfigHome) {
  ScopedXdgHome home;
  const std::string folder = (home.path() / "config" / "lumeno").string();
  EXPECT_EQ(TRegistry::StoreFolder(), folder);
  EXPECT_EQ(TRegistry::StoreFile(TRootKey::CurrentUser), folder + "/user.reg");
  EXPECT_EQ(TRegistry::StoreFile(TRootKey::ClassesRoot), folder + "/classes.reg");
}

TEST(Registry, StoreFolderFallsBackToHomeConfig) {
  ScopedXdgHome home;  // restores XDG_CONFIG_HOME afterwards
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(TRegistry::StoreFolder(), "/home/someone/.config/lumeno");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // ignored, as the XDG rules say
  EXPECT_EQ(TRegistry::StoreFolder(), "/home/someone/.config/lumeno");
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(TRegistry::StoreFolder(), "/home/someone/.config/lumeno");
  setenv("HOME", oldHome.c_str(), 1);
}

// Values written by one instance are seen by the next one, and survive a load
// from disk in a store that has never been in memory.
TEST(Registry, RoundTripAcrossInstancesAndThroughTheFile) {
  std::string saved;
  {
    ScopedXdgHome home;
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(kSettings, true));
      reg.WriteString("filename", "C:\\pics\\a \"b\".jpg");
      reg.WriteString("multi", "line one\nline two\r\n");
      reg.WriteInteger("zoom", 9);
      reg.WriteInteger("negative", -1);
      reg.WriteInteger("lowest", INT32_MIN);
      reg.WriteBool("showtip", false);
      reg.WriteBool("tbvisible", true);
      reg.WriteString("", "the default");
    }
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(kSettings, false));
      EXPECT_EQ(reg.ReadInteger("zoom"), 9);
      EXPECT_EQ(reg.ReadString("filename"), "C:\\pics\\a \"b\".jpg");
    }
    saved = readText(TRegistry::StoreFile(TRootKey::CurrentUser));
  }
  // A different folder is a store never loaded in this process.
  ScopedXdgHome other;
  writeText(TRegistry::StoreFile(TRootKey::CurrentUser), saved);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, false));
  EXPECT_EQ(reg.ReadString("filename"), "C:\\pics\\a \"b\".jpg");
  EXPECT_EQ(reg.ReadString("multi"), "line one\nline two\r\n");
  EXPECT_EQ(reg.ReadInteger("zoom"), 9);
  EXPECT_EQ(reg.ReadInteger("negative"), -1);
  EXPECT_EQ(reg.ReadInteger("lowest"), INT32_MIN);
  EXPECT_FALSE(reg.ReadBool("showtip"));
  EXPECT_TRUE(reg.ReadBool("tbvisible"));
  EXPECT_EQ(reg.ReadString(""), "the default");
  EXPECT_EQ(reg.GetDataType("zoom"), TRegDataType::rdInteger);
  EXPECT_EQ(reg.GetDataType("filename"), TRegDataType::rdString);
  EXPECT_EQ(reg.GetDataType("absent"), TRegDataType::rdUnknown);
}

TEST(Registry, WritesTheTextFormat) {
  ScopedXdgHome home;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettings, true));
    reg.WriteString("skin", "a\\b");
    reg.WriteInteger("zoom", 10);
    reg.WriteString("", "x");
  }
  EXPECT_EQ(readText(TRegistry::StoreFile(TRootKey::CurrentUser)),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Corvanta]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n"
            "\"skin\"=\"a\\\\b\"\n"
            "\"zoom\"=dword:0000000a\n"
            "@=\"x\"\n\n");
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  ScopedXdgHome home;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Corvanta\\Lumeno", true));
  reg.WriteInteger("JpegQuality", 80);
  reg.CloseKey();

  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\corvanta\\LUMENO", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Corvanta\\Lumeno");
  EXPECT_TRUE(reg.ValueExists("jpegquality"));
  EXPECT_EQ(reg.ReadInteger("JPEGQUALITY"), 80);
  reg.WriteInteger("jpegQUALITY", 75);  // replaces, keeps the first spelling
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"JpegQuality"});
  EXPECT_EQ(reg.ReadInteger("JpegQuality"), 75);
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("software\\CORVANTA"));

  const std::string text = readText(TRegistry::StoreFile(TRootKey::CurrentUser));
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n\"JpegQuality\"=dword:0000004b\n"),
            std::string::npos)
      << text;
}

TEST(Registry, TypeMismatchRaisesTheProgramsText) {
  ScopedXdgHome home;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, true));
  reg.WriteString("zoom", "9");
  reg.WriteInteger("skin", 3);
  struct Case {
    const char* what;
    std::function<void()> read;
    const char* message;
  };
  const Case cases[] = {
      {"integer read of a string", [&] { (void)reg.ReadInteger("zoom"); }, "Invalid data type for 'zoom'"},
      {"Boolean read of a string", [&] { (void)reg.ReadBool("Zoom"); }, "Invalid data type for 'Zoom'"},
      {"string read of an integer", [&] { (void)reg.ReadString("skin"); }, "Invalid data type for 'skin'"},
      {"integer read of a missing value", [&] { (void)reg.ReadInteger("gone"); }, "Invalid data type for 'gone'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.read();
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(reg.ReadString("gone"), "");  // a missing string is empty, not an error
}

TEST(Registry, KeysCanBeListedOpenedAndDeleted) {
  ScopedXdgHome home;
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("\\Software\\lumeno\\Tmainfrm", false));
  EXPECT_FALSE(reg.KeyExists("Software"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\lumeno\\Tmainfrm", true));
  reg.WriteInteger("Flags", 0);
  ASSERT_TRUE(reg.OpenKey("\\Software\\lumeno\\Tloupeform\\", true));
  ASSERT_TRUE(reg.OpenKey("Software\\lumeno", false));
  auto keys = reg.GetKeyNames();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"Tloupeform", "Tmainfrm"}));

  EXPECT_TRUE(reg.DeleteKey("\\SOFTWARE\\Lumeno"));
  EXPECT_FALSE(reg.KeyExists("Software\\lumeno\\Tmainfrm"));
  EXPECT_FALSE(reg.KeyExists("Software\\lumeno"));
  EXPECT_TRUE(reg.KeyExists("Software"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\lumeno"));
  reg.CloseKey();

  TRegistry again;
  EXPECT_FALSE(again.KeyExists("Software\\lumeno\\Tmainfrm"));
  ASSERT_TRUE(again.OpenKey("Software", false));
  EXPECT_TRUE(again.GetKeyNames().empty());
}

TEST(Registry, DeleteValue) {
  ScopedXdgHome home;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, true));
  reg.WriteString("a", "1");
  reg.WriteString("b", "2");
  EXPECT_TRUE(reg.DeleteValue("A"));
  EXPECT_FALSE(reg.DeleteValue("a"));
  EXPECT_FALSE(reg.ValueExists("a"));
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"b"});
}

TEST(Registry, RootsAreSeparateFiles) {
  ScopedXdgHome home;
  {
    TRegistry classes(TRootKey::ClassesRoot);
    ASSERT_TRUE(classes.OpenKey("\\.jpg", true));
    classes.WriteString("", "jpegfile");
  }
  TRegistry user;
  EXPECT_FALSE(user.KeyExists(".jpg"));
  user.SetRootKey(TRootKey::ClassesRoot);
  ASSERT_TRUE(user.OpenKey(".JPG", false));
  EXPECT_EQ(user.ReadString(""), "jpegfile");
  EXPECT_NE(readText(TRegistry::StoreFile(TRootKey::ClassesRoot)).find("[HKEY_CLASSES_ROOT\\.jpg]\n@=\"jpegfile\""),
            std::string::npos);
  EXPECT_FALSE(fs::exists(TRegistry::StoreFile(TRootKey::CurrentUser)));
}

// Another instance of the program saving the file must be seen by the next read.
TEST(Registry, ReloadsWhenTheFileChangesOnDisk) {
  ScopedXdgHome home;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, true));
  reg.WriteInteger("zoom", 1);
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey(kSettings, false));
  EXPECT_EQ(reg.ReadInteger("zoom"), 1);
  writeText(TRegistry::StoreFile(TRootKey::CurrentUser),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n\"zoom\"=dword:00000005\n");
  EXPECT_EQ(reg.ReadInteger("zoom"), 5);
  fs::remove(TRegistry::StoreFile(TRootKey::CurrentUser));
  EXPECT_FALSE(reg.ValueExists("zoom"));
}

// Lines that cannot be read are passed over; the good ones around them count.
TEST(Registry, DamagedStoreFileIsReadAroundTheDamage) {
  ScopedXdgHome home;
  const std::string text =
      "\xEF\xBB\xBFREGEDIT4\r\n"
      "\"orphan\"=\"before any section\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\r\n"
      "\"good1\"=\"one\"\r\n"
      "\"unterminated=\"x\r\n"
      "\"trailing escape\"=\"abc\\\r\n"
      "\"toolong\"=dword:123456789\r\n"
      "\"badhex\"=dword:12z4\r\n"
      "\"nohex\"=dword:\r\n"
      "\"binary\"=hex:01,02\r\n"
      "\"noequals\" \"x\"\r\n"
      "garbage \x01\x02\xff\r\n"
      "\"good2\"=dword:0000002a\r\n"
      "  \"good3\"=\"indented\"\r\n"
      "[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno\r\n"
      "\"after broken header\"=\"skipped\"\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Corvanta\\Lumeno]\r\n"
      "\"foreign\"=\"skipped\"\r\n"
      "[HKEY_CURRENT_USERX\\Software]\r\n"
      "\"lookalike\"=\"skipped\"\r\n"
      "[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\r\n"
      "\"good1\"=\"last one wins\"\r\n"
      "\"good4\"=\"no final line break\"";
  writeText(TRegistry::StoreFile(TRootKey::CurrentUser), text);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, false));
  auto names = reg.GetValueNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"good1", "good2", "good3", "good4"}));
  EXPECT_EQ(reg.ReadString("good1"), "last one wins");
  EXPECT_EQ(reg.ReadInteger("good2"), 42);
  EXPECT_EQ(reg.ReadString("good3"), "indented");
  EXPECT_EQ(reg.ReadString("good4"), "no final line break");
  reg.CloseKey();
  EXPECT_FALSE(reg.KeyExists("Software\\Corvanta\\Lumeno\\"
                             "\"after broken header\"=\"skipped\""));
  // The top-level keys are only those of our root.
  ASSERT_TRUE(reg.OpenKey("", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Software"});
}

TEST(Registry, FilesThatAreNoStoreAtAllReadAsEmpty) {
  const std::vector<std::string> contents = {
      "",
      std::string("\0\0\0\0", 4),
      std::string(100000, '['),
      "[HKEY_CURRENT_USER",
      "REGEDIT4\n[]\n@\n@=\n=\"x\"\n\"\n",
  };
  for (const auto& content : contents) {
    ScopedXdgHome home;
    writeText(TRegistry::StoreFile(TRootKey::CurrentUser), content);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kSettings, false));
    ASSERT_TRUE(reg.OpenKey(kSettings, true));
    EXPECT_TRUE(reg.GetValueNames().empty());
    reg.WriteInteger("zoom", 3);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(kSettings, false));
    EXPECT_EQ(reg.ReadInteger("zoom"), 3);
  }
}

// Every cut of a good file loads; a value whose line is complete is read whole.
TEST(Registry, TruncatedStoreFilesLoad) {
  ScopedXdgHome home;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettings, true));
    reg.WriteString("filename", "/pics/a \"quoted\" \\ name.jpg");
    reg.WriteInteger("zoom", 0x7fffffff);
    reg.WriteString("", "default");
  }
  const std::string file = TRegistry::StoreFile(TRootKey::CurrentUser);
  const std::string full = readText(file);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string part = full.substr(0, cut);
    writeText(file, part);
    TRegistry reg;
    if (!reg.OpenKey(kSettings, false)) continue;
    const bool hasZoomLine = part.find("\"zoom\"=dword:7fffffff\n") != std::string::npos;
    if (hasZoomLine) {
      EXPECT_EQ(reg.ReadInteger("zoom"), 0x7fffffff);
    }
    const bool hasNameLine = part.find("name.jpg\"") != std::string::npos;  // closing quote reached
    EXPECT_EQ(reg.ValueExists("filename"), hasNameLine);
    if (hasNameLine) {
      EXPECT_EQ(reg.ReadString("filename"), "/pics/a \"quoted\" \\ name.jpg");
    }
  }
}

TEST(Registry, WritesAtomicallyAndLeavesNoTemporaryFiles) {
  ScopedXdgHome home;
  const std::string folder = TRegistry::StoreFolder();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettings, true));
    reg.WriteInteger("zoom", 1);
    reg.CloseKey();
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"user.reg"});
    ASSERT_TRUE(reg.OpenKey(kSettings, true));
    reg.WriteInteger("zoom", 2);
  }  // the destructor writes the pending change
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"user.reg"});
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, false));
  EXPECT_EQ(reg.ReadInteger("zoom"), 2);
}

TEST(Registry, NothingIsWrittenWhenNothingChanged) {
  ScopedXdgHome home;
  {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kSettings, false));
    EXPECT_EQ(reg.ReadString("x"), "");
  }
  EXPECT_FALSE(fs::exists(TRegistry::StoreFolder()));
}

TEST(Registry, AnUnwritableStoreRaisesOnCloseButNotInTheDestructor) {
  ScopedXdgHome home;
  // A plain file where the folder should be: nothing can be created in it.
  writeText((home.path() / "config" / "lumeno").string(), "not a folder");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettings, true));
    reg.WriteInteger("zoom", 1);
    EXPECT_THROW(reg.CloseKey(), Exception);
    ASSERT_TRUE(reg.OpenKey(kSettings, true));
    reg.WriteInteger("zoom", 2);
  }  // the destructor reports on stderr; it must not throw or abort
}

// Many values in one key and many keys load whole (a lookup per value used
// to search the key's values one by one).
TEST(Registry, ManyValuesAndKeysLoadWhole) {
  ScopedXdgHome home;
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n";
  for (int i = 0; i < 100000; ++i) text += "\"Value" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
  for (int i = 0; i < 2000; ++i) text += "[HKEY_CURRENT_USER\\Many\\Key" + std::to_string(i) + "]\n@=\"k\"\n";
  writeText(TRegistry::StoreFile(TRootKey::CurrentUser), text);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettings, false));
  EXPECT_EQ(reg.GetValueNames().size(), 100000u);
  EXPECT_EQ(reg.ReadInteger("value99999"), 9);
  EXPECT_EQ(reg.ReadInteger("VALUE12345"), 5);
  EXPECT_TRUE(reg.DeleteValue("Value5"));
  EXPECT_FALSE(reg.ValueExists("Value5"));
  EXPECT_EQ(reg.ReadInteger("Value6"), 6);
  ASSERT_TRUE(reg.OpenKey("\\Many", false));
  EXPECT_EQ(reg.GetKeyNames().size(), 2000u);
}

// A store file past the bounds (16 MB, key paths of 64 levels, 200,000 keys
// and values) is not read: the defaults apply, one line on standard error
// says so, and the file is kept as user.reg.bad. A second such file does
// not replace the first one kept; it stays until the settings are written,
// which the line announces. Files within the bounds load.
TEST(Registry, StoreFilesPastTheBoundsAreRefusedAndKept) {
  const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n\"zoom\"=dword:00000007\n";
  const auto deep = [](int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += "\\K";
    return "[HKEY_CURRENT_USER" + path + "]\n@=\"x\"\n";
  };
  const auto values = [](int count) {
    std::string out = "[HKEY_CURRENT_USER\\Values]\n";
    for (int i = 0; i < count; ++i) out += "\"v" + std::to_string(i) + "\"=\"\"\n";
    return out;
  };
  const struct {
    const char* name;
    std::string tail;
    const char* reason;  // null: loaded
  } rows[] = {
      {"64 levels", deep(64), nullptr},
      {"65 levels", deep(65), "a key path is deeper than 64 levels"},
      {"500000 levels", deep(500000), "a key path is deeper than 64 levels"},
      // Three settings keys and the value above, one key for the values.
      {"200000 entries", values(200000 - 5), nullptr},
      {"200001 entries", values(200000 - 4), "it holds more than 200000 keys and values"},
      {"over 16 MB", "; " + std::string(16u << 20, 'c') + "\n", "it is larger than 16 MB"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedXdgHome home;
    const std::string file = TRegistry::StoreFile(TRootKey::CurrentUser);
    const std::string text = head + row.tail;
    writeText(file, text);
    testing::internal::CaptureStderr();
    std::int32_t zoom = -1;
    {
      TRegistry reg;
      zoom = reg.OpenKey(kSettings, false) && reg.ValueExists("zoom") ? reg.ReadInteger("zoom") : 0;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    if (!row.reason) {
      EXPECT_EQ(zoom, 7);
      EXPECT_EQ(said, "");
      EXPECT_FALSE(fs::exists(file + ".bad"));
      continue;
    }
    EXPECT_EQ(zoom, 0) << "the defaults apply";
    EXPECT_EQ(said, "lumeno: the settings file " + file + " is not read (" + row.reason +
                        "): starting with the defaults; it is kept as " + file + ".bad\n");
    EXPECT_EQ(readText(file + ".bad"), text);
    EXPECT_FALSE(fs::exists(file));

    // Another refused file leaves the kept one alone and is replaced only
    // when the settings are written, as announced.
    const std::string second = text + "; another\n";
    writeText(file, second);
    testing::internal::CaptureStderr();
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(kSettings, true));
      EXPECT_FALSE(reg.ValueExists("zoom"));
      EXPECT_EQ(readText(file), second) << "nothing is written before the settings are";
      reg.WriteInteger("zoom", 3);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lumeno: the settings file " + file + " is not read (" + row.reason +
                  "): starting with the defaults; it is replaced when the settings are next saved\n");
    EXPECT_EQ(readText(file + ".bad"), text);
    EXPECT_NE(readText(file).find("\"zoom\"=dword:00000003"), std::string::npos);
  }
}

}  // namespace
}  // namespace lumeno
