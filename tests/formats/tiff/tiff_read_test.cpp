// The TIFF reader: real files against ImageMagick, small built files for each
// branch and each message, hostile structures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/tiff/tiff.h"
#include "reference_tools.h"
#include "test_support.h"
#include "../../data/hostile_files.h"
#include "tiff_builder.h"

namespace lumeno {
namespace {

using test::TiffBuilder;

std::string compressed(const std::string& kind) {
  return "Cant read compressed " + kind + "\n\nfeel free to implement this type of image\nand send it back to " +
         std::string(STiffContactAddress);
}

struct ReadResult {
  bool ok;
  std::vector<std::string> messages;
  TBitmap bitmap;
};

ReadResult readBytes(const TBytes& bytes, const TBitmap& before = TBitmap()) {
  TFileTiff file;
  file.SetData(bytes, "test.tif");
  ReadResult r{false, {}, before};
  TTiffMessageCollector sink;
  r.ok = ReadTiffIntoBitmap(file, r.bitmap, sink);
  r.messages = sink.Messages;
  return r;
}

// A recognisable bitmap to see whether a failed read left it alone.
TBitmap sentinel() {
  TBitmap b(3, 2, TPixelFormat::pf24bit);
  b.SetPixel(1, 1, RGB(10, 20, 30));
  return b;
}

// ---------------------------------------------------------------- real files

// Same: pixel for pixel. Palette: the reference scales 16-bit colour maps by
// 257 where the reader keeps the high byte, so components may differ by 1.
enum class Compare { None, Same, Palette };

struct FixtureCase {
  const char* file;
  bool loads;
  int width, height, bits;
  std::vector<std::string> messages;
  Compare compare;
  int page;  // page ImageMagick is asked for (the last one)
};

class TiffFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(TiffFixtureTest, ReadsLikeTheReferenceOrRefusesWithTheMessage) {
  const FixtureCase& c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, std::string("tiff/") + c.file);
  TBitmap bitmap = sentinel();
  const TBitmap before = bitmap;
  TTiffMessageCollector sink;
  const bool ok = ReadTiffIntoBitmap(path, bitmap, sink);
  std::vector<std::string> expected = c.messages;
  for (auto& m : expected)
    if (m == "<not valid>") m = "<" + path + "> is not a valid TIFF file";
  EXPECT_EQ(sink.Messages, expected);
  EXPECT_EQ(ok, c.loads);
  if (!c.loads) {
    EXPECT_EQ(bitmap, before) << "a refused file must leave the bitmap alone";
    return;
  }
  ASSERT_EQ(bitmap.Width(), c.width);
  ASSERT_EQ(bitmap.Height(), c.height);
  ASSERT_EQ(bitmap.BitsPerPixel(), c.bits);
  if (c.compare == Compare::None) return;
  if (!test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick convert not installed: pixels not compared";
  const auto rgb = test::MagickRgb(path + "[" + std::to_string(c.page) + "]");
  ASSERT_TRUE(rgb.has_value());
  ASSERT_EQ(rgb->size(), std::size_t(c.width) * c.height * 3);
  int mismatches = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const std::uint8_t* p = rgb->data() + (std::size_t(y) * c.width + x) * 3;
      const TColor want = RGB(p[0], p[1], p[2]);
      const TColor ours = bitmap.GetPixel(x, y);
      const int tolerance = c.compare == Compare::Palette ? 1 : 0;
      const bool close = std::abs(GetRValue(ours) - p[0]) <= tolerance &&
                         std::abs(GetGValue(ours) - p[1]) <= tolerance && std::abs(GetBValue(ours) - p[2]) <= tolerance;
      if (!close && mismatches++ < 5)
        ADD_FAILURE() << c.file << " pixel " << x << "," << y << ": ours " << std::hex << bitmap.GetPixel(x, y)
                      << " reference " << want;
    }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SharedFixtures, TiffFixtureTest,
    ::testing::Values(
        FixtureCase{"libtiff-miniswhite-1c-1b.tiff", true, 157, 151, 1, {}, Compare::Same, 0},
        FixtureCase{"imagers-l1.tiff", true, 100, 100, 1, {}, Compare::Same, 0},
        FixtureCase{"zig-sample-monob-raw.tiff", true, 640, 426, 1, {}, Compare::Same, 0},
        FixtureCase{"pillow-hopper4.tif", true, 128, 128, 4, {}, Compare::Same, 0},
        // Greyscale WhiteIsZero keeps the ramp with 0 as black; the reference shows this file alike.
        FixtureCase{"pillow-hopper4I.tif", true, 128, 128, 4, {}, Compare::Same, 0},
        // FillOrder is not read: decoded, but not like the reference.
        FixtureCase{"pillow-hopper4R.tif", true, 128, 128, 4, {}, Compare::None, 0},
        FixtureCase{"libtiff-minisblack-1c-8b.tiff", true, 157, 151, 8, {}, Compare::Same, 0},
        FixtureCase{"zig-sample-grayscale8-raw.tiff", true, 128, 128, 8, {}, Compare::Same, 0},
        FixtureCase{"libtiff-palette-1c-4b.tiff", true, 157, 151, 4, {}, Compare::Palette, 0},
        FixtureCase{"libtiff-palette-1c-8b.tiff", true, 157, 151, 8, {}, Compare::Palette, 0},
        FixtureCase{"zig-sample-pal8-raw.tiff", true, 128, 128, 8, {}, Compare::Palette, 0},
        FixtureCase{"libtiff-rgb-3c-8b.tiff", true, 157, 151, 24, {}, Compare::Same, 0},
        FixtureCase{"pillow-hopper.tif", true, 128, 128, 24, {}, Compare::Same, 0},
        FixtureCase{"zig-be-sample-rgb24-single-strip.tiff", true, 128, 128, 24, {}, Compare::Same, 0},
        // Multi-page: the last page stays in the bitmap.
        FixtureCase{"pillow-multipage.tiff", true, 20, 20, 1, {}, Compare::Palette, 2},
        FixtureCase{"pillow-multipage-mmap.tiff", true, 20, 20, 8, {}, Compare::Palette, 2},
        // 16-bit grey is neither bilevel nor 4/8-bit grey: skipped without a word.
        FixtureCase{"libtiff-minisblack-1c-16b.tiff", false, 0, 0, 0, {}, Compare::None, 0},
        FixtureCase{"pillow-hopper_lzw.tif", false, 0, 0, 0, {compressed("RGB Full Color Image")}, Compare::None, 0},
        FixtureCase{"pillow-pil168.tif", false, 0, 0, 0, {compressed("RGB Full Color Image")}, Compare::None, 0},
        FixtureCase{"zig-sample-grayscale8-packbits.tiff", false, 0, 0, 0, {compressed("Gray Scale Image")},
                    Compare::None, 0},
        FixtureCase{"zig-sample-grayscale8-deflate.tiff", false, 0, 0, 0, {compressed("Gray Scale Image")},
                    Compare::None, 0},
        FixtureCase{"pillow-hopper_g4.tif", false, 0, 0, 0, {compressed("bilevel image")}, Compare::None, 0},
        // Two directories, each refused with its own kind's text.
        FixtureCase{"pillow-compression.tif", false, 0, 0, 0,
                    {compressed("bilevel image"), compressed("Gray Scale Image")}, Compare::None, 0},
        FixtureCase{"pillow-hopper_bigtiff.tif", false, 0, 0, 0, {"<not valid>"}, Compare::None, 0}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Every prefix of every real file: no crash, and either a clean result or a message.
TEST(TiffTruncation, EveryPrefixOfTheRealFilesFailsCleanly) {
  LUMENO_REQUIRE_FIXTURE(dir, "tiff");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const TBytes whole = test::ReadFileBytes(entry.path().string());
    const std::size_t step = std::max<std::size_t>(1, whole.size() / 97);
    for (std::size_t n = 0; n < whole.size(); n += step) {
      const TBytes prefix(whole.begin(), whole.begin() + std::ptrdiff_t(n));
      const ReadResult r = readBytes(prefix);
      if (r.ok) {
        EXPECT_FALSE(r.bitmap.Empty()) << entry.path() << " cut at " << n;
      }
    }
  }
}

// ---------------------------------------------------------------- header and chain

TEST(TiffHeader, InvalidHeadersGiveTheNotValidMessage) {
  const std::vector<TBytes> invalid = {
      {},
      {'I', 'I', 42, 0, 8, 0, 0},           // 7 bytes
      {'I', 'M', 42, 0, 8, 0, 0, 0},        // mixed byte-order mark
      {'I', 'I', 43, 0, 8, 0, 0, 0},        // BigTIFF version
      {'M', 'M', 42, 0, 0, 0, 0, 8},        // 42 in the wrong byte order for MM
      {'B', 'M', 42, 0, 8, 0, 0, 0},
  };
  for (const TBytes& bytes : invalid) {
    TFileTiff file;
    file.SetData(bytes, "bad.tif");
    EXPECT_FALSE(file.Valid());
    TBitmap bitmap = sentinel();
    TTiffMessageCollector sink;
    EXPECT_FALSE(ReadTiffIntoBitmap(file, bitmap, sink));
    EXPECT_EQ(sink.Messages, std::vector<std::string>{"<bad.tif> is not a valid TIFF file"});
    EXPECT_EQ(bitmap, sentinel());
  }
}

TEST(TiffHeader, MissingFileIsNotValidAndNamedInTheMessage) {
  test::TempDir dir;
  const std::string name = dir.file("absent.tif");
  TBitmap bitmap;
  TTiffMessageCollector sink;
  EXPECT_FALSE(ReadTiffIntoBitmap(name, bitmap, sink));
  EXPECT_EQ(sink.Messages, std::vector<std::string>{"<" + name + "> is not a valid TIFF file"});
}

TEST(TiffHeader, FirstDirectoryBelowEightIsValidButEmptyAndSilent) {
  for (std::uint8_t offset : {0, 4, 7}) {
    const TBytes bytes = {'I', 'I', 42, 0, offset, 0, 0, 0, 0, 0, 0, 0};
    TFileTiff file;
    file.SetData(bytes, "x.tif");
    EXPECT_TRUE(file.Valid());
    EXPECT_EQ(file.Count(), 0u);
    const ReadResult r = readBytes(bytes, sentinel());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.bitmap, sentinel());
  }
}

// An 8-bit greyscale page whose pixels are `value`.
std::uint32_t addGreyPage(TiffBuilder& t, int width, int height, std::uint8_t value) {
  TBytes pixels(std::size_t(width) * height, value);
  return t.NewIfd()
      .Short(256, std::uint16_t(width))
      .Short(257, std::uint16_t(height))
      .Short(258, 8)
      .Short(259, 1)
      .Short(262, 1)
      .Strip(pixels)
      .Add();
}

TEST(TiffChain, DirectoryLoopIsCutAtTheFirstRepeat) {
  for (bool selfLoop : {true, false}) {
    TiffBuilder t;
    const std::uint32_t first = addGreyPage(t, 2, 2, 11);
    const std::uint32_t second = addGreyPage(t, 3, 1, 22);
    t.SetNext(selfLoop ? first : second, first);
    TFileTiff file;
    file.SetData(t.Bytes(), "loop.tif");
    ASSERT_TRUE(file.Valid());
    EXPECT_TRUE(file.LoopCut());
    EXPECT_EQ(file.Count(), selfLoop ? 1u : 2u);
    const ReadResult r = readBytes(t.Bytes());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bitmap.Width(), selfLoop ? 2 : 3);
  }
}

