// Device-independent bitmaps read one way wherever they come from: each
// bitmap below is decoded as a BMP file, as the bitmap of a metafile record
// and, where icons allow its kind, as an icon image, and all must give the
// pixels written here by hand (or all refuse it).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "platform/bitmap.h"
#include "platform/dib.h"
#include "platform/errors.h"
#include "platform/iconfile.h"

namespace lumeno {
namespace {

using test::TByteBuilder;

constexpr std::uint32_t K = 0xFF000000, W = 0xFFFFFFFF, R = 0xFFFF0000;

// The parts of a bitmap: its information header (height as the picture's,
// not doubled), what follows it before the pixels (masks, colour table), and
// the pixels.
struct TDibCase {
  const char* name;
  TBytes header;
  TBytes table;
  TBytes pixels;
  // The pixels, top row first, as 0xAARRGGBB; empty: every reader refuses.
  std::vector<std::uint32_t> expected;
  // Whether the case can be an icon image: a run-length image cannot, nor a
  // cut one (the mask that follows an icon's pixels would complete them).
  bool icon = true;
  friend void PrintTo(const TDibCase& c, std::ostream* os) { *os << c.name; }
};

// A 40-byte information header.
TBytes infoHeader(int width, int height, int bits, std::uint32_t compression = 0, std::uint32_t colours = 0) {
  return TByteBuilder()
      .U32(40).U32(std::uint32_t(width)).U32(std::uint32_t(height)).U16(1).U16(unsigned(bits))
      .U32(compression).U32(0).U32(0).U32(0).U32(colours).U32(0);
}

TBytes quads(std::initializer_list<std::uint32_t> colours) {
  TByteBuilder b;
  for (std::uint32_t c : colours) b.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF).U8(0);
  return b;
}

TBytes concat(const TDibCase& c) { return TByteBuilder().Bytes(c.header).Bytes(c.table).Bytes(c.pixels); }

TBytes bmpFile(const TDibCase& c) {
  const std::size_t offBits = 14 + c.header.size() + c.table.size();
  return TByteBuilder().Text("BM").U32(std::uint32_t(offBits + c.pixels.size())).U32(0).U32(std::uint32_t(offBits))
      .Bytes(concat(c));
}

// The icon image of the bitmap: its height counts an AND mask, which follows
// the pixels and leaves every pixel opaque.
TBytes iconImage(const TDibCase& c, int width, int height) {
  TBytes b = concat(c);
  test::Write32At(b, 8, std::uint32_t(2 * height));
  return TByteBuilder().Bytes(b).Fill(std::size_t((width + 31) / 32 * 4) * std::size_t(height));
}

std::uint32_t argbOf(TColor c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

std::optional<std::vector<std::uint32_t>> throughBmp(const TDibCase& c) {
  try {
    TBitmap b;
    b.LoadFromStream(bmpFile(c));
    std::vector<std::uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) out.push_back(argbOf(b.GetPixel(x, y)));
    return out;
  } catch (const EInvalidGraphic&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint32_t>> throughArgb(TArgbImage (*decode)(ByteSpan), const TBytes& bytes) {
  try {
    return decode(bytes).Pixels;
  } catch (const EInvalidGraphic&) {
    return std::nullopt;
  }
}

TArgbImage metafileDib(ByteSpan bytes) { return DecodeDib(bytes); }
TArgbImage iconBitmap(ByteSpan bytes) { return DecodeIconBitmap(bytes); }

const TBytes kBlackWhite = quads({0x000000, 0xFFFFFF});

std::vector<TDibCase> cases() {
  std::vector<TDibCase> c;
  // A 4-pixel absolute run whose data ends after 2 of its bytes: the pixels
  // it holds are drawn, the rest stay colour 0.
  c.push_back({"Rle8AbsoluteRunCutShort", infoHeader(4, 1, 8, kBiRle8, 2), kBlackWhite, {0, 4, 1, 1}, {W, W, K, K}, false});
  c.push_back({"Rle4AbsoluteRunCutShort", infoHeader(4, 1, 4, kBiRle4, 2), kBlackWhite, {0, 4, 0x11}, {W, W, K, K}, false});
  // Pixels no code reaches are colour 0 of the table, here red.
  c.push_back({"RlePixelsNeverWrittenAreColourZero", infoHeader(3, 2, 8, kBiRle8, 2), quads({0xFF0000, 0xFFFFFF}),
               {2, 1, 0, 1}, {R, R, R, W, W, R}, false});
  // 510 pixels for each byte of run-length data: two bytes describe 1020
  // pixels, never 1021.
  c.push_back({"RleBoundHolds", infoHeader(1020, 1, 8, kBiRle8, 2), kBlackWhite, {0, 1},
               std::vector<std::uint32_t>(1020, K), false});
  c.push_back({"RleBoundPassed", infoHeader(1021, 1, 8, kBiRle8, 2), kBlackWhite, {0, 1}, {}, false});
  // 5-bit channels widen by repeating their bits: 3 -> 24, 17 -> 140, 31 -> 255.
  c.push_back({"Rgb555WidensByRepeatingBits", infoHeader(1, 1, 16), {},
               TByteBuilder().U16((3u << 10) | (17u << 5) | 31u).U16(0), {0xFF188CFF}});
  c.push_back({"Bitfields565", infoHeader(1, 1, 16, kBiBitfields), TByteBuilder().U32(0xF800).U32(0x07E0).U32(0x001F),
               TByteBuilder().U16((31u << 11) | (1u << 5) | 0u).U16(0), {0xFFFF0400}});
  // Only the padding of the last row in the data may be missing.
  c.push_back({"LastRowWithoutItsPadding", infoHeader(1, 2, 24), {}, {0, 0, 255, 0, 255, 255, 255}, {W, R}, false});
  c.push_back({"LastRowShort", infoHeader(1, 2, 24), {}, {0, 0, 255, 0, 255, 255}, {}, false});
  // The OS/2 2.x header cut short after 16 bytes: the fields past it are 0.
  c.push_back({"Os2HeaderOf16Bytes", TByteBuilder().U32(16).U32(2).U32(1).U16(1).U16(1), kBlackWhite,
               {0x40, 0, 0, 0}, {K, W}});
  c.push_back({"MoreThan256Colours", infoHeader(1, 1, 8, kBiRgb, 300), quads({0xFFFFFF}), {0, 0, 0, 0}, {}});
  c.push_back({"TwoPlanes", TByteBuilder().U32(40).U32(1).U32(1).U16(2).U16(24).PadTo(40), {}, {1, 2, 3, 0}, {}});
  return c;
}

class DibEverywhere : public ::testing::TestWithParam<TDibCase> {};

TEST_P(DibEverywhere, EveryReaderGivesTheSamePixels) {
  const TDibCase& c = GetParam();
  const std::optional<std::vector<std::uint32_t>> expected =
      c.expected.empty() ? std::nullopt : std::optional(c.expected);
  EXPECT_EQ(throughBmp(c), expected) << "BMP file";
  EXPECT_EQ(throughArgb(metafileDib, concat(c)), expected) << "metafile bitmap";
  if (!c.icon) return;
  const int width = int(test::Read32At(c.header, 4)), height = int(test::Read32At(c.header, 8));
  EXPECT_EQ(throughArgb(iconBitmap, iconImage(c, width, height)), expected) << "icon image";
}

INSTANTIATE_TEST_SUITE_P(Cases, DibEverywhere, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DibEverywhere, IconsRefuseRunLengthImages) {
  const TDibCase rle = cases().front();
  ASSERT_EQ(test::Read32At(rle.header, 16), kBiRle8);
  EXPECT_THROW(DecodeIconBitmap(iconImage(rle, 4, 1)), EInvalidGraphic);
}

}  // namespace
}  // namespace lumeno
