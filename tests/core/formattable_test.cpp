// The table of formats: every list the windows spell out comes from it word
// for word, every check by extension and by first bytes reads it, and its
// rows keep the lists consistent when one is added.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/fileclass.h"
#include "core/formattable.h"

namespace lumeno {
namespace {

TEST(FormatTable, TheListsAreTheWindowsOwnTexts) {
  // The file list's mask, the search's extensions and the dialogs' filters,
  // as the browser, the editor, the slide show and the batch dialog name them.
  EXPECT_EQ(BrowserFileMask(), "*.pcx;*.jpg;*.jpeg;*.jfif;*.bmp;*.gif;*.tif*;*.tiff;*.wmf;*.ico;*.emf;*.icl;"
            "*.png;*.webp;*.heic;*.heif;*.avif;*.jxl;");
  EXPECT_EQ(SearchExtensions(), (std::vector<std::string>{".pcx", ".ico", ".icl", ".jfif", ".jpeg", ".jpg", ".gif",
                                                          ".bmp", ".tif", ".tiff", ".png", ".webp", ".heic",
                                                          ".heif", ".avif", ".jxl"}));
  EXPECT_EQ(SaveAsFilter(), "All supported Files|*.bmp;*.gif;*.jpg;*.tif;*.jpeg;*.tiff;*.png;*.webp;");
  EXPECT_EQ(SlideShowAddFilter(),
            "All Supported Images|*.jpg; *.bmp; *.gif; *.tif; *.png; *.webp; *.heic; *.heif; *.avif; *.jxl;");
  EXPECT_EQ(BatchAddFilter(),
            "All Supported Images|*.jpg; *.bmp; *.gif; *.tif; *.png; *.webp; *.heic; *.heif; *.avif; *.jxl;");
  EXPECT_EQ(OpenDialogFilter(BrowserFileMask()), "All Supported Files|" + BrowserFileMask());
}

TEST(FormatTable, EachListNumbersItsExtensionsOnceAndWithoutGaps) {
  // A new row must take the next free place in a list, never one taken.
  const std::map<std::string, int TExtensionRow::*> columns = {
      {"mask", &TExtensionRow::mask},
      {"search", &TExtensionRow::search},
      {"saveAs", &TExtensionRow::saveAs},
      {"slideShowAdd", &TExtensionRow::slideShowAdd},
      {"batchAdd", &TExtensionRow::batchAdd}};
  for (const auto& [name, column] : columns) {
    std::vector<int> places;
    for (const TFormatRow& row : FormatTable())
      for (const TExtensionRow& extension : row.extensions)
        if (extension.*column > 0) places.push_back(extension.*column);
    std::sort(places.begin(), places.end());
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], int(i) + 1) << name;
  }
}

TEST(FormatTable, EveryExtensionBelongsToOneRowAndIsWrittenInLowerCase) {
  std::set<std::string> seen;
  for (const TFormatRow& row : FormatTable()) {
    EXPECT_NE(row.looksLike, nullptr) << row.name << " has no magic bytes";
    // A row without extensions is known by its first bytes alone.
    if (!row.extensions.empty()) {
      EXPECT_NE(row.fileClass, fcUnrecognised) << row.name;
    }
    if (row.writing == TWriting::AnyPicture) {
      EXPECT_FALSE(row.extensions.empty()) << row.name;
    }
    for (const TExtensionRow& extension : row.extensions) {
      const std::string text(extension.text);
      EXPECT_TRUE(seen.insert(text).second) << text << " is in two rows";
      ASSERT_GE(text.size(), 2u);
      EXPECT_EQ(text[0], '.');
      EXPECT_EQ(LowerExtensionOf("x" + text), text);
      EXPECT_EQ(FormatRowOfExtension(text), &row) << text;
    }
  }
}

TEST(FormatTable, WrittenFormatsInTagOrderWithTheirNamesAndCaptions) {
  EXPECT_EQ(ConvertTargets(),
            (std::vector<TConvertFormat>{TConvertFormat::Bitmap, TConvertFormat::JPEG, TConvertFormat::GIF,
                                         TConvertFormat::TIFF, TConvertFormat::PNG, TConvertFormat::WebP}));
  const std::vector<std::pair<const char*, const char*>> written = {
      {".bmp", "Windows Bitmap (*.bmp)"},
      {".jpg", "Joint Pictures Expert Group (*.jpeg)"},
      {".gif", "Compuserve Bitmap (*.gif)"},
      {".tif", "Tagged Image File (*.tif)"},
      {".png", "Portable Network Graphics (*.png)"},
      {".webp", "WebP Image (*.webp)"}};
  for (std::size_t tag = 0; tag < written.size(); ++tag) {
    EXPECT_STREQ(ConvertExtension(TConvertFormat(tag)), written[tag].first) << tag;
    EXPECT_EQ(ConvertTargetRow(TConvertFormat(tag)).targetCaption, written[tag].second) << tag;
  }
  EXPECT_EQ(ConvertFormatNames(), (std::vector<std::string>{"bmp", "jpg", "gif", "tif", "png", "webp"}));
  const std::vector<std::pair<const char*, int>> names = {
      {"bmp", 0}, {"BMP", 0}, {"jpg", 1}, {"jpeg", 1}, {"JPEG", 1}, {"gif", 2}, {"tif", 3}, {"tiff", 3},
      {"jfif", -1}, {"pcx", -1}, {"wmf", -1}, {"ico", -1}, {"png", 4}, {"PNG", 4}, {"webp", 5},
      {"heic", -1}, {"avif", -1}, {"jxl", -1}, {"", -1}, {".bmp", -1}, {"x.bmp", -1}};
  for (const auto& [text, tag] : names) {
    TConvertFormat format = TConvertFormat::TIFF;
    EXPECT_EQ(ParseConvertFormat(text, format), tag >= 0) << text;
    if (tag >= 0) {
      EXPECT_EQ(int(format), tag) << text;
    }
  }
}