TEST(TiffChain, TwoPagesLeaveTheSecond) {
  TiffBuilder t;
  addGreyPage(t, 2, 2, 11);
  addGreyPage(t, 3, 1, 22);
  const ReadResult r = readBytes(t.Bytes());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bitmap.Width(), 3);
  EXPECT_EQ(r.bitmap.Height(), 1);
  EXPECT_EQ(r.bitmap.GetIndex(2, 0), 22);
}

TEST(TiffChain, ALaterPageThatFailsKeepsTheEarlierOne) {
  TiffBuilder t;
  addGreyPage(t, 2, 2, 11);
  t.NewIfd().Short(257, 2).Short(259, 1).Short(262, 1).Short(258, 8).Add();  // no width
  addGreyPage(t, 4, 1, 33);
  const ReadResult r = readBytes(t.Bytes());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, std::vector<std::string>{"Error reading tag Image Width"});
  // Abandoning a page goes on with the next one.
  EXPECT_EQ(r.bitmap.Width(), 4);
}

TEST(TiffChain, AFailedLastPageLeavesTheLastGoodOne) {
  TiffBuilder t;
  addGreyPage(t, 2, 2, 11);
  addGreyPage(t, 3, 1, 22);
  t.NewIfd().Short(257, 2).Short(259, 1).Short(262, 1).Short(258, 8).Add();  // no width
  TBitmap before = sentinel();
  const ReadResult r = readBytes(t.Bytes(), before);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, std::vector<std::string>{"Error reading tag Image Width"});
  EXPECT_EQ(r.bitmap.Width(), 3);
  EXPECT_EQ(r.bitmap.GetIndex(2, 0), 22);
}

