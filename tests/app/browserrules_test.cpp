// The exact rules of the browser's zoom layout and command line, and the
// locale's part of the status bar, checked without a window.
#include <gtest/gtest.h>

#include <QLocale>
#include <map>

#include "app/displaycheck.h"
#include "app/filelists.h"
#include "app/zoomlayout.h"
#include "controls/statuspanels.h"

namespace lumeno {
namespace {

TEST(SizePanel, CLocaleStillGroupsThousands) {
  // The C locale omits group separators by default; the panel's format asks for them.
  EXPECT_EQ(FormatSizePanel(1048576, NumberFormatOf(QLocale::c())), "1,024 KB");
}

TEST(SizePanel, TheLocaleGivesTheSeparators) {
  const TNumberFormat english = NumberFormatOf(QLocale(QLocale::English, QLocale::UnitedStates));
  const TNumberFormat german = NumberFormatOf(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(FormatSizePanel(1073741824, english), "1,024.00 MB");
  EXPECT_EQ(FormatSizePanel(1073741824, german), "1.024,00 MB");
}

TEST(TZoomLayout, TableAndIndexesOutsideIt) {
  const double factors[] = {5.0, 4.0, 3.0, 2.0, 1.0, 0.75, 0.5, 0.25, 0.1, 1.0, 1.0};
  for (int i = 0; i < kZoomEntries; ++i) EXPECT_DOUBLE_EQ(ZoomFactorOf(i), factors[i]) << i;
  EXPECT_EQ(ZoomBoxItems(), QStringList({"500%", "400%", "300%", "200%", "100%", "75%", "50%", "25%",
                                         "10%", "To Fit", "Stretch"}));
  for (int outside : {-1, 11, 42, -100}) {
    EXPECT_EQ(EffectiveZoomIndex(outside), kZoomToFit) << outside;
    EXPECT_DOUBLE_EQ(ZoomFactorOf(outside), 1.0);
    const TZoomLayout big = LayoutForZoom(outside, QSize(1000, 50), QSize(300, 300));
    EXPECT_EQ(big.mode, TZoomMode::Fit) << outside;
  }
}

TEST(TZoomLayout, MenuItemsCarryTheBoxIndexAsTag) {
  int count = 0;
  const TZoomMenuEntry* entries = ZoomMenuEntries(&count);
  std::vector<std::pair<std::string, int>> items;
  for (int i = 0; i < count; ++i)
    if (entries[i].caption) items.push_back({entries[i].caption, entries[i].tag});
  const std::vector<std::pair<std::string, int>> expected = {
      {"&To Fit", 9}, {"&Stretch", 10}, {"&500%", 0}, {"&400%", 1}, {"&300%", 2}, {"&200%", 3},
      {"&100%", 4},   {"&75%", 5},      {"5&0%", 6},  {"2&5%", 7},  {"&10%", 8}};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(entries[2].caption, nullptr) << "a separator follows \"&Stretch\"";
}

TEST(TZoomLayout, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                                          {2.4999, 2}, {2.5001, 3}, {7.0, 7}, {0.0, 0}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;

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
    const TZoomLayout layout = LayoutForZoom(c.index, c.natural, QSize(100, 100));
    EXPECT_EQ(layout.mode, TZoomMode::Scaled) << c.index;
    EXPECT_EQ(layout.viewSize, c.expected) << c.index;
    EXPECT_TRUE(layout.autoScroll);
  }
}

TEST(TZoomLayout, ToFitLeavesFourPixelsOfArea) {
  const QSize area(300, 200);
  struct Case {
    QSize picture;
    TZoomMode mode;
  };
  const Case cases[] = {
      {{296, 196}, TZoomMode::Natural},  // exactly 4 smaller in both directions
      {{297, 196}, TZoomMode::Fit},      // one wider
      {{296, 197}, TZoomMode::Fit},      // one higher
      {{10, 10}, TZoomMode::Natural},
      {{0, 0}, TZoomMode::Natural},
      {{5000, 10}, TZoomMode::Fit},
  };
  for (const Case& c : cases) {
    const TZoomLayout layout = LayoutForZoom(kZoomToFit, c.picture, area);
    EXPECT_EQ(layout.mode, c.mode) << c.picture.width() << "x" << c.picture.height();
    EXPECT_FALSE(layout.autoScroll);
  }
  const TZoomLayout stretch = LayoutForZoom(kZoomStretch, QSize(10, 10), area);
  EXPECT_EQ(stretch.mode, TZoomMode::Stretch);
  EXPECT_EQ(stretch.viewSize, area);
  EXPECT_FALSE(stretch.autoScroll);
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
    if (c.env.count("DISPLAY") && c.env.at("DISPLAY") == ":99" && !c.env.count("QT_QPA_PLATFORM")) {
      EXPECT_EQ(seen, "/tmp/.X11-unix/X99");
    }
  }
}

}  // namespace
}  // namespace lumeno
