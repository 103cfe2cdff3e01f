// The exact rules of the browser's status bar, file classes and commands,
// checked without a window.
#include <gtest/gtest.h>

#include <map>

#include "core/browserrules.h"
#include "core/fileclass.h"
#include "core/statustexts.h"
#include "platform/fileattr.h"

namespace lumeno {
namespace {

struct SizeCase {
  std::int64_t size;
  const char* comma;  // locale with "," for thousands and "." for decimals
  const char* dot;    // locale with "." for thousands and "," for decimals
};

TEST(SizePanel, RulesWithBothSeparatorConventions) {
  const TNumberFormat english{",", "."};
  const TNumberFormat german{".", ","};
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
    EXPECT_EQ(FormatSizePanel(c.size, english), c.comma) << c.size;
    EXPECT_EQ(FormatSizePanel(c.size, german), c.dot) << c.size;
  }
}

TEST(AttributePanel, EveryWordOfTheTableAndNothingElse) {
  const std::map<int, const char*> table = {
      {0, "(none)"}, {1, "R"},      {2, "H"},      {3, "R H"},   {4, "S"},     {5, "R S"},
      {6, "H S"},    {7, "R H S"},  {16, "D"},     {32, "A"},    {33, "R A"},  {34, "H A"},
      {35, "R H A"}, {36, "S A"},   {37, "R S A"}, {38, "H S A"}, {39, "R H S A"}};
  for (int word = 0; word < 256; ++word) {
    const auto text = AttributeText(word);
    const auto row = table.find(word);
    if (row == table.end()) {
      EXPECT_FALSE(text.has_value()) << "word " << word << " gave " << *text;
    } else {
      ASSERT_TRUE(text.has_value()) << word;
      EXPECT_EQ(*text, row->second) << word;
    }
  }
  // 128 (a normal file on the old platform) and directory combinations keep the panel.
  EXPECT_FALSE(AttributeText(128).has_value());
  EXPECT_FALSE(AttributeText(faDirectory | faReadOnly).has_value());
}

TEST(FileClass, ByExtensionWithoutRegardToCase) {
  const std::pair<const char*, TFileClass> cases[] = {
      {".jpg", fcJPEG},      {".JPG", fcJPEG},     {".jpeg", fcJPEG},  {".JfIf", fcJPEG},
      {".bmp", fcRaster},    {".PCX", fcRaster},   {".gif", fcGIF},    {".tif", fcTIFF},
      {".TIFF", fcTIFF},     {".ico", fcIcons},    {".icl", fcIcons},  {".dll", fcIcons},
      {".EXE", fcIcons},     {".ocx", fcIcons},    {".wmf", fcMetafile}, {".EMF", fcMetafile},
      {".png", fcRaster},    {".WebP", fcRaster},  {".heic", fcRaster}, {".avif", fcRaster},
      {".jxl", fcRaster},    {".tif2", fcUnrecognised}, {"", fcUnrecognised}, {".", fcUnrecognised}};
  for (const auto& [ext, cls] : cases) EXPECT_EQ(FileClassOf(ext), cls) << ext;
  EXPECT_EQ(ExtensionOf("/a.b/photo.JPG"), ".JPG");
  EXPECT_EQ(ExtensionOf("/a.b/photo"), "");
  EXPECT_EQ(ExtensionOf("archive.tar.gz"), ".gz");
}

TEST(BrowserRules, WhatLoadingEachClassDoes) {
  struct Case {
    TFileClass cls;
    bool progress, icons, layOut;
  };
  const Case cases[] = {
      {fcJPEG, true, false, true},   {fcRaster, false, false, true}, {fcGIF, false, false, true},
      {fcTIFF, false, false, true},  {fcIcons, false, true, false},  {fcMetafile, false, false, true},
      {fcUnrecognised, false, false, false},
  };
  for (const Case& c : cases) {
    const TLoadPlan plan = LoadPlanFor(c.cls);
    EXPECT_EQ(plan.showProgress, c.progress) << c.cls;
    EXPECT_EQ(plan.showIcons, c.icons) << c.cls;
    EXPECT_EQ(plan.layOut, c.layOut) << c.cls;
  }
  EXPECT_FALSE(PlaysAsAnimation(0));
  EXPECT_FALSE(PlaysAsAnimation(1));
  EXPECT_TRUE(PlaysAsAnimation(2));
}

TEST(BrowserRules, WhichViewShowsThePicture) {
  struct Case {
    bool tile, animation;
    TFileClass cls;
    bool fit;
    TBrowserView view;
  };
  const Case cases[] = {
      {false, false, fcJPEG, false, TBrowserView::Raster},
      {false, false, fcGIF, false, TBrowserView::Raster},
      {false, false, fcMetafile, false, TBrowserView::Metafile},
      {false, false, fcJPEG, true, TBrowserView::Fit},
      {false, false, fcMetafile, true, TBrowserView::Fit},
      {true, false, fcJPEG, true, TBrowserView::Tile},
      {true, true, fcGIF, false, TBrowserView::Tile},
      // A playing animation is drawn alone, at any zoom.
      {false, true, fcGIF, false, TBrowserView::Animation},
      {false, true, fcGIF, true, TBrowserView::Animation},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ViewFor(c.tile, c.animation, c.cls, c.fit), c.view)
        << c.tile << c.animation << c.cls << c.fit;
}

TEST(BrowserRules, CommandsEnabledForEachState) {
  const std::optional<bool> keep;
  struct Case {
    const char* what;
    TBrowserState state;
    TCommandChanges layout;
  };
  // {viewHoldsBitmap, animationShown, animatorHasFrame, metafile, pictureShown}
  // -> {imageButtons, editButton, reloadButton, imageCommands, reloadCommand, fileCommands}
  const Case cases[] = {
      {"raster picture", {true, false, false, false, true}, {true, true, keep, true, keep, true}},
      {"empty raster view", {false, false, false, false, false}, {keep, true, keep, keep, keep, keep}},
      {"raster of height but no bitmap", {false, false, false, false, true}, {true, true, keep, keep, keep, true}},
      {"metafile", {false, false, false, true, true}, {true, false, keep, false, true, true}},
      {"metafile drawn into a bitmap", {true, false, false, true, true}, {true, false, keep, true, true, true}},
      {"empty metafile view", {false, false, false, true, false}, {keep, false, keep, keep, keep, keep}},
      {"animation playing", {false, true, true, false, true}, {true, true, keep, true, keep, true}},
      {"animator holding a frame, not shown", {false, false, true, false, false}, {keep, true, keep, keep, keep, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangesAfterLayout(c.state), c.layout) << c.what;

  const TBrowserState empty{};
  const TBrowserState holding{true, false, false, false, true};
  EXPECT_EQ(DisableMenuChanges(empty), (TCommandChanges{keep, keep, keep, false, keep, false}));
  EXPECT_EQ(DisableMenuChanges(holding), (TCommandChanges{keep, keep, keep, keep, keep, false}))
      << "a view holding a bitmap keeps the image commands";
  EXPECT_EQ(EnableMenuChanges(empty), (TCommandChanges{keep, keep, keep, keep, keep, true}));
  EXPECT_EQ(EnableMenuChanges(holding), (TCommandChanges{keep, keep, keep, true, keep, true}));
  EXPECT_EQ(ChangesWithoutFile(empty), (TCommandChanges{false, keep, keep, false, keep, false}));
  // "Clear" leaves Refresh and "R&eload Image" on: they bring the picture back.
  EXPECT_EQ(ChangesAfterClear(empty), (TCommandChanges{false, keep, true, false, true, false}));
}

TEST(BrowserRules, StatusTextsOfLoadedAndFailedFiles) {
  const TNumberFormat english{",", "."};
  TStatusFacts loaded;
  loaded.fileName = "photo.jpg";
  loaded.size = 2048;
  loaded.width = 640;
  loaded.height = 480;
  loaded.typeDescription = "JPEG image";
  loaded.attributes = "A";
  TStatusTexts texts = StatusTextsFor(loaded, english);
  EXPECT_FALSE(texts[0].has_value()) << "the hint panel is not the file's";
  EXPECT_EQ(texts[1], "photo.jpg");
  EXPECT_EQ(texts[2], "2.00 KB");
  EXPECT_EQ(texts[3], "640 x 480");
  EXPECT_EQ(texts[4], "JPEG image");
  EXPECT_EQ(texts[5], "A");

  TStatusFacts outside = loaded;
  outside.listed = false;
  outside.attributes.reset();
  texts = StatusTextsFor(outside, english);
  EXPECT_EQ(texts[4], "File Folder");
  EXPECT_FALSE(texts[5].has_value()) << "a word outside the table keeps the panel";

  TStatusFacts failed = loaded;
  failed.fileName = "broken.bmp";
  failed.loaded = false;
  texts = StatusTextsFor(failed, english);
  EXPECT_EQ(texts[1], "broken.bmp");
  for (int panel : {2, 3, 4}) {
    ASSERT_TRUE(texts[panel].has_value()) << panel;
    EXPECT_TRUE(texts[panel]->empty()) << panel;
  }
  EXPECT_EQ(texts[5], "A");
}

TEST(BrowserRules, ToolbarButtonsNeverOverlap) {
  const std::vector<int> widths = {44, 44, 56, 44};  // the third has a drop-down arrow
  struct Case {
    int room;
    bool captions;
    std::vector<int> xs;  // -1: left out of view
  };
  const Case cases[] = {
      {188, true, {0, 44, 88, 144}},    // exactly enough for the captions
      {500, true, {0, 44, 88, 144}},
      {187, false, {0, 28, 56, 96}},    // one pixel short: glyphs alone
      {124, false, {0, 28, 56, 96}},
      {100, false, {0, 28, 56, -1}},    // the last has no room
      {95, false, {0, 28, -1, -1}},     // the rest wait with the first that has none
      {50, false, {0, -1, -1, -1}},
      {0, false, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    const TToolbarLayout layout = LayoutToolbarButtons(widths, c.room);
    EXPECT_EQ(layout.captions, c.captions) << c.room;
    ASSERT_EQ(layout.buttons.size(), widths.size());
    int end = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const TToolbarSlot& slot = layout.buttons[i];
      EXPECT_EQ(slot.fits ? slot.x : -1, c.xs[i]) << c.room << " button " << i;
      if (!slot.fits) continue;
      EXPECT_GE(slot.x, end) << "no overlap";
      end = slot.x + slot.width;
      EXPECT_LE(end, c.room) << "nothing runs under the zoom box";
    }
  }
}

}  // namespace
}  // namespace lumeno