// 60,000 valid pages naming one 8 MiB strip: only the page shown is decoded,
// and it is the last page, as when every page was read in turn.
TEST(TiffChain, ManyPagesShowTheLast) {
  const TBytes bytes = hostile::TiffManyPagesOneStrip(60000);
  TFileTiff file;
  file.SetData(bytes, "many.tif");
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(file.Count(), 60000u);
  const ReadResult r = readBytes(bytes);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.messages.empty());
  ASSERT_EQ(r.bitmap.Width(), 2048);
  ASSERT_EQ(r.bitmap.Height(), 4096);
  EXPECT_EQ(r.bitmap.PixelFormat(), TPixelFormat::pf8bit);
  for (int y : {0, 1, 255, 256, 4095}) EXPECT_EQ(r.bitmap.GetIndex(100, y), y & 255) << y;
}

// Pages naming one strip table: the table is checked once, and the last
// page is shown. Tables that overlap entry by entry are no shared table, and
// checking each would cost pages x strips: past what the file's size can
// hold the reading stops with one message.
TEST(TiffChain, SharedAndOverlappingStripTables) {
  const ReadResult shared = readBytes(hostile::TiffPagesSharingStripTables(1100, 16384));
  EXPECT_TRUE(shared.ok);
  EXPECT_TRUE(shared.messages.empty());
  ASSERT_EQ(shared.bitmap.Width(), 8);
  ASSERT_EQ(shared.bitmap.Height(), 16384);
  for (int y : {0, 1, 16383}) EXPECT_EQ(shared.bitmap.GetIndex(3, y), 3 * 32) << y;

  const ReadResult overlapping = readBytes(hostile::TiffPagesSharingStripTables(1100, 16384, true));
  EXPECT_FALSE(overlapping.ok);
  EXPECT_EQ(overlapping.messages,
            std::vector<std::string>{"Error reading image data: the strip tables overlap too often to be checked"});
  // Two overlapping tables are within what the file could hold apart.
  const ReadResult few = readBytes(hostile::TiffPagesSharingStripTables(2, 16384, true));
  EXPECT_TRUE(few.ok);
  EXPECT_TRUE(few.messages.empty());
}

// A shared table with a strip outside the file fails every page that names
// it, each with the page's own message, as when each page was checked.
TEST(TiffChain, ASharedTableWithABadStripFailsEveryPage) {
  TBytes bytes = hostile::TiffPagesSharingStripTables(3, 4);
  // The third strip's offset (the table starts after the 8 data bytes).
  test::Write32At(bytes, 16 + 2 * 4, 0x7FFFFFFF);
  TBitmap before = sentinel();
  const ReadResult r = readBytes(bytes, before);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, std::vector<std::string>(3, "Error reading image data"));
  EXPECT_EQ(r.bitmap.Width(), before.Width());
}

TEST(TiffLimits, APageOverTheDecodedSizeLimitIsAbandonedWithItsSize) {
  TiffBuilder t;
  addGreyPage(t, 2, 2, 11);
  addGreyPage(t, 1000, 1000, 22);
  TFileTiff file;
  file.SetData(t.Bytes(), "limit.tif");
  TBitmap bitmap;
  TTiffMessageCollector sink;
  TDecodeLimits tight;
  tight.MaxMegapixels = 0;  // nothing passes
  EXPECT_FALSE(ReadTiffIntoBitmap(file, bitmap, sink, tight));
  EXPECT_TRUE(bitmap.Empty());
  tight.MaxMegapixels = 1;
  sink.Messages.clear();
  EXPECT_TRUE(ReadTiffIntoBitmap(file, bitmap, sink, tight));
  EXPECT_EQ(bitmap.Width(), 1000);
  // A page one row over the limit is abandoned with its size; the next one reads.
  TiffBuilder over;
  addGreyPage(over, 2, 2, 11);
  addGreyPage(over, 1000, 1001, 22);
  addGreyPage(over, 3, 1, 33);
  file.SetData(over.Bytes(), "over.tif");
  sink.Messages.clear();
  EXPECT_FALSE(ReadTiffIntoBitmap(file, bitmap, sink, tight));
  EXPECT_EQ(sink.Messages, std::vector<std::string>{
                               "Picture too large: 1000 x 1001 pixels (1 megapixels) is more than the limit of 1 megapixels"});
  EXPECT_EQ(bitmap.Width(), 3);
}

TEST(TiffChain, MissingPhotometricStopsTheWholeFile) {
  TiffBuilder t;
  addGreyPage(t, 2, 2, 11);
  t.NewIfd().Short(256, 2).Short(257, 2).Short(259, 1).Add();
  addGreyPage(t, 4, 1, 33);
  const ReadResult r = readBytes(t.Bytes());
  EXPECT_EQ(r.messages, std::vector<std::string>{"Error reading tag Photometric interpretation"});
  EXPECT_EQ(r.bitmap.Width(), 2) << "the page after the stop must not be read";
}

TEST(TiffChain, DirectoryOutsideTheFileReadsAsEmpty) {
  TiffBuilder t;
  const std::uint32_t first = addGreyPage(t, 2, 2, 11);
  t.SetNext(first, 0x7FFFFFF0);
  const ReadResult r = readBytes(t.Bytes());
  EXPECT_EQ(r.bitmap.Width(), 2);
  EXPECT_EQ(r.messages, std::vector<std::string>{"Error reading tag Photometric interpretation"});
}

TEST(TiffChain, EntriesCutByTheEndOfFileAreDropped) {
  TiffBuilder t;
  addGreyPage(t, 2, 2, 11);
  TBytes bytes = t.Bytes();
  bytes.resize(bytes.size() - 4 - 12 * 2);  // next offset and the last two entries gone
  TFileTiff file;
  file.SetData(bytes, "cut.tif");
  ASSERT_EQ(file.Count(), 1u);
  EXPECT_EQ(file.Image(0).EntriesCutOff(), 2u);
  EXPECT_EQ(file.Image(0).NextIFDOffset(), 0u);
}