TEST(FormatTable, ReadingAndSavingByName) {
  // {name, drawn to be read, read by the batch dialog, saved as}
  struct Case {
    const char* name;
    bool drawn, batch;
    TImageFormat saved;  // None: no writer takes the name
  };
  const Case cases[] = {
      {"a.jpg", false, true, TImageFormat::JPEG},      {"a.JPEG", false, true, TImageFormat::JPEG},
      {"a.jfif", false, false, TImageFormat::None},    {"a.bmp", false, true, TImageFormat::BMP},
      {"a.Gif", false, true, TImageFormat::GIF},       {"a.tif", false, true, TImageFormat::TIFF},
      {"a.tiff", false, true, TImageFormat::TIFF},     {"a.pcx", false, false, TImageFormat::None},
      {"a.ico", true, false, TImageFormat::None},      {"a.ICL", true, false, TImageFormat::None},
      {"a.dll", true, false, TImageFormat::None},      {"a.exe", true, false, TImageFormat::None},
      {"a.ocx", true, false, TImageFormat::None},      {"a.wmf", true, false, TImageFormat::Metafile},
      {"a.EMF", true, false, TImageFormat::Metafile},  {"a.png", false, true, TImageFormat::PNG},
      {"a.webp", false, true, TImageFormat::WebP},     {"a.HEIC", false, true, TImageFormat::None},
      {"a.heif", false, true, TImageFormat::None},     {"a.avif", false, true, TImageFormat::None},
      {"a.jxl", false, true, TImageFormat::None},
      {"noextension", false, false, TImageFormat::None}, {"/d.jpg/noext", false, false, TImageFormat::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodingNeedsGui(c.name), c.drawn) << c.name;
    EXPECT_EQ(IsBatchSource(c.name), c.batch) << c.name;
    const TFormatRow* saved = SavedFormatOf(c.name);
    EXPECT_EQ(saved ? saved->format : TImageFormat::None, c.saved) << c.name;
  }
  EXPECT_EQ(SavedFormatOf("a.wmf")->writing, TWriting::OwnKind) << "only a metafile is written as one";
  EXPECT_EQ(SavedExtensionsText(), ".bmp, .gif, .jpg, .tif, .png or .webp");
}

// The first bytes of a file of each format, and what must not pass for one.
struct ContentCase {
  const char* name;
  std::vector<std::uint8_t> head;
  TImageFormat format;
};

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(std::max(bytes.size(), size), 0);
  return bytes;
}

std::vector<ContentCase> contentCases() {
  std::vector<std::uint8_t> exe = padded({'M', 'Z'}, 0x80);
  exe[0x3C] = 0x40;
  exe[0x40] = 'P', exe[0x41] = 'E';
  std::vector<std::uint8_t> ne = exe;
  ne[0x40] = 'N', ne[0x41] = 'E';
  std::vector<std::uint8_t> emf = padded({1, 0, 0, 0}, 44);
  emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
  return {
      {"bmp", padded({'B', 'M'}, 54), TImageFormat::BMP},
      {"gif87a", padded({'G', 'I', 'F', '8', '7', 'a'}, 13), TImageFormat::GIF},
      {"gif89a", padded({'G', 'I', 'F', '8', '9', 'a'}, 13), TImageFormat::GIF},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, TImageFormat::JPEG},
      {"tiff_intel", {'I', 'I', 42, 0, 8, 0, 0, 0}, TImageFormat::TIFF},
      {"tiff_motorola", {'M', 'M', 0, 42, 0, 0, 0, 8}, TImageFormat::TIFF},
      {"pcx", padded({10, 5, 1, 8}, 128), TImageFormat::PCX},
      {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, TImageFormat::PNG},
      {"webp", {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'}, TImageFormat::WebP},
      {"heic", {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'},
       TImageFormat::HEIF},
      {"avif", {0, 0, 0, 20, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0, 'a', 'v', 'i', 'f'}, TImageFormat::HEIF},
      {"jxl_codestream", {0xFF, 0x0A, 0xFA, 0x7F}, TImageFormat::JXL},
      {"jxl_container", {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}, TImageFormat::JXL},
      {"ico", padded({0, 0, 1, 0, 1, 0}, 22), TImageFormat::Icons},
      {"pe", exe, TImageFormat::Icons},
      {"ne", ne, TImageFormat::Icons},
      {"wmf_placeable", padded({0xD7, 0xCD, 0xC6, 0x9A}, 22), TImageFormat::Metafile},
      {"wmf_standard", padded({1, 0, 9, 0, 0, 3}, 18), TImageFormat::Metafile},
      {"emf", emf, TImageFormat::Metafile},
      {"text", {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'}, TImageFormat::None},
      {"mz_without_header", padded({'M', 'Z'}, 0x80), TImageFormat::None},
      {"short_pcx", {10, 5, 1, 8}, TImageFormat::None},
      {"empty", {}, TImageFormat::None},
  };
}

class FormatOfContents : public ::testing::TestWithParam<ContentCase> {};

TEST_P(FormatOfContents, TheFirstBytesNameOneRow) {
  const ContentCase& c = GetParam();
  const TFormatRow* row = FormatRowOfContents(c.head);
  EXPECT_EQ(row ? row->format : TImageFormat::None, c.format);
  // No other row claims the same bytes.
  int claims = 0;
  for (const TFormatRow& other : FormatTable()) claims += other.looksLike(c.head);
  EXPECT_EQ(claims, c.format == TImageFormat::None ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Heads, FormatOfContents, ::testing::ValuesIn(contentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumeno
