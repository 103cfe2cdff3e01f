// TBitmap storage: pixel access per depth, resizing, depth conversion and palettes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace lumeno {
namespace {

using PF = TPixelFormat;
constexpr PF kAllFormats[] = {PF::pf1bit,  PF::pf4bit,  PF::pf8bit, PF::pf15bit,
                              PF::pf16bit, PF::pf24bit, PF::pf32bit};

TColor QuadColor(const TRGBQuad& q) { return RGB(q.Red, q.Green, q.Blue); }

TEST(BitmapLayout, RowBytesAndDepths) {
  struct Row {
    int width, bits;
    std::int64_t bytes;
  };
  const Row rows[] = {
      {0, 24, 0},  {1, 1, 4},   {32, 1, 4},   {33, 1, 8},    {7, 4, 4},   {9, 4, 8},
      {3, 8, 4},   {5, 8, 8},   {1, 16, 4},   {3, 16, 8},    {1, 24, 4},  {4, 24, 12},
      {5, 24, 16}, {3, 32, 12}, {-1, 24, -1}, {0x7FFFFFFF, 24, -1}, {0x7FFFFFFF, 1, 268435456},
  };
  for (const Row& r : rows) EXPECT_EQ(RowBytes(r.width, r.bits), r.bytes) << r.width << "x" << r.bits;

  const int bits[] = {1, 4, 8, 16, 16, 24, 32};
  for (std::size_t i = 0; i < 7; ++i) {
    TBitmap bmp(5, 3, kAllFormats[i]);
    EXPECT_EQ(bmp.BitsPerPixel(), bits[i]);
    EXPECT_EQ(bmp.Stride(), RowBytes(5, bits[i]));
    EXPECT_EQ(bmp.Pixels().size(), std::size_t(bmp.Stride()) * 3);
    EXPECT_TRUE(std::all_of(bmp.Pixels().begin(), bmp.Pixels().end(), [](auto b) { return b == 0; }));
  }
}

TEST(BitmapLayout, ResetGivesDefaultPalettes) {
  EXPECT_EQ(TBitmap(2, 2, PF::pf1bit).Palette(), DefaultPalette1());
  EXPECT_EQ(TBitmap(2, 2, PF::pf4bit).Palette(), DefaultPalette16());
  EXPECT_EQ(TBitmap(2, 2, PF::pf8bit).Palette(), HalftonePalette());
  TBitmap bmp(2, 2, PF::pf8bit);
  bmp.Reset(3, 1, PF::pf24bit);
  EXPECT_TRUE(bmp.Palette().empty());
  EXPECT_EQ(bmp.Width(), 3);
  bmp.Clear();
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(bmp.PixelFormat(), PF::pf24bit);
  EXPECT_TRUE(bmp.Pixels().empty());
}

TEST(BitmapLayout, BadSizes) {
  const TBitmap negative(-4, 5);
  EXPECT_TRUE(negative.Empty());
  EXPECT_TRUE(negative.Pixels().empty());
  // Too large to address: a clean error, not a wrapped size.
  TBitmap bmp;
  EXPECT_THROW(bmp.Reset(0x7FFFFFFF, 0x7FFFFFFF, PF::pf32bit), EInvalidGraphic);
  EXPECT_TRUE(bmp.Empty());
}

// The bytes each depth stores, and the colour read back.
TEST(BitmapPixels, DirectDepthsStoreTheDocumentedLayout) {
  struct Row {
    PF format;
    TColor written;
    std::vector<std::uint8_t> bytes;
    TColor read;
  };
  const TColor c = RGB(255, 130, 7);
  const Row rows[] = {
      // x-5-5-5: r 31, g 16, b 0 -> 0x7E00; read back widened (16 -> 132)
      {PF::pf15bit, c, {0x00, 0x7E}, RGB(255, 132, 0)},
      // 5-6-5: r 31, g 32, b 0 -> 0xFC00
      {PF::pf16bit, c, {0x00, 0xFC}, RGB(255, 130, 0)},
      {PF::pf24bit, c, {7, 130, 255}, c},
      {PF::pf32bit, c, {7, 130, 255, 0}, c},
      {PF::pf15bit, clWhite, {0xFF, 0x7F}, clWhite},
      {PF::pf16bit, clWhite, {0xFF, 0xFF}, clWhite},
  };
  for (const Row& r : rows) {
    TBitmap bmp(3, 2, r.format);
    bmp.SetPixel(1, 1, r.written);
    const std::uint8_t* p = bmp.ScanLine(1) + r.bytes.size();
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), p)) << bmp.BitsPerPixel();
    EXPECT_EQ(bmp.GetPixel(1, 1), r.read) << bmp.BitsPerPixel();
    EXPECT_EQ(bmp.GetPixel(0, 1), clBlack);
    EXPECT_EQ(bmp.GetPixel(2, 1), clBlack);
    EXPECT_EQ(bmp.GetPixel(1, 0), clBlack);
  }
}