TEST(TiffDirectory, LastEntryWithATagWins) {
  TiffBuilder t;
  t.NewIfd()
      .Short(256, 9)
      .Short(257, 1)
      .Short(258, 8)
      .Short(259, 1)
      .Short(262, 1)
      .Strip(TBytes{1, 2, 3})
      .Short(256, 3)
      .Add();
  const ReadResult r = readBytes(t.Bytes());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bitmap.Width(), 3);
}

// ---------------------------------------------------------------- kinds

struct KindCase {
  const char* name;
  bool littleEndian;
  int photometric;
  int bits;  // 0 = no BitsPerSample entry
  int width, height;
  TBytes pixels;
  std::vector<TColor> colorMap;  // palette kind only
  std::vector<TColor> expected;  // row by row
  int expectedBits;
};

class TiffKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(TiffKindTest, DecodesEachKindInBothByteOrders) {
  const KindCase& c = GetParam();
  TiffBuilder t(c.littleEndian);
  auto ifd = t.NewIfd();
  ifd.Short(256, std::uint16_t(c.width)).Short(257, std::uint16_t(c.height)).Short(259, 1).Short(262, std::uint16_t(c.photometric));
  if (c.bits == 24)
    ifd.Shorts(258, {8, 8, 8}).Short(277, 3);
  else if (c.bits)
    ifd.Short(258, std::uint16_t(c.bits));
  if (!c.colorMap.empty()) {
    const std::size_t n = c.colorMap.size();
    std::vector<std::uint16_t> map(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
      // Low bytes that differ from the high ones: only the high byte may count.
      map[i] = std::uint16_t(GetRValue(c.colorMap[i]) << 8 | 0x7F);
      map[n + i] = std::uint16_t(GetGValue(c.colorMap[i]) << 8 | 0xFF);
      map[2 * n + i] = std::uint16_t(GetBValue(c.colorMap[i]) << 8 | 0x01);
    }
    ifd.Shorts(320, map);
  }
  ifd.Strip(c.pixels).Add();
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  ASSERT_EQ(r.bitmap.Width(), c.width);
  ASSERT_EQ(r.bitmap.Height(), c.height);
  EXPECT_EQ(r.bitmap.BitsPerPixel(), c.expectedBits);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      EXPECT_EQ(r.bitmap.GetPixel(x, y), c.expected[std::size_t(y) * c.width + x]) << c.name << " " << x << "," << y;
}

constexpr TColor W = RGB(255, 255, 255), K = RGB(0, 0, 0);
TColor grey(int v) { return RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)); }

std::vector<KindCase> kindCases() {
  std::vector<KindCase> cases;
  for (bool le : {true, false}) {
    // 10 pixels wide: 2 bytes per row, the last 6 bits filler.
    cases.push_back({"WhiteIsZero bilevel", le, 0, 1, 10, 2, {0xA0, 0x40, 0x00, 0xC0},
                     {}, {K, W, K, W, W, W, W, W, W, K, W, W, W, W, W, W, W, W, K, K}, 1});
    cases.push_back({"BlackIsZero bilevel, no BitsPerSample", le, 1, 0, 3, 1, {0xA0}, {}, {W, K, W}, 1});
    // 4-bit grey: i * 255 / 15; WhiteIsZero uses the same ramp (0 is black).
    cases.push_back({"4-bit grey", le, 1, 4, 3, 1, {0x0F, 0x70}, {}, {grey(0), grey(255), grey(119)}, 4});
    cases.push_back({"4-bit grey WhiteIsZero", le, 0, 4, 2, 1, {0x1E}, {}, {grey(17), grey(238)}, 4});
    cases.push_back({"8-bit grey, odd width", le, 1, 8, 5, 2, {0, 1, 2, 3, 4, 250, 251, 252, 253, 254}, {},
                     {grey(0), grey(1), grey(2), grey(3), grey(4), grey(250), grey(251), grey(252), grey(253), grey(254)},
                     8});
    cases.push_back({"8-bit grey WhiteIsZero", le, 0, 8, 2, 1, {0, 200}, {}, {grey(0), grey(200)}, 8});
    cases.push_back({"8-bit palette", le, 3, 8, 3, 1, {2, 0, 1}, {RGB(10, 20, 30), RGB(200, 100, 50), RGB(1, 2, 3)},
                     {RGB(1, 2, 3), RGB(10, 20, 30), RGB(200, 100, 50)}, 8});
    // Indexes past a short colour map keep the grey ramp.
    cases.push_back({"4-bit palette, short map", le, 3, 4, 3, 1, {0x01, 0x50}, {RGB(9, 8, 7), RGB(90, 80, 70)},
                     {RGB(9, 8, 7), RGB(90, 80, 70), grey(5)}, 4});
    cases.push_back({"1-bit palette", le, 3, 1, 2, 1, {0x40}, {RGB(1, 1, 1), RGB(7, 7, 7)},
                     {RGB(1, 1, 1), RGB(7, 7, 7)}, 1});
    cases.push_back({"RGB, odd width", le, 2, 24, 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {},
                     {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)}, 24});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffKindTest, ::testing::ValuesIn(kindCases()), [](const auto& info) {
  std::string name = std::string(info.param.name) + (info.param.littleEndian ? "_II" : "_MM");
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(TiffKinds, RgbBitsPerSampleAsOneValue) {
  TiffBuilder t;
  t.NewIfd().Short(256, 1).Short(257, 1).Short(258, 8).Short(259, 1).Short(262, 2).Strip(TBytes{5, 6, 7}).Add();
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bitmap.GetPixel(0, 0), RGB(5, 6, 7));
}

TEST(TiffKinds, BigEndianLongDimensionsAndRowsPerStrip) {
  TiffBuilder t(false);
  t.NewIfd().Long(256, 2).Long(257, 3).Short(258, 8).Short(259, 1).Short(262, 1).Long(278, 100)
      .Strip(TBytes{1, 2, 3, 4, 5, 6}).Add();
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bitmap.Width(), 2);
  EXPECT_EQ(r.bitmap.Height(), 3);
  EXPECT_EQ(r.bitmap.GetIndex(1, 2), 6);
}

