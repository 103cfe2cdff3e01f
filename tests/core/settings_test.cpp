// The settings: defaults, round trip through the store, the order of writing,
// and a value of the wrong type.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/registry.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::ScopedXdgHome;

TSettings nonDefaults() {
  TSettings s;
  s.filename = "/tmp/some folder/ä photo.jpg";
  s.zoom = 3;
  s.splitleft = 321;
  s.skin = "/tmp/skin.bmp";
  s.enableskin = false;
  s.tbvisible = false;
  s.fwvisible = false;
  s.iwvisible = true;
  s.showname = false;
  s.showfile = false;
  s.jpegquality = 55;
  s.jpegdither = 1;
  s.jpegcolours = 1;
  s.jpeggrey = true;
  s.gifcolours = 2;
  s.gifdither = 5;
  s.bmpassoc = true;
  s.gifassoc = true;
  s.jpgassoc = true;
  s.pcxassoc = true;
  s.tifassoc = true;
  s.checkassoc = false;
  s.showtip = false;
  s.maxmegapixels = 400;
  s.webpquality = 35;
  s.webplossless = true;
  return s;
}

TEST(Settings, CompiledInDefaults) {
  const TSettings s;
  EXPECT_EQ(s.filename, "");
  EXPECT_EQ(s.zoom, 9);
  EXPECT_EQ(s.splitleft, 200);
  EXPECT_EQ(s.skin, "");
  EXPECT_TRUE(s.enableskin);
  EXPECT_TRUE(s.tbvisible);
  EXPECT_TRUE(s.fwvisible);
  EXPECT_FALSE(s.iwvisible);
  EXPECT_TRUE(s.showname);
  EXPECT_TRUE(s.showfile);
  EXPECT_EQ(s.jpegquality, 80);
  EXPECT_EQ(s.jpegdither, 0);
  EXPECT_EQ(s.jpegcolours, 2);
  EXPECT_FALSE(s.jpeggrey);
  EXPECT_EQ(s.gifcolours, 6);
  EXPECT_EQ(s.gifdither, 0);
  EXPECT_FALSE(s.bmpassoc || s.gifassoc || s.jpgassoc || s.pcxassoc || s.tifassoc);
  EXPECT_TRUE(s.checkassoc);
  EXPECT_TRUE(s.showtip);
  EXPECT_EQ(s.maxmegapixels, 178);
  EXPECT_EQ(s.webpquality, 80);
  EXPECT_FALSE(s.webplossless);
  EXPECT_EQ(DecodeLimitsOf(s).MaxPixels(), 178000000u);
  // A value no picture could pass is taken as unset.
  TSettings zero;
  zero.maxmegapixels = 0;
  EXPECT_EQ(DecodeLimitsOf(zero).MaxMegapixels, 178);
}

TEST(Settings, FirstRunReadsNothingAndWritesNothing) {
  ScopedXdgHome home;
  TSettings s = nonDefaults();
  const TSettingsReadResult r = ReadSettings(s);
  EXPECT_FALSE(r.keyExisted);
  EXPECT_TRUE(r.error.empty());
  EXPECT_EQ(s, nonDefaults()) << "nothing to read leaves every variable";
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(kSettingsKey)) << "reading must not create the key";
}

TEST(Settings, RoundTripAndWritingOrder) {
  ScopedXdgHome home;
  WriteSettings(nonDefaults());
  TSettings back;
  const TSettingsReadResult r = ReadSettings(back);
  EXPECT_TRUE(r.keyExisted);
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(back, nonDefaults());

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Corvanta\\Lumeno", false));
  const std::vector<std::string> order = {
      "filename",   "zoom",        "splitleft",  "enableskin", "skin",      "tbvisible",
      "fwvisible",  "iwvisible",   "showname",   "showfile",   "jpegquality", "jpegdither",
      "jpegcolours", "jpeggrey",   "gifdither",  "gifcolours", "bmpassoc",  "gifassoc",
      "jpgassoc",   "pcxassoc",    "tifassoc",   "checkassoc", "showtip",
      "maxmegapixels", "webpquality", "webplossless"};
  EXPECT_EQ(reg.GetValueNames(), order);
  // Types as stored: strings for the two paths, integers for everything else.
  EXPECT_EQ(reg.GetDataType("filename"), TRegDataType::rdString);
  EXPECT_EQ(reg.GetDataType("skin"), TRegDataType::rdString);
  for (const std::string& name : order)
    if (name != "filename" && name != "skin") {
      EXPECT_EQ(reg.GetDataType(name), TRegDataType::rdInteger) << name;
    }
  EXPECT_EQ(reg.ReadInteger("iwvisible"), 1);
  EXPECT_EQ(reg.ReadInteger("tbvisible"), 0);
}

