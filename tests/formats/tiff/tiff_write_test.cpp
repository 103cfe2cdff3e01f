// The TIFF writer: the exact layouts, the special depths, read-back through our
// reader and through libtiff's tools and ImageMagick, and the safe file write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/tiff/tiff.h"
#include "platform/errors.h"
#include "platform/fileio.h"
#include "reference_tools.h"
#include "test_support.h"

namespace lumeno {
namespace {

// Little-endian bytes built field by field, to state a layout explicitly.
struct Layout : test::TByteBuilderBase<Layout> {
  Layout& entryShort(std::uint16_t tag, std::uint32_t count, std::uint16_t value) {
    return U16(tag).U16(3).U32(count).U16(value).U16(0);
  }
  Layout& entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    return U16(tag).U16(type).U32(count).U32(value);
  }
};

TEST(TiffWriter, EightBitPaletteLayoutByteForByte) {
  TBitmap bitmap;
  bitmap.Reset(3, 2, TPixelFormat::pf8bit);
  TPalette palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQuad(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
  bitmap.SetPalette(palette);
  const int indexes[6] = {0, 1, 2, 253, 254, 255};
  for (int i = 0; i < 6; ++i) bitmap.SetIndex(i % 3, i / 3, indexes[i]);

  Layout e;
  e.Text("II").U16(42).U32(1578);
  // 8-bit colours scaled by 257: 255 is full scale.
  for (int i = 0; i < 256; ++i) e.U16(std::uint16_t(i * 257));
  for (int i = 0; i < 256; ++i) e.U16(std::uint16_t((255 - i) * 257));
  for (int i = 0; i < 256; ++i) e.U16(std::uint16_t((i / 2) * 257));
  ASSERT_EQ(e.Data().size(), 1544u);
  e.U32(877).U32(10).U32(877).U32(10).Text("Quellivant").U8(0).U8(0);  // NUL, then a pad byte
  ASSERT_EQ(e.Data().size(), 1572u);
  for (int v : indexes) e.U8(std::uint8_t(v));  // top row first, no padding
  e.U16(15)
      .entry(254, 4, 1, 0)
      .entryShort(256, 1, 3)
      .entryShort(257, 1, 2)
      .entryShort(258, 1, 8)
      .entryShort(259, 1, 1)
      .entryShort(262, 1, 3)
      .entry(273, 4, 1, 1572)
      .entryShort(277, 1, 1)
      .entry(278, 4, 1, 2)
      .entry(279, 4, 1, 6)
      .entry(282, 5, 1, 1544)
      .entry(283, 5, 1, 1552)
      .entryShort(296, 1, 2)
      .entry(305, 2, 11, 1560)
      .entry(320, 3, 768, 8)
      .U32(0);
  EXPECT_EQ(EncodeBitmapAsTiff(bitmap), e.Data());
}

TEST(TiffWriter, FourBitWidthSevenIsWrittenFourWide) {
  TBitmap bitmap;
  bitmap.Reset(7, 2, TPixelFormat::pf4bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) bitmap.SetIndex(x, y, (x + 7 * y) % 16);
  const TPalette& palette = bitmap.Palette();

  Layout e;
  e.Text("II").U16(42).U32(136);
  for (int i = 0; i < 16; ++i) e.U16(std::uint16_t(palette[i].Red * 257));
  for (int i = 0; i < 16; ++i) e.U16(std::uint16_t(palette[i].Green * 257));
  for (int i = 0; i < 16; ++i) e.U16(std::uint16_t(palette[i].Blue * 257));
  e.U32(877).U32(10).U32(877).U32(10).Text("Quellivant").U8(0).U8(0);
  ASSERT_EQ(e.Data().size(), 132u);
  e.U8(0x01).U8(0x23).U8(0x78).U8(0x9A);  // 4 pixels of each row, 2 bytes per row
  e.U16(15)
      .entry(254, 4, 1, 0)
      .entryShort(256, 1, 4)
      .entryShort(257, 1, 2)
      .entryShort(258, 1, 4)
      .entryShort(259, 1, 1)
      .entryShort(262, 1, 3)
      .entry(273, 4, 1, 132)
      .entryShort(277, 1, 1)
      .entry(278, 4, 1, 2)
      .entry(279, 4, 1, 4)
      .entry(282, 5, 1, 104)
      .entry(283, 5, 1, 112)
      .entryShort(296, 1, 2)
      .entry(305, 2, 11, 120)
      .entry(320, 3, 48, 8)
      .U32(0);
  EXPECT_EQ(EncodeBitmapAsTiff(bitmap), e.Data());
}

Layout rgbLayout(std::uint32_t width, std::uint32_t height, const TBytes& rgbPixels) {
  Layout e;
  // The directory starts on a word boundary: odd pixel data gets a pad byte.
  const std::uint32_t ifd = 42 + ((std::uint32_t(rgbPixels.size()) + 1) & ~1u);
  e.Text("II").U16(42).U32(ifd);
  e.U32(877).U32(10).U32(877).U32(10).U16(8).U16(8).U16(8).Text("Quellivant").U8(0).U8(0);
  e.Bytes(rgbPixels);
  if (rgbPixels.size() % 2) e.U8(0);
  e.U16(15)
      .entry(254, 4, 1, 0)
      .entryShort(256, 1, std::uint16_t(width))
      .entryShort(257, 1, std::uint16_t(height))
      .entry(258, 3, 3, 24)
      .entryShort(259, 1, 1)
      .entryShort(262, 1, 2)
      .entry(273, 4, 1, 42)
      .entryShort(277, 1, 3)
      .entry(278, 4, 1, height)
      .entry(279, 4, 1, width * 3 * height)
      .entry(282, 5, 1, 8)
      .entry(283, 5, 1, 16)
      .entryShort(284, 1, 1)
      .entryShort(296, 1, 2)
      .entry(305, 2, 11, 30)
      .U32(0);
  return e;
}

TEST(TiffWriter, RgbLayoutByteForByteFrom24And32Bits) {
  for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap bitmap(3, 2, format);
    TBytes expected;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const std::uint8_t r = std::uint8_t(10 * x + 1), g = std::uint8_t(100 + y), b = std::uint8_t(200 + x + y);
        bitmap.SetPixel(x, y, RGB(r, g, b));
        expected.insert(expected.end(), {r, g, b});
      }
    if (format == TPixelFormat::pf32bit) bitmap.ScanLine(0)[3] = 0xEE;  // the dropped fourth byte
    EXPECT_EQ(EncodeBitmapAsTiff(bitmap), rgbLayout(3, 2, expected).Data()) << BitsPerPixel(format);
  }
}