// ---------------------------------------------------------------- strips and rows

TEST(TiffStrips, ShortAndLongArraysWithRowsAcrossStrips) {
  // 3 x 4 pixels, 8-bit, two rows per strip but strips of 6, 4 and 2 bytes, so
  // rows 2 and 3 straddle strips; the strips lie out of order in the file.
  for (bool shorts : {true, false}) {
    for (bool le : {true, false}) {
      TiffBuilder t(le);
      const std::uint32_t c = t.Append({10, 11});
      const std::uint32_t a = t.Append({0, 1, 2, 3, 4, 5});
      const std::uint32_t b = t.Append({6, 7, 8, 9});
      auto ifd = t.NewIfd();
      ifd.Short(256, 3).Short(257, 4).Short(258, 8).Short(259, 1).Short(262, 1).Short(278, 2);
      if (shorts)
        ifd.Shorts(273, {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)}).Shorts(279, {6, 4, 2});
      else
        ifd.Longs(273, {a, b, c}).Longs(279, {6, 4, 2});
      ifd.Add();
      const ReadResult r = readBytes(t.Bytes());
      ASSERT_TRUE(r.ok);
      for (int i = 0; i < 12; ++i) EXPECT_EQ(r.bitmap.GetIndex(i % 3, i / 3), i) << i;
    }
  }
}

TEST(TiffStrips, FirstStripDecidesTheRowSize) {
  // The first strip holds 5 bytes for its one row, so TIFF rows are taken as
  // 5 bytes, padded to 8, and that padded run is cut into the bitmap's rows of
  // 4 bytes (3 pixels): a file that lies about its first strip shows skewed,
  // never reads outside its data.
  TiffBuilder t;
  const std::uint32_t a = t.Append({0, 1, 2, 3, 4});
  const std::uint32_t b = t.Append({5, 6, 7, 8, 9, 10, 11});
  t.NewIfd().Short(256, 3).Short(257, 4).Short(258, 8).Short(259, 1).Short(262, 1).Short(278, 1)
      .Longs(273, {a, b}).Longs(279, {5, 7}).Add();
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok);
  // Padded run: 0 1 2 3 4 _ _ _ | 5 6 7 8 9 _ _ _ | 10 11 0 0 0 _ _ _ | ...
  const std::vector<int> expected = {0, 1, 2, 4, 0, 0, 5, 6, 7, 9, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(r.bitmap.GetIndex(i % 3, i / 3), expected[std::size_t(i)]) << i;
}

TEST(TiffStrips, TwoShortsHeldInTheField) {
  TiffBuilder t;
  const std::uint32_t a = t.Append({1, 2});
  const std::uint32_t b = t.Append({3, 4});
  t.NewIfd().Short(256, 2).Short(257, 2).Short(258, 8).Short(259, 1).Short(262, 1).Short(278, 1)
      .Shorts(273, {std::uint16_t(a), std::uint16_t(b)}).Shorts(279, {2, 2}).Add();
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bitmap.GetIndex(0, 1), 3);
  EXPECT_EQ(r.bitmap.GetIndex(1, 1), 4);
}

TEST(TiffStrips, TablesThatDisagreeGiveABlankPicture) {
  TiffBuilder t;
  const std::uint32_t a = t.Append({9, 9, 9, 9});
  t.NewIfd().Short(256, 2).Short(257, 2).Short(258, 8).Short(259, 1).Short(262, 1)
      .Longs(273, {a, a}).Long(279, 4).Add();
  TFileTiff file;
  file.SetData(t.Bytes(), "x.tif");
  EXPECT_EQ(file.Image(0).StripCount(), 0u);
  EXPECT_FALSE(file.Image(0).Strip(0).has_value());
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bitmap.Width(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.bitmap.GetIndex(i % 2, i / 2), 0);
}