TEST(Settings, AnyNonZeroIntegerIsTrueAndMissingValuesKeepTheirDefault) {
  ScopedXdgHome home;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteInteger("iwvisible", -7);
    reg.WriteInteger("zoom", 4);
    reg.CloseKey();
  }
  TSettings s;
  ReadSettings(s);
  EXPECT_TRUE(s.iwvisible);
  EXPECT_EQ(s.zoom, 4);
  TSettings expected;
  expected.iwvisible = true;
  expected.zoom = 4;
  EXPECT_EQ(s, expected);
}

TEST(Settings, WrongTypeStopsTheReadingAtThatValue) {
  struct Case {
    const char* wrong;     // the value stored with the other type
    bool asString;         // stored as a string (else as an integer)
  };
  const Case cases[] = {{"tbvisible", true}, {"filename", false}, {"showtip", true}, {"zoom", true},
                        {"skin", false}};
  for (const Case& c : cases) {
    ScopedXdgHome home;
    WriteSettings(nonDefaults());
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
      reg.DeleteValue(c.wrong);
      if (c.asString) reg.WriteString(c.wrong, "1");
      else reg.WriteInteger(c.wrong, 1);
      reg.CloseKey();
    }
    TSettings s;
    const TSettingsReadResult r = ReadSettings(s);
    EXPECT_EQ(r.error, std::string("Invalid data type for '") + c.wrong + "'");

    // Values before the wrong one were read; it and those after keep the defaults.
    const TSettings stored = nonDefaults();
    const std::vector<std::string> tableOrder = {
        "filename", "zoom", "splitleft", "skin", "enableskin", "tbvisible", "fwvisible", "iwvisible",
        "showname", "showfile", "jpegquality", "jpegdither", "jpegcolours", "jpeggrey", "gifcolours",
        "gifdither", "bmpassoc", "gifassoc", "jpgassoc", "pcxassoc", "tifassoc", "checkassoc", "showtip",
        "maxmegapixels", "webpquality", "webplossless"};
    bool before = true;
    TSettings expected;
    for (const std::string& name : tableOrder) {
      if (name == c.wrong) before = false;
      if (!before) continue;
      if (name == "filename") expected.filename = stored.filename;
      if (name == "zoom") expected.zoom = stored.zoom;
      if (name == "splitleft") expected.splitleft = stored.splitleft;
      if (name == "skin") expected.skin = stored.skin;
      if (name == "enableskin") expected.enableskin = stored.enableskin;
      if (name == "tbvisible") expected.tbvisible = stored.tbvisible;
      if (name == "fwvisible") expected.fwvisible = stored.fwvisible;
      if (name == "iwvisible") expected.iwvisible = stored.iwvisible;
      if (name == "showname") expected.showname = stored.showname;
      if (name == "showfile") expected.showfile = stored.showfile;
      if (name == "jpegquality") expected.jpegquality = stored.jpegquality;
      if (name == "jpegdither") expected.jpegdither = stored.jpegdither;
      if (name == "jpegcolours") expected.jpegcolours = stored.jpegcolours;
      if (name == "jpeggrey") expected.jpeggrey = stored.jpeggrey;
      if (name == "gifcolours") expected.gifcolours = stored.gifcolours;
      if (name == "gifdither") expected.gifdither = stored.gifdither;
      if (name == "bmpassoc") expected.bmpassoc = stored.bmpassoc;
      if (name == "gifassoc") expected.gifassoc = stored.gifassoc;
      if (name == "jpgassoc") expected.jpgassoc = stored.jpgassoc;
      if (name == "pcxassoc") expected.pcxassoc = stored.pcxassoc;
      if (name == "tifassoc") expected.tifassoc = stored.tifassoc;
      if (name == "checkassoc") expected.checkassoc = stored.checkassoc;
    }
    EXPECT_EQ(s, expected) << c.wrong;
  }
}

}  // namespace
}  // namespace lumeno