TEST(TiffWriter, FifteenAndSixteenBitsAreWidenedFirst) {
  for (TPixelFormat format : {TPixelFormat::pf15bit, TPixelFormat::pf16bit}) {
    TBitmap bitmap(2, 2, format);
    const TColor colours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    for (int i = 0; i < 4; ++i) bitmap.SetPixel(i % 2, i / 2, colours[i]);
    TBytes expected;
    for (int i = 0; i < 4; ++i) {
      const TColor c = bitmap.GetPixel(i % 2, i / 2);
      expected.insert(expected.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    EXPECT_EQ(EncodeBitmapAsTiff(bitmap), rgbLayout(2, 2, expected).Data()) << BitsPerPixel(format);
  }
}

TEST(TiffWriter, MonochromeGivesAnEmptyFile) {
  test::TempDir dir;
  const std::string name = dir.file("mono.tif");
  test::WriteFileBytes(name, TBytes(100, 0xAB));
  TBitmap bitmap(8, 8, TPixelFormat::pf1bit);
  TTiffMessageCollector sink;
  EXPECT_TRUE(WriteBitmapAsTiff(bitmap, name, sink));
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

TEST(TiffWriter, ReplacesAnExistingFileAndLeavesNoTemporaryBehind) {
  test::TempDir dir;
  const std::string name = dir.file("out.tif");
  test::WriteFileBytes(name, TBytes(5000, 1));
  TBitmap bitmap(2, 1, TPixelFormat::pf24bit);
  TTiffMessageCollector sink;
  ASSERT_TRUE(WriteBitmapAsTiff(bitmap, name, sink));
  EXPECT_EQ(test::ReadFileBytes(name), EncodeBitmapAsTiff(bitmap));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TiffWriter, FailureIsReportedNotRaised) {
  test::TempDir dir;
  const std::string name = dir.file("missing-folder/out.tif");
  TBitmap bitmap(2, 1, TPixelFormat::pf24bit);
  TTiffMessageCollector sink;
  EXPECT_FALSE(WriteBitmapAsTiff(bitmap, name, sink));
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_NE(sink.Messages[0].find("out.tif"), std::string::npos) << sink.Messages[0];
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(TiffWriter, RefusesSizesTheShortFieldsCannotHold) {
  TBitmap bitmap(70000, 1, TPixelFormat::pf8bit);
  EXPECT_THROW(EncodeBitmapAsTiff(bitmap), EInvalidGraphic);
  TTiffMessageCollector sink;
  test::TempDir dir;
  EXPECT_FALSE(WriteBitmapAsTiff(bitmap, dir.file("wide.tif"), sink));
  EXPECT_EQ(sink.Messages.size(), 1u);
}

// ---------------------------------------------------------------- read back

TBitmap sample(TPixelFormat format, int width, int height) {
  TBitmap bitmap;
  bitmap.Reset(width, height, format);
  if (bitmap.IsIndexed()) {
    const int n = 1 << bitmap.BitsPerPixel();
    TPalette palette(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) palette[i] = RGBQuad(std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 13));
    bitmap.SetPalette(palette);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) bitmap.SetIndex(x, y, (x * 3 + y * 5) % n);
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        bitmap.SetPixel(x, y, RGB(std::uint8_t(x * 9), std::uint8_t(y * 11), std::uint8_t(x ^ y)));
  }
  return bitmap;
}

struct RoundTripCase {
  TPixelFormat format;
  int width, height;
  int readBits;
};

class TiffRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TiffRoundTripTest, ReadsBackThroughOurReaderAndTheReferenceTools) {
  const RoundTripCase& c = GetParam();
  const TBitmap original = sample(c.format, c.width, c.height);
  test::TempDir dir;
  const std::string name = dir.file("round.tif");
  TTiffMessageCollector sink;
  ASSERT_TRUE(WriteBitmapAsTiff(original, name, sink));

  // The directory begins on a word boundary, whatever the pixel data's length.
  const TBytes written = test::ReadFileBytes(name);
  ASSERT_GE(written.size(), 8u);
  const std::uint32_t ifd = written[4] | written[5] << 8 | written[6] << 16 | std::uint32_t(written[7]) << 24;
  EXPECT_EQ(ifd % 2, 0u) << ifd;

  TBitmap back;
  ASSERT_TRUE(ReadTiffIntoBitmap(name, back, sink)) << (sink.Messages.empty() ? "" : sink.Messages[0]);
  ASSERT_EQ(back.Width(), c.width);
  ASSERT_EQ(back.Height(), c.height);
  EXPECT_EQ(back.BitsPerPixel(), c.readBits);
  if (original.IsIndexed()) {
    EXPECT_EQ(back.Palette(), original.Palette());
  }
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(back.GetPixel(x, y), original.GetPixel(x, y)) << x << "," << y;

  if (!test::HaveTool("tiffinfo") || !test::HaveTool("convert"))
    GTEST_SKIP() << "libtiff-tools or ImageMagick missing: third-party read-back skipped";
  const auto info = test::RunCommand("tiffinfo " + test::ShellQuote(name));
  ASSERT_TRUE(info.has_value()) << "tiffinfo refused the file";
  const std::string text(info->begin(), info->end());
  EXPECT_NE(text.find("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Software: Quellivant"), std::string::npos) << text;
  // No warning about the files we write (the Software value ends in its NUL).
  const auto all = test::RunCommand("{ tiffinfo " + test::ShellQuote(name) + " 2>&1; }");
  ASSERT_TRUE(all.has_value());
  const std::string everything(all->begin(), all->end());
  EXPECT_EQ(everything.find("arning"), std::string::npos) << everything;
  EXPECT_NE(text.find("Resolution: 87.7, 87.7 pixels/inch"), std::string::npos) << text;
  const auto rgb = test::MagickRgb(name);
  ASSERT_TRUE(rgb.has_value());
  ASSERT_EQ(rgb->size(), std::size_t(c.width) * c.height * 3);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const std::uint8_t* p = rgb->data() + (std::size_t(y) * c.width + x) * 3;
      const TColor want = original.GetPixel(x, y);
      // The colour map is written scaled by 257, as the reference reads it back.
      const int tolerance = 0;
      ASSERT_LE(std::abs(p[0] - GetRValue(want)), tolerance) << x << "," << y;
      ASSERT_LE(std::abs(p[1] - GetGValue(want)), tolerance) << x << "," << y;
      ASSERT_LE(std::abs(p[2] - GetBValue(want)), tolerance) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, TiffRoundTripTest,
                         ::testing::Values(RoundTripCase{TPixelFormat::pf8bit, 17, 5, 8},
                                           RoundTripCase{TPixelFormat::pf8bit, 256, 3, 8},
                                           RoundTripCase{TPixelFormat::pf4bit, 12, 4, 4},
                                           RoundTripCase{TPixelFormat::pf24bit, 13, 7, 24},
                                           RoundTripCase{TPixelFormat::pf32bit, 5, 9, 24}));

}  // namespace
}  // namespace lumeno