TEST(TiffStrips, ShortDataLeavesTheRestZero) {
  TiffBuilder t;
  const std::uint32_t a = t.Append({7, 7});
  const std::uint32_t b = t.Append({8});
  t.NewIfd().Short(256, 2).Short(257, 3).Short(258, 8).Short(259, 1).Short(262, 1).Long(278, 1)
      .Longs(273, {a, b}).Longs(279, {2, 1}).Add();
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok);
  const std::vector<int> expected = {7, 7, 8, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.bitmap.GetIndex(i % 2, i / 2), expected[std::size_t(i)]) << i;
}

// ---------------------------------------------------------------- messages

struct MessageCase {
  const char* name;
  std::function<void(TiffBuilder&)> build;
  std::vector<std::string> messages;
};

class TiffMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(TiffMessageTest, ShowsTheTextAndLeavesTheBitmap) {
  const MessageCase& c = GetParam();
  TiffBuilder t;
  c.build(t);
  const ReadResult r = readBytes(t.Bytes(), sentinel());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, c.messages);
  EXPECT_EQ(r.bitmap, sentinel());
}

// Everything a page needs except what `skip` names; `photometric` and `bits` chosen.
void page(TiffBuilder& t, int photometric, int bits, std::uint16_t skip = 0, std::uint16_t compression = 1,
          std::uint32_t width = 4, std::uint32_t height = 2) {
  auto ifd = t.NewIfd();
  if (skip != 256) ifd.Long(256, width);
  if (skip != 257) ifd.Long(257, height);
  if (skip != 258 && bits) ifd.Short(258, std::uint16_t(bits));
  if (skip != 259) ifd.Short(259, compression);
  if (skip != 262) ifd.Short(262, std::uint16_t(photometric));
  if (photometric == 3 && skip != 320) ifd.Shorts(320, std::vector<std::uint16_t>(3 << bits, 0x8000));
  ifd.Strip(TBytes(32, 0x55));
  ifd.Add();
}

std::vector<MessageCase> messageCases() {
  return {
      {"NoPhotometric", [](TiffBuilder& t) { page(t, 1, 8, 262); }, {"Error reading tag Photometric interpretation"}},
      {"PhotometricFour", [](TiffBuilder& t) { page(t, 4, 8); }, {"Error evaluating Photometric interpretation: 4"}},
      {"PhotometricYCbCr", [](TiffBuilder& t) { page(t, 6, 8); }, {"Error evaluating Photometric interpretation: 6"}},
      {"NoWidth", [](TiffBuilder& t) { page(t, 1, 8, 256); }, {"Error reading tag Image Width"}},
      {"NoHeight", [](TiffBuilder& t) { page(t, 2, 8, 257); }, {"Error reading tag Image Height"}},
      {"NoCompression", [](TiffBuilder& t) { page(t, 3, 8, 259); }, {"Error reading tag Compression"}},
      {"WidthCheckedBeforeCompression", [](TiffBuilder& t) { page(t, 0, 1, 256, 5); },
       {"Error reading tag Image Width"}},
      {"CompressedBilevel", [](TiffBuilder& t) { page(t, 0, 1, 0, 4); }, {compressed("bilevel image")}},
      {"CompressedGrey", [](TiffBuilder& t) { page(t, 1, 4, 0, 32773); }, {compressed("Gray Scale Image")}},
      {"CompressedPalette", [](TiffBuilder& t) { page(t, 3, 8, 0, 5); }, {compressed("ColorPaletImage")}},
      {"CompressedRgb", [](TiffBuilder& t) { page(t, 2, 8, 0, 7); }, {compressed("RGB Full Color Image")}},
      {"PaletteWithoutBits", [](TiffBuilder& t) { page(t, 3, 0); }, {"Error reading tag Bits Per Sample"}},
      {"PaletteWithoutMap", [](TiffBuilder& t) { page(t, 3, 8, 320); }, {"Error reading tag Color Table Offset"}},
      {"RgbWithoutBits", [](TiffBuilder& t) { page(t, 2, 0); }, {"Error reading tag Bits Per Sample"}},
      {"RgbBitsNotEight", [](TiffBuilder& t) { page(t, 2, 16); }, {"Error: Bits Per Sample (RGB) not 8"}},
      {"RgbBitsArrayNotEight",
       [](TiffBuilder& t) {
         t.NewIfd().Short(256, 1).Short(257, 1).Shorts(258, {8, 8, 16}).Short(259, 1).Short(262, 2)
             .Strip(TBytes(3)).Add();
       },
       {"Error: Bits Per Sample (RGB) not 8"}},
      {"RgbBitsArrayAtWildOffset",
       [](TiffBuilder& t) {
         t.NewIfd().Short(256, 1).Short(257, 1).Raw(258, 3, 3, 0xFFFFFFF0).Short(259, 1).Short(262, 2)
             .Strip(TBytes(3)).Add();
       },
       {"Error reading tag Bits Per Sample"}},
      {"ColorMapPastTheEnd",
       [](TiffBuilder& t) {
         t.NewIfd().Short(256, 1).Short(257, 1).Short(258, 8).Short(259, 1).Short(262, 3).Raw(320, 3, 768, 0xFFFFFF00)
             .Strip(TBytes(1)).Add();
       },
       {"Error reading tag Color Table Offset"}},
      {"StripPastTheEnd",
       [](TiffBuilder& t) {
         t.NewIfd().Short(256, 2).Short(257, 2).Short(258, 8).Short(259, 1).Short(262, 1).Long(273, 8).Long(279, 0xFFFFFF)
             .Add();
       },
       {"Error reading image data"}},
      {"StripOffsetWraps",
       [](TiffBuilder& t) {
         t.NewIfd().Short(256, 2).Short(257, 2).Short(258, 8).Short(259, 1).Short(262, 1).Long(273, 0xFFFFFFFF)
             .Long(279, 4).Add();
       },
       {"Error reading image data"}},
      {"StripTableAtWildOffset",
       [](TiffBuilder& t) {
         t.NewIfd().Short(256, 2).Short(257, 2).Short(258, 8).Short(259, 1).Short(262, 1)
             .Raw(273, 4, 1000000, 0x100).Raw(279, 4, 1000000, 0x200).Add();
       },
       {"Error reading image data"}},
      {"HugeImageInATinyFile", [](TiffBuilder& t) { page(t, 2, 8, 0, 1, 60000, 60000); }, {"Error reading image data"}},
      {"WiderThanTheBitmapForm", [](TiffBuilder& t) { page(t, 1, 8, 0, 1, 70000, 1); }, {"Error reading image data"}},
      {"ZeroWidth", [](TiffBuilder& t) { page(t, 1, 8, 0, 1, 0, 2); }, {"Error reading image data"}},
      {"ZeroHeight", [](TiffBuilder& t) { page(t, 1, 8, 0, 1, 2, 0); }, {"Error reading image data"}},
      {"PaletteOfTwoBits", [](TiffBuilder& t) { page(t, 3, 2); }, {"Error reading image data"}},
      // Photometric 0/1 with a depth that is neither bilevel nor grey: skipped silently.
      {"SixteenBitGreySkipped", [](TiffBuilder& t) { page(t, 1, 16); }, {}},
  };
}

