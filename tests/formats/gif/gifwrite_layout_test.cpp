// TGIFImage writing: the file layout byte for byte, palettised bitmaps kept,
// other bitmaps reduced with the image's settings, the codec defaults, the
// version rule, progress texts, and loaded animations written back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/gif/colorreduction.h"
#include "formats/gif/gifimage.h"
#include "gif_test_streams.h"
#include "test_support.h"

namespace lumeno {
namespace {

using namespace giftest;

// Restores the codec defaults a test changes.
struct DefaultsGuard {
  TColorReduction reduction = TGIFImage::DefaultColorReduction;
  int bits = TGIFImage::DefaultColorReductionBits;
  TDitherMode dither = TGIFImage::DefaultDitherMode;
  ~DefaultsGuard() {
    TGIFImage::DefaultColorReduction = reduction;
    TGIFImage::DefaultColorReductionBits = bits;
    TGIFImage::DefaultDitherMode = dither;
  }
};

TBytes Save(const TGIFImage& gif) {
  TBytes out;
  gif.SaveToStream(out);
  return out;
}


// Frame 0 as giflib reads it: the indices and the colour table.
struct Decoded {
  TBytes indices;
  std::vector<TGIFColor> colors;
  int frames = 0;
};
Decoded DecodeWithGiflib(const TBytes& file) {
  static GifLib lib;
  Decoded d;
  if (!lib.ok()) return d;
  MemoryReader reader{&file};
  int error = 0;
  GifFileType* gif = lib.open(&reader, ReadMemory, &error);
  if (!gif) return d;
  if (lib.slurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& s = gif->SavedImages[0];
    d.frames = gif->ImageCount;
    d.indices.assign(s.RasterBits, s.RasterBits + std::size_t(s.ImageDesc.Width) * s.ImageDesc.Height);
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    for (int i = 0; map && i < map->ColorCount; ++i)
      d.colors.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  lib.close(gif, &error);
  return d;
}

TEST(GifWriteLayout, TwoColourBitmapByteForByte) {
  TBitmap bmp(3, 2, TPixelFormat::pf1bit);
  bmp.SetPalette({RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)});
  const int pixels[2][3] = {{0, 1, 0}, {1, 1, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bmp.SetIndex(x, y, pixels[y][x]);
  TGIFImage gif;
  gif.Assign(bmp);
  // Codes (width): clear 4 (3), 0 (3), 1 (3), 6 (3), then 4 bits: 1, 1, end 5.
  const TBytes expected{'G', 'I', 'F', '8', '7', 'a', 3, 0, 2, 0, 0x00, 0, 0,
                        0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x80,
                        0, 0, 0, 255, 255, 255,
                        2, 3, 0x44, 0x1C, 0x51, 0,
                        0x3B};
  EXPECT_EQ(Save(gif), expected);
}

TEST(GifWriteLayout, PalettisedBitmapsKeepTheirPalette) {
  DefaultsGuard guard;
  TGIFImage::DefaultColorReduction = TColorReduction::rmMonochrome;  // must play no part
  struct Case {
    TPixelFormat format;
    int entries;
    std::uint8_t screenPacked, descriptorPacked, codeSize;
  };
  const Case cases[] = {
      {TPixelFormat::pf8bit, 5, 0x22, 0x82, 3},
      {TPixelFormat::pf8bit, 256, 0x77, 0x87, 8},
      {TPixelFormat::pf8bit, 129, 0x77, 0x87, 8},
      {TPixelFormat::pf4bit, 16, 0x33, 0x83, 4},
      {TPixelFormat::pf4bit, 3, 0x11, 0x81, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    TBitmap bmp(7, 5, c.format);
    TPalette palette;
    for (int i = 0; i < c.entries; ++i)
      palette.push_back(RGBQuad(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)));
    bmp.SetPalette(palette);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) bmp.SetIndex(x, y, (x * 5 + y * 3) % c.entries);
    TGIFImage gif;
    gif.Assign(bmp);
    const TBytes file = Save(gif);
    ASSERT_GT(file.size(), 30u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    EXPECT_EQ(file[10], c.screenPacked);
    EXPECT_EQ(file[13], 0x2C);
    EXPECT_EQ(file[22], c.descriptorPacked);
    const int bits = (c.descriptorPacked & 7) + 1;
    // The table: the palette's entries, then black up to 2^bits.
    for (int i = 0; i < (1 << bits); ++i) {
      const std::size_t o = 23 + std::size_t(i) * 3;
      const TRGBQuad q = i < c.entries ? palette[std::size_t(i)] : TRGBQuad{};
      ASSERT_EQ((TGIFColor{file[o], file[o + 1], file[o + 2]}), (TGIFColor{q.Red, q.Green, q.Blue})) << i;
    }
    EXPECT_EQ(file[23 + (std::size_t(3) << bits)], c.codeSize);
    EXPECT_EQ(file.back(), 0x3B);

    const Decoded d = DecodeWithGiflib(file);
    if (d.frames == 0) GTEST_SKIP() << "libgif.so.7 not installed";
    TBytes expected;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) expected.push_back(std::uint8_t(bmp.GetIndex(x, y)));
    EXPECT_EQ(d.indices, expected);
  }
}

TEST(GifWriteLayout, OtherBitmapsAreReducedWithTheImageSettings) {
  DefaultsGuard guard;
  TBitmap bmp(16, 9, TPixelFormat::pf24bit);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 16; ++x) bmp.SetPixel(x, y, RGB(std::uint8_t(x * 16), std::uint8_t(y * 28), 77));

  TGIFImage::DefaultColorReduction = TColorReduction::rmNetscape;
  TGIFImage::DefaultDitherMode = TDitherMode::dmFloydSteinberg;
  TGIFImage gif;
  // Later changes to the defaults do not reach an image already created.
  TGIFImage::DefaultColorReduction = TColorReduction::rmMonochrome;
  EXPECT_EQ(gif.ColorReduction, TColorReduction::rmNetscape);
  EXPECT_EQ(gif.DitherMode, TDitherMode::dmFloydSteinberg);
  gif.Assign(bmp);

  const TBitmap reduced = ReduceColors(bmp, TColorReduction::rmNetscape, TDitherMode::dmFloydSteinberg, 8);
  const TBytes file = Save(gif);
  // A 216-entry table written as 256, minimum code size 8.
  EXPECT_EQ(file[10], 0x77);
  EXPECT_EQ(file[22], 0x87);
  for (std::size_t i = 216; i < 256; ++i)
    EXPECT_EQ((TGIFColor{file[23 + 3 * i], file[24 + 3 * i], file[25 + 3 * i]}), TGIFColor{}) << i;
  EXPECT_EQ(file[23 + 768], 8);
  ASSERT_EQ(gif.Images(0).ColorMap.Count(), int(reduced.Palette().size()));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(gif.Images(0).Pixel(x, y), reduced.GetIndex(x, y));

  const Decoded d = DecodeWithGiflib(file);
  if (d.frames == 0) GTEST_SKIP() << "libgif.so.7 not installed";
  EXPECT_EQ(d.indices, gif.Images(0).Data);

  // The fresh default reaches the next image.
  TGIFImage mono;
  EXPECT_EQ(mono.ColorReduction, TColorReduction::rmMonochrome);
  mono.Assign(bmp);
  EXPECT_EQ(mono.Images(0).ColorMap.Count(), 2);
}

TEST(GifWriteLayout, Errors) {
  TGIFImage gif;
  try {
    gif.Assign(TBitmap());
    ADD_FAILURE() << "empty bitmap accepted";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  TBytes out;
  try {
    gif.SaveToStream(out);
    ADD_FAILURE() << "empty image saved";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  EXPECT_TRUE(out.empty());
}

TEST(GifWriteLayout, VersionFollowsWhatTheFramesNeed) {
  TBitmap bmp(2, 2, TPixelFormat::pf8bit);
  bmp.SetPalette({RGBQuad(1, 2, 3), RGBQuad(4, 5, 6)});
  TGIFImage gif;
  gif.Assign(bmp);
  EXPECT_EQ(gif.Version(), TGIFVersion::gv87a);
  gif.Images(0).ColorMap.Sorted = true;
  EXPECT_EQ(gif.Version(), TGIFVersion::gv89a);
  TBytes file = Save(gif);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
  EXPECT_EQ(file[22], 0x80 | 0x20);
  gif.Images(0).ColorMap.Sorted = false;
  auto comment = std::make_unique<TGIFCommentExtension>();
  comment->Text = std::string(300, 'c');
  gif.Images(0).Extensions.push_back(std::move(comment));
  file = Save(gif);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
  // The comment sits before the descriptor, in a 255-byte and a 45-byte block.
  EXPECT_EQ(file[13], 0x21);
  EXPECT_EQ(file[14], 0xFE);
  EXPECT_EQ(file[15], 255);
  EXPECT_EQ(file[15 + 256], 45);
  EXPECT_EQ(file[15 + 256 + 46], 0);
  EXPECT_EQ(file[15 + 256 + 47], 0x2C);
}

TEST(GifWriteLayout, ProgressTexts) {
  TBitmap bmp(4, 70, TPixelFormat::pf8bit);
  bmp.SetPalette({RGBQuad(0, 0, 0), RGBQuad(9, 9, 9)});
  TGIFImage gif;
  std::vector<std::pair<std::string, int>> seen;
  gif.OnProgress = [&](const std::string& text, int percent) { seen.push_back({text, percent}); };
  gif.Assign(bmp);
  // Every 32 rows, then the end.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                      {"Converting...", 45}, {"Converting...", 91}, {"Converting...", 100}}));
  seen.clear();
  Save(gif);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (std::pair<std::string, int>{"Saving...", 0}));
  EXPECT_EQ(seen.back(), (std::pair<std::string, int>{"Saving...", 100}));
}

// A global table and a larger local one: the screen descriptor's size field
// describes the global table actually written, so readers find the frame.
TEST(GifWriteLayout, GlobalTableSizeFieldMatchesWhatIsWritten) {
  TGIFImage gif;
  gif.SetScreenSize(2, 1);
  gif.GlobalColorMap.Colors = {{1, 1, 1}, {2, 2, 2}};
  TGIFSubImage frame;
  frame.Width = 2;
  frame.Height = 1;
  for (int i = 0; i < 20; ++i) frame.ColorMap.Colors.push_back({std::uint8_t(i * 10), 0, 0});
  frame.Data = {19, 3};
  gif.ImageList().push_back(frame);
  const TBytes file = Save(gif);
  EXPECT_EQ(file[10], 0x80 | (4 << 4) | 0);
  EXPECT_EQ(file[13 + 6], 0x2C);
  TGIFImage back;
  back.LoadFromStream(file);
  EXPECT_EQ(back.Images(0).Data, (TBytes{19, 3}));
  EXPECT_EQ(back.Images(0).ColorMap.Count(), 32);
  EXPECT_EQ(back.GlobalColorMap.Count(), 2);
}

void ExpectSameExtensions(const TGIFExtensionList& a, const TGIFExtensionList& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    TBytes wa, wb;
    a[i]->Write(wa);
    b[i]->Write(wb);
    EXPECT_EQ(wa, wb) << "extension " << i;
  }
}

class GifRoundTrip : public ::testing::TestWithParam<const char*> {};

// A loaded animation saves with all its frames and extensions, and reads
// back equal; giflib reads the saved file too.
TEST_P(GifRoundTrip, LoadedFileSavesBackWhole) {
  LUMENO_REQUIRE_FIXTURE(path, std::string("gif/") + GetParam());
  TGIFImage first;
  first.LoadFromFile(path);
  test::TempDir dir;
  const std::string copy = dir.file("copy.gif");
  first.SaveToFile(copy);
  TGIFImage second;
  second.LoadFromFile(copy);

  EXPECT_EQ(second.Width(), first.Width());
  EXPECT_EQ(second.Height(), first.Height());
  EXPECT_EQ(second.BackgroundColorIndex, first.BackgroundColorIndex);
  EXPECT_EQ(second.GlobalColorMap.Count() >= first.GlobalColorMap.Count(), true);
  EXPECT_EQ(second.LoadedVersion(), first.Version());
  ASSERT_EQ(second.ImageCount(), first.ImageCount());
  for (int i = 0; i < first.ImageCount(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const TGIFSubImage& a = first.Images(i);
    const TGIFSubImage& b = second.Images(i);
    EXPECT_EQ(std::tie(a.Left, a.Top, a.Width, a.Height, a.Interlaced),
              std::tie(b.Left, b.Top, b.Width, b.Height, b.Interlaced));
    EXPECT_EQ(a.Data, b.Data);
    EXPECT_EQ(a.ColorMap.Empty(), b.ColorMap.Empty());
    for (int c = 0; c < a.ColorMap.Count(); ++c) EXPECT_EQ(a.ColorMap.Colors[c], b.ColorMap.Colors[c]);
    ExpectSameExtensions(a.Extensions, b.Extensions);
  }
  ExpectSameExtensions(first.TrailingExtensions, second.TrailingExtensions);
  // Saving again gives the same bytes.
  EXPECT_EQ(Save(second), test::ReadFileBytes(copy));

  const Decoded d = DecodeWithGiflib(test::ReadFileBytes(copy));
  if (d.frames == 0) GTEST_SKIP() << "libgif.so.7 not installed";
  EXPECT_EQ(d.frames, first.ImageCount());
  EXPECT_EQ(d.indices, first.Images(0).Data);
}

INSTANTIATE_TEST_SUITE_P(Shared, GifRoundTrip,
                         ::testing::Values("giflib-welcome2.gif", "giflib-fire.gif", "imagers-mixed-disposal.gif",
                                           "pillow-dispose_prev.gif", "wuffs-animated-red-blue.gif",
                                           "giflib-x-trans.gif", "pillow-hopper.gif", "giflib-porsche.gif"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace lumeno
