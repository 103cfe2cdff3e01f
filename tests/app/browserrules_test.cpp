// The exact rules of the browser's status bar, zoom layout, file classes,
// file mask and command line, checked without a window.
#include <gtest/gtest.h>

#include <QLocale>
#include <map>

#include "app/attributepanel.h"
#include "app/commandline.h"
#include "controls/fileclass.h"
#include "app/filelists.h"
#include "app/sizepanel.h"
#include "app/zoomlayout.h"
#include "platform/fileattr.h"

namespace lumeno {
namespace {

struct SizeCase {
  std::int64_t size;
  const char* comma;  // locale with "," for thousands and "." for decimals
  const char* dot;    // locale with "." for thousands and "," for decimals
};

TEST(SizePanel, RulesWithBothSeparatorConventions) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const SizeCase cases[] = {
      {0, "0B", "0B"},
      {1, "1B", "1B"},
      {1023, "1023B", "1023B"},
      {1024, "1.00 KB", "1,00 KB"},
      {1536, "1.50 KB", "1,50 KB"},
      {10240, "10.00 KB", "10,00 KB"},
      {10241, "10.0 KB", "10,0 KB"},
      {102400, "100.0 KB", "100,0 KB"},
      {102401, "100 KB", "100 KB"},
      // 100.5 KB: a half rounds away from zero.
      {102912, "101 KB", "101 KB"},
      {1048575, "1,024 KB", "1.024 KB"},
      {1048576, "1,024 KB", "1.024 KB"},
      {1048577, "1.00 MB", "1,00 MB"},
      // 1.125 MB exactly: rounds up to 1.13.
      {1179648, "1.13 MB", "1,13 MB"},
      {1073741824, "1,024.00 MB", "1.024,00 MB"},
      // 2 GB and more: the real size, not a wrapped 32-bit number.
      {2147483648LL, "2,048.00 MB", "2.048,00 MB"},
      {5000000000LL, "4,768.37 MB", "4.768,37 MB"},
      {-1, "0", "0"},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(formatSizePanel(c.size, english).toStdString(), c.comma) << c.size;
    EXPECT_EQ(formatSizePanel(c.size, german).toStdString(), c.dot) << c.size;
  }
}

TEST(SizePanel, CLocaleStillGroupsThousands) {
  // The C locale omits group separators by default; the panel's format asks for them.
  EXPECT_EQ(formatSizePanel(1048576, QLocale::c()).toStdString(), "1,024 KB");
}

TEST(AttributePanel, EveryWordOfTheTableAndNothingElse) {
  const std::map<int, const char*> table = {
      {0, "(none)"}, {1, "R"},      {2, "H"},      {3, "R H"},   {4, "S"},     {5, "R S"},
      {6, "H S"},    {7, "R H S"},  {16, "D"},     {32, "A"},    {33, "R A"},  {34, "H A"},
      {35, "R H A"}, {36, "S A"},   {37, "R S A"}, {38, "H S A"}, {39, "R H S A"}};
  for (int word = 0; word < 256; ++word) {
    const auto text = attributeText(word);
    const auto row = table.find(word);
    if (row == table.end()) {
      EXPECT_FALSE(text.has_value()) << "word " << word << " gave " << text->toStdString();
    } else {
      ASSERT_TRUE(text.has_value()) << word;
      EXPECT_EQ(text->toStdString(), row->second) << word;
    }
  }
  // 128 (a normal file on the old platform) and directory combinations keep the panel.
  EXPECT_FALSE(attributeText(128).has_value());
  EXPECT_FALSE(attributeText(faDirectory | faReadOnly).has_value());
}

TEST(ZoomLayout, TableAndIndexesOutsideIt) {
  const double factors[] = {5.0, 4.0, 3.0, 2.0, 1.0, 0.75, 0.5, 0.25, 0.1, 1.0, 1.0};
  for (int i = 0; i < kZoomEntries; ++i) EXPECT_DOUBLE_EQ(zoomFactor(i), factors[i]) << i;
  EXPECT_EQ(zoomBoxItems(), QStringList({"500%", "400%", "300%", "200%", "100%", "75%", "50%", "25%",
                                         "10%", "To Fit", "Stretch"}));
  for (int outside : {-1, 11, 42, -100}) {
    EXPECT_EQ(effectiveZoomIndex(outside), kZoomToFit) << outside;
    EXPECT_DOUBLE_EQ(zoomFactor(outside), 1.0);
    const ZoomLayout big = layoutForZoom(outside, QSize(1000, 50), QSize(300, 300));
    EXPECT_EQ(big.mode, ZoomMode::Fit) << outside;
  }
}

TEST(ZoomLayout, MenuItemsCarryTheBoxIndexAsTag) {
  int count = 0;
  const ZoomMenuEntry* entries = zoomMenuEntries(&count);
  std::vector<std::pair<std::string, int>> items;
  for (int i = 0; i < count; ++i)
    if (entries[i].caption) items.push_back({entries[i].caption, entries[i].tag});
  const std::vector<std::pair<std::string, int>> expected = {
      {"&To Fit", 9}, {"&Stretch", 10}, {"&500%", 0}, {"&400%", 1}, {"&300%", 2}, {"&200%", 3},
      {"&100%", 4},   {"&75%", 5},      {"5&0%", 6},  {"2&5%", 7},  {"&10%", 8}};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(entries[2].caption, nullptr) << "a separator follows \"&Stretch\"";
}

TEST(ZoomLayout, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                                          {2.4999, 2}, {2.5001, 3}, {7.0, 7}, {0.0, 0}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(roundHalfEven(value), rounded) << value;

  struct Scaled {
    int index;
    QSize natural;
    QSize expected;
  };
  const Scaled scaled[] = {
      {5, {2, 6}, {2, 4}},      // 75%: 1.5 -> 2, 4.5 -> 4
      {6, {5, 7}, {2, 4}},      // 50%: 2.5 -> 2, 3.5 -> 4
      {7, {10, 14}, {2, 4}},    // 25%: 2.5 -> 2, 3.5 -> 4
      {8, {25, 35}, {2, 4}},    // 10%: 2.5 -> 2, 3.5 -> 4
      {0, {3, 7}, {15, 35}},    // 500%
      {4, {640, 480}, {640, 480}},
  };
  for (const Scaled& c : scaled) {
    const ZoomLayout layout = layoutForZoom(c.index, c.natural, QSize(100, 100));
    EXPECT_EQ(layout.mode, ZoomMode::Scaled) << c.index;
    EXPECT_EQ(layout.viewSize, c.expected) << c.index;
    EXPECT_TRUE(layout.autoScroll);
  }
}

TEST(ZoomLayout, ToFitLeavesFourPixelsOfArea) {
  const QSize area(300, 200);
  struct Case {
    QSize picture;
    ZoomMode mode;
  };
  const Case cases[] = {
      {{296, 196}, ZoomMode::Natural},  // exactly 4 smaller in both directions
      {{297, 196}, ZoomMode::Fit},      // one wider
      {{296, 197}, ZoomMode::Fit},      // one higher
      {{10, 10}, ZoomMode::Natural},
      {{0, 0}, ZoomMode::Natural},
      {{5000, 10}, ZoomMode::Fit},
  };
  for (const Case& c : cases) {
    const ZoomLayout layout = layoutForZoom(kZoomToFit, c.picture, area);
    EXPECT_EQ(layout.mode, c.mode) << c.picture.width() << "x" << c.picture.height();
    EXPECT_FALSE(layout.autoScroll);
  }
  const ZoomLayout stretch = layoutForZoom(kZoomStretch, QSize(10, 10), area);
  EXPECT_EQ(stretch.mode, ZoomMode::Stretch);
  EXPECT_EQ(stretch.viewSize, area);
  EXPECT_FALSE(stretch.autoScroll);
}

TEST(FileClass, ByExtensionWithoutRegardToCase) {
  const std::pair<const char*, TFileClass> cases[] = {
      {".jpg", fcJPEG},      {".JPG", fcJPEG},     {".jpeg", fcJPEG},  {".JfIf", fcJPEG},
      {".bmp", fcRaster},    {".PCX", fcRaster},   {".gif", fcGIF},    {".tif", fcTIFF},
      {".TIFF", fcTIFF},     {".ico", fcIcons},    {".icl", fcIcons},  {".dll", fcIcons},
      {".EXE", fcIcons},     {".ocx", fcIcons},    {".wmf", fcMetafile}, {".EMF", fcMetafile},
      {".png", fcUnrecognised}, {".tif2", fcUnrecognised}, {"", fcUnrecognised}, {".", fcUnrecognised}};
  for (const auto& [ext, cls] : cases) EXPECT_EQ(fileClassOf(ext), cls) << ext;
  EXPECT_EQ(extensionOf("/a.b/photo.JPG").toStdString(), ".JPG");
  EXPECT_EQ(extensionOf("/a.b/photo").toStdString(), "");
  EXPECT_EQ(extensionOf("archive.tar.gz").toStdString(), ".gz");
}

TEST(FileMask, TheBrowserMaskWithoutRegardToCase) {
  const FileMaskMatcher mask(kFileMask);
  EXPECT_EQ(mask.patterns().size(), 12u);
  for (const char* listed : {"a.pcx", "A.JPG", "b.jpeg", "c.jfif", "d.Bmp", "e.gif", "f.tif", "g.tiff",
                             "h.tif2", "i.wmf", "j.ico", "k.emf", "l.icl", "many.dots.jpg", ".jpg"})
    EXPECT_TRUE(mask.matches(listed)) << listed;
  for (const char* skipped : {"a.png", "b.dll", "c.exe", "d.ocx", "jpg", "e.jpg.txt", "f.bm", "g.jp"})
    EXPECT_FALSE(mask.matches(skipped)) << skipped;
  EXPECT_FALSE(FileMaskMatcher("").matches("a.jpg"));
  EXPECT_EQ(openDialogFilter("*.jpg;*.bmp;").toStdString(), "All Supported Files (*.jpg *.bmp)");
}

TEST(CommandLine, UnknownDoubleDashOptionsAreRefused) {
  struct Case {
    std::vector<const char*> argv;
    TStartAction action;
  };
  const Case cases[] = {
      {{"lumeno"}, TStartAction::Browse},
      {{"lumeno", "photo.jpg"}, TStartAction::Browse},
      {{"lumeno", "-x.jpg"}, TStartAction::Browse},
      {{"lumeno", "--help"}, TStartAction::Help},
      {{"lumeno", "--version"}, TStartAction::Version},
      {{"lumeno", "--convert", "bmp", "a.jpg"}, TStartAction::Convert},
      {{"lumeno", "--convertx"}, TStartAction::Usage},
      {{"lumeno", "--open", "a.bmp"}, TStartAction::Usage},
      {{"lumeno", "--"}, TStartAction::Usage},
      {{"lumeno", "photo.jpg", "--convert"}, TStartAction::Browse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartActionFor(int(c.argv.size()), c.argv.data()), c.action) << c.argv.back();
  EXPECT_NE(UsageText().find("usage: lumeno"), std::string::npos);
}

TEST(CommandLine, DisplayCheck) {
  struct Case {
    std::map<std::string, std::string> env;
    bool socketExists;
    bool available;
  };
  const Case cases[] = {
      {{}, false, false},
      {{{"DISPLAY", ":99"}}, true, true},
      {{{"DISPLAY", ":99"}}, false, false},          // no X server behind the name
      {{{"DISPLAY", ":1.0"}}, true, true},
      {{{"DISPLAY", "otherhost:0"}}, false, true},   // over the network: trust it
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, false, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, false, true},
      {{{"QT_QPA_PLATFORM", "minimal"}}, false, true},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false, false},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, true, false},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, true, true},
  };
  for (const Case& c : cases) {
    std::string seen;
    const bool available = DisplayAvailable(
        [&](const char* name) -> const char* {
          const auto it = c.env.find(name);
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        [&](const std::string& path) {
          seen = path;
          return c.socketExists;
        });
    std::string label;
    for (const auto& [k, v] : c.env) label += k + "=" + v + " ";
    EXPECT_EQ(available, c.available) << label;
    if (c.env.count("DISPLAY") && c.env.at("DISPLAY") == ":99" && !c.env.count("QT_QPA_PLATFORM"))
      EXPECT_EQ(seen, "/tmp/.X11-unix/X99");
  }
}

}  // namespace
}  // namespace lumeno