TEST(BitmapPixels, IndexedPackingLeavesNeighboursAlone) {
  struct Row {
    PF format;
    int maxIndex;
  };
  for (const Row& r : {Row{PF::pf1bit, 1}, Row{PF::pf4bit, 15}, Row{PF::pf8bit, 255}}) {
    TBitmap bmp(19, 2, r.format);
    for (int x = 0; x < 19; ++x) bmp.SetIndex(x, 0, x % (r.maxIndex + 1));
    for (int x = 0; x < 19; ++x) bmp.SetIndex(x, 1, r.maxIndex);
    bmp.SetIndex(5, 1, 0);
    for (int x = 0; x < 19; ++x) {
      EXPECT_EQ(bmp.GetIndex(x, 0), x % (r.maxIndex + 1)) << x;
      EXPECT_EQ(bmp.GetIndex(x, 1), x == 5 ? 0 : r.maxIndex) << x;
    }
    // Most significant bits first.
    EXPECT_EQ(bmp.ScanLine(0)[0], r.format == PF::pf1bit ? 0x55 : r.format == PF::pf4bit ? 0x01 : 0x00);
    // Colours come from the palette.
    EXPECT_EQ(bmp.GetPixel(1, 0), QuadColor(bmp.Palette()[1]));
  }
}

TEST(BitmapPixels, IndexedSetPixelTakesTheNearestEntry) {
  TBitmap bmp(2, 1, PF::pf4bit);
  bmp.SetPixel(0, 0, RGB(250, 10, 5));  // nearest VGA colour: red, index 9
  EXPECT_EQ(bmp.GetIndex(0, 0), 9);
  bmp.SetPalette({RGBQuad(0, 0, 0), RGBQuad(0, 0, 200)});
  bmp.SetPixel(1, 0, RGB(10, 10, 150));
  EXPECT_EQ(bmp.GetIndex(1, 0), 1);
  // An index past the end of a short palette reads as black.
  bmp.SetIndex(0, 0, 7);
  EXPECT_EQ(bmp.GetPixel(0, 0), clBlack);
}

TEST(BitmapPixels, OutsideTheBitmapIsIgnored) {
  for (PF f : kAllFormats) {
    TBitmap bmp(3, 2, f);
    const auto before = bmp.Pixels();
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, -1}, std::pair{0, 2}}) {
      bmp.SetPixel(x, y, clWhite);
      bmp.SetIndex(x, y, 1);
      EXPECT_EQ(bmp.GetPixel(x, y), clBlack);
      EXPECT_EQ(bmp.GetIndex(x, y), 0);
    }
    EXPECT_EQ(bmp.Pixels(), before);
  }
}

// A pattern every depth can hold exactly (indices below 10 avoid the
// halftone palette's second black and white, which would not map back).
TBitmap Pattern(PF f, int w, int h) {
  TBitmap bmp(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bmp.IsIndexed()) {
        bmp.SetIndex(x, y, (x + 2 * y + 1) % std::min(int(bmp.Palette().size()), 10));
      } else {
        bmp.SetPixel(x, y, RGB(std::uint8_t(8 * x + 8), std::uint8_t(16 * y), 248));
      }
    }
  return bmp;
}

TEST(BitmapSize, SetSizeKeepsTheOverlap) {
  for (PF f : kAllFormats) {
    for (auto [nw, nh] : {std::pair{3, 2}, std::pair{13, 9}, std::pair{9, 3}, std::pair{2, 7}}) {
      const TBitmap src = Pattern(f, 9, 5);
      TBitmap bmp = src;
      bmp.SetSize(nw, nh);
      SCOPED_TRACE(testing::Message() << src.BitsPerPixel() << " bits to " << nw << "x" << nh);
      ASSERT_EQ(bmp.Width(), nw);
      ASSERT_EQ(bmp.Height(), nh);
      EXPECT_EQ(bmp.Stride(), RowBytes(nw, src.BitsPerPixel()));
      EXPECT_EQ(bmp.Palette(), src.Palette());
      for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
          const bool kept = x < 9 && y < 5;
          if (bmp.IsIndexed())
            EXPECT_EQ(bmp.GetIndex(x, y), kept ? src.GetIndex(x, y) : 0) << x << "," << y;
          else
            EXPECT_EQ(bmp.GetPixel(x, y), kept ? src.GetPixel(x, y) : clBlack) << x << "," << y;
        }
    }
  }
}

TEST(BitmapSize, CutPixelsDoNotLingerInTheLastByte) {
  TBitmap bmp(8, 1, PF::pf1bit);
  for (int x = 0; x < 8; ++x) bmp.SetIndex(x, 0, 1);
  bmp.SetSize(3, 1);
  EXPECT_EQ(bmp.ScanLine(0)[0], 0xE0);
  bmp.SetSize(8, 1);
  EXPECT_EQ(bmp.GetIndex(3, 0), 0);
  TBitmap nib(3, 1, PF::pf4bit);
  nib.SetIndex(0, 0, 5);
  nib.SetIndex(1, 0, 6);
  nib.SetIndex(2, 0, 7);
  nib.SetSize(1, 1);
  EXPECT_EQ(nib.ScanLine(0)[0], 0x50);
}

// ---------------------------------------------------------------- depth conversion

TEST(BitmapConvert, UpIsExactAndBackRestores) {
  for (PF from : kAllFormats) {
    for (PF to : kAllFormats) {
      if (BitsPerPixel(to) < BitsPerPixel(from) || from == to) continue;
      if (from == PF::pf16bit && to == PF::pf15bit) continue;  // loses a bit of green: down, not up
      // A palette colour such as 128 has no 5-bit form: indexed to 15/16 bits is not exact.
      if (BitsPerPixel(from) <= 8 && (to == PF::pf15bit || to == PF::pf16bit)) continue;
      const TBitmap src = Pattern(from, 7, 3);
      TBitmap bmp = src;
      bmp.SetPixelFormat(to);
      SCOPED_TRACE(testing::Message() << src.BitsPerPixel() << " -> " << BitsPerPixel(to));
      ASSERT_EQ(bmp.PixelFormat(), to);
      EXPECT_EQ(bmp.Stride(), RowBytes(7, BitsPerPixel(to)));
      // 5-5-5 to 5-6-5 widens green differently; only the way back is exact there.
      if (from != PF::pf15bit || to != PF::pf16bit)
        for (int y = 0; y < 3; ++y) {
          for (int x = 0; x < 7; ++x) EXPECT_EQ(bmp.GetPixel(x, y), src.GetPixel(x, y)) << x << "," << y;
        }
      bmp.SetPixelFormat(from);
      EXPECT_TRUE(bmp == src);
    }
  }
}

TEST(BitmapConvert, SixteenBitsWidenAndNarrow) {
  TBitmap bmp(3, 1, PF::pf16bit);
  const std::uint16_t words[] = {0xFFFF, 0x0400 /* g 32 */, 0x0821 /* 1,1,1 */};
  for (int x = 0; x < 3; ++x) {
    bmp.ScanLine(0)[2 * x] = std::uint8_t(words[x]);
    bmp.ScanLine(0)[2 * x + 1] = std::uint8_t(words[x] >> 8);
  }
  bmp.SetPixelFormat(PF::pf24bit);
  EXPECT_EQ(bmp.GetPixel(0, 0), clWhite);
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(0, 130, 0));
  EXPECT_EQ(bmp.GetPixel(2, 0), RGB(8, 4, 8));
  bmp.SetPixelFormat(PF::pf15bit);
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(0, 132, 0));  // 130 >> 3 = 16 -> 132
  EXPECT_EQ(bmp.GetPixel(0, 0), clWhite);
}

TEST(BitmapConvert, DownToAPalette) {
  // No palette yet: the depth's default one.
  TBitmap bmp(4, 1, PF::pf24bit);
  bmp.SetPixel(0, 0, RGB(250, 250, 250));
  bmp.SetPixel(1, 0, RGB(0, 0, 120));
  bmp.SetPixel(2, 0, RGB(100, 100, 100));
  bmp.SetPixel(3, 0, RGB(52, 101, 150));
  TBitmap to4 = bmp;
  to4.SetPixelFormat(PF::pf4bit);
  EXPECT_EQ(to4.Palette(), DefaultPalette16());
  EXPECT_EQ(to4.GetIndex(0, 0), 15);
  EXPECT_EQ(to4.GetIndex(1, 0), 4);
  EXPECT_EQ(to4.GetIndex(2, 0), 8);
  TBitmap to1 = bmp;
  to1.SetPixelFormat(PF::pf1bit);
  EXPECT_EQ(to1.Palette(), DefaultPalette1());
  EXPECT_EQ(to1.GetIndex(0, 0), 1);
  EXPECT_EQ(to1.GetIndex(2, 0), 0);
  TBitmap to8 = bmp;
  to8.SetPixelFormat(PF::pf8bit);
  EXPECT_EQ(to8.Palette(), HalftonePalette());
  EXPECT_EQ(to8.GetPixel(3, 0), RGB(51, 102, 153));

  // A palette set beforehand is used when it fits the depth.
  TBitmap own = bmp;
  own.SetPalette({RGBQuad(0, 0, 0), RGBQuad(200, 0, 0), RGBQuad(240, 240, 240)});
  own.SetPixelFormat(PF::pf4bit);
  EXPECT_EQ(own.Palette().size(), 3u);
  EXPECT_EQ(own.GetIndex(0, 0), 2);
  EXPECT_EQ(own.GetIndex(1, 0), 0);

  // An 8-bit palette cannot serve 4 bits: the VGA colours are used instead.
  TBitmap halftone = to8;
  halftone.SetPixelFormat(PF::pf4bit);
  EXPECT_EQ(halftone.Palette(), DefaultPalette16());
  EXPECT_EQ(halftone.GetIndex(0, 0), 15);
}

TEST(BitmapConvert, IndicesSurviveWhenThePaletteFits) {
  // Two equal entries: converting by colour would merge them; by index it does not.
  TBitmap bmp(2, 1, PF::pf8bit);
  bmp.SetPalette({RGBQuad(9, 9, 9), RGBQuad(9, 9, 9)});
  bmp.SetIndex(0, 0, 1);
  bmp.SetPixelFormat(PF::pf1bit);
  EXPECT_EQ(bmp.GetIndex(0, 0), 1);
  EXPECT_EQ(bmp.GetIndex(1, 0), 0);
}

// ---------------------------------------------------------------- palettes

TEST(Palettes, SizesAndKnownEntries) {
  EXPECT_EQ(DefaultPalette1().size(), 2u);
  EXPECT_EQ(DefaultPalette16().size(), 16u);
  EXPECT_EQ(DefaultPalette20().size(), 20u);
  EXPECT_EQ(HalftonePalette().size(), 256u);

  struct Entry {
    const TPalette* palette;
    int index;
    TColor color;
  };
  const Entry entries[] = {
      {&DefaultPalette16(), 1, RGB(128, 0, 0)},     {&DefaultPalette16(), 3, RGB(128, 128, 0)},
      {&DefaultPalette16(), 7, RGB(192, 192, 192)}, {&DefaultPalette16(), 8, RGB(128, 128, 128)},
      {&DefaultPalette16(), 9, RGB(255, 0, 0)},     {&DefaultPalette16(), 14, RGB(0, 255, 255)},
      {&DefaultPalette16(), 15, clWhite},           {&DefaultPalette20(), 7, RGB(192, 192, 192)},
      {&DefaultPalette20(), 8, RGB(192, 220, 192)}, {&DefaultPalette20(), 9, RGB(166, 202, 240)},
      {&DefaultPalette20(), 10, RGB(255, 251, 240)}, {&DefaultPalette20(), 11, RGB(160, 160, 164)},
      {&DefaultPalette20(), 12, RGB(128, 128, 128)}, {&DefaultPalette20(), 14, RGB(0, 255, 0)},
      {&DefaultPalette20(), 19, clWhite},           {&HalftonePalette(), 10, clBlack},
      {&HalftonePalette(), 10 + 36 * 1 + 6 * 2 + 3, RGB(51, 102, 153)},
      {&HalftonePalette(), 225, clWhite},           {&HalftonePalette(), 255, clWhite},
      {&HalftonePalette(), 9, RGB(166, 202, 240)},  {&HalftonePalette(), 246, RGB(255, 251, 240)},
  };
  for (const Entry& e : entries)
    EXPECT_EQ(QuadColor((*e.palette)[std::size_t(e.index)]), e.color) << e.index;

  // The 16 VGA colours are the stock palette without its four extra colours.
  const TPalette& p20 = DefaultPalette20();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DefaultPalette16()[i], p20[i]) << i;
  EXPECT_EQ(DefaultPalette16()[8], p20[12]);
  for (int i = 9; i < 16; ++i) EXPECT_EQ(DefaultPalette16()[i], p20[i + 4]) << i;
}

TEST(Palettes, HalftoneLayout) {
  const TPalette& h = HalftonePalette();
  const TPalette& p20 = DefaultPalette20();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(h[i], p20[i]);
    EXPECT_EQ(h[246 + i], p20[10 + i]);
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        EXPECT_EQ(h[10 + 36 * r + 6 * g + b], RGBQuad(std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)));
  int previous = 0;
  for (int i = 226; i < 246; ++i) {
    EXPECT_EQ(h[i].Red, h[i].Green);
    EXPECT_EQ(h[i].Red, h[i].Blue);
    const int step = h[i].Red - previous;
    EXPECT_TRUE(step == 12 || step == 13) << i;  // 255 / 21 apart
    previous = h[i].Red;
  }
  EXPECT_EQ(255 - previous, 12);
  for (const TRGBQuad& q : h) EXPECT_EQ(q.Reserved, 0);
}

TEST(Palettes, NearestIndexTiesGoToTheLowestIndex) {
  const TPalette p = {RGBQuad(0, 0, 0), RGBQuad(100, 0, 0), RGBQuad(0, 100, 0), RGBQuad(100, 0, 0)};
  struct Row {
    TColor color;
    int index;
  };
  const Row rows[] = {
      {clBlack, 0},
      {RGB(100, 0, 0), 1},      // equal entries 1 and 3
      {RGB(50, 50, 0), 0},      // equally far from 0, 1 and 2
      {RGB(100, 100, 0), 1},    // equally far from 1, 2 and 3
      {RGB(60, 50, 0), 1},
      {RGB(50, 60, 0), 2},
      {RGB(49, 0, 0), 0},
      {RGB(51, 0, 0), 1},
  };
  for (const Row& r : rows) EXPECT_EQ(NearestPaletteIndex(p, r.color), r.index) << std::hex << r.color;
  EXPECT_EQ(NearestPaletteIndex({}, clWhite), -1);
  // In the halftone palette black and white each appear twice: the first wins.
  EXPECT_EQ(NearestPaletteIndex(HalftonePalette(), clBlack), 0);
  EXPECT_EQ(NearestPaletteIndex(HalftonePalette(), clWhite), 225);
}

}  // namespace
}  // namespace lumeno