INSTANTIATE_TEST_SUITE_P(Messages, TiffMessageTest, ::testing::ValuesIn(messageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumeno

namespace lumeno {
namespace {

// A file read by name goes through the directory cache and reads strips in
// place; it must give exactly what the same bytes give from memory, also when
// the strip tables are far larger than one cache window.
TEST(TiffFileReading, ByNameEqualsFromMemoryWithLargeStripTables) {
  const int width = 5, height = 3000;
  TiffBuilder t(false);
  std::vector<std::uint32_t> offsets, counts;
  for (int y = 0; y < height; ++y) {
    TBytes row(width);
    for (int x = 0; x < width; ++x) row[std::size_t(x)] = std::uint8_t(x * 50 + y);
    offsets.push_back(t.Append(row));
    counts.push_back(width);
  }
  t.NewIfd().Short(256, width).Short(257, height).Short(258, 8).Short(259, 1).Short(262, 1).Short(278, 1)
      .Longs(273, offsets).Longs(279, counts).Add();
  test::TempDir dir;
  const std::string name = dir.file("strips.tif");
  test::WriteFileBytes(name, t.Bytes());

  TBitmap fromFile, fromMemory;
  TTiffMessageCollector sink;
  ASSERT_TRUE(ReadTiffIntoBitmap(name, fromFile, sink));
  const ReadResult r = readBytes(t.Bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(fromFile, r.bitmap);
  for (int y = 0; y < height; y += 499)
    for (int x = 0; x < width; ++x) EXPECT_EQ(fromFile.GetIndex(x, y), (x * 50 + y) & 0xFF) << x << "," << y;
}

TEST(TiffFileReading, SameNameIsNotParsedAgain) {
  test::TempDir dir;
  const std::string name = dir.file("a.tif");
  TiffBuilder t;
  addGreyPage(t, 2, 2, 11);
  test::WriteFileBytes(name, t.Bytes());
  TFileTiff file;
  file.SetFileName(name);
  ASSERT_TRUE(file.Valid());
  test::WriteFileBytes(name, TBytes{'X'});
  file.SetFileName(name);
  EXPECT_TRUE(file.Valid());
  EXPECT_EQ(file.Count(), 1u);
}

}  // namespace
}  // namespace lumeno
