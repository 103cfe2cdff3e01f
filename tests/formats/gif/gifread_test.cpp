// TGIFImage reading: real files against giflib, the interlaced/regular twins,
// the 4-byte prefix rule, the still bitmap, and one small hand-built stream
// per error message, plus the hostile inputs and the crash corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/gif/animgif.h"
#include "formats/gif/animgifcompose.h"
#include "formats/gif/gifimage.h"
#include "formats/gif/giflzwdecode.h"
#include "../../data/hostile_files.h"
#include "gif_test_streams.h"
#include "test_support.h"

namespace lumeno {
namespace {

using namespace giftest;

// ---------------------------------------------------------------- building streams


std::string LoadError(const TBytes& data) {
  TGIFImage gif;
  try {
    gif.LoadFromStream(data);
  } catch (const GIFException& e) {
    EXPECT_TRUE(gif.Empty()) << "a failed load leaves the image empty";
    return e.what();
  }
  return "";
}

// The message of a load into an image whose settings (the limit) are set.
std::string LoadErrorWith(TGIFImage& gif, const TBytes& data) {
  try {
    gif.LoadFromStream(data);
  } catch (const GIFException& e) {
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------- giflib


// ---------------------------------------------------------------- real files

class GifFixture : public ::testing::TestWithParam<const char*> {};

// Every frame's position, size, interlace flag, colour table and indices as
// giflib reads them (DGifSlurp puts interlaced rows back in order too).
TEST_P(GifFixture, FramesMatchGiflib) {
  LUMENO_REQUIRE_FIXTURE(path, std::string("gif/") + GetParam());
  static GifLib lib;
  if (!lib.ok()) GTEST_SKIP() << "libgif.so.7 not installed";
  const TBytes data = test::ReadFileBytes(path);

  TGIFImage gif;
  gif.LoadFromStream(data);

  MemoryReader reader{&data};
  int error = 0;
  GifFileType* ref = lib.open(&reader, ReadMemory, &error);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(lib.slurp(ref), GIF_OK);

  EXPECT_EQ(gif.Width(), ref->SWidth);
  EXPECT_EQ(gif.Height(), ref->SHeight);
  EXPECT_EQ(gif.BackgroundColorIndex, ref->SBackGroundColor);
  ASSERT_EQ(gif.GlobalColorMap.Count(), ref->SColorMap ? ref->SColorMap->ColorCount : 0);
  for (int i = 0; i < gif.GlobalColorMap.Count(); ++i) {
    const GifColorType c = ref->SColorMap->Colors[i];
    EXPECT_EQ(gif.GlobalColorMap.Colors[std::size_t(i)], (TGIFColor{c.Red, c.Green, c.Blue}));
  }
  ASSERT_EQ(gif.ImageCount(), ref->ImageCount);
  for (int f = 0; f < ref->ImageCount; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const SavedImage& s = ref->SavedImages[f];
    const TGIFSubImage& ours = gif.Images(f);
    EXPECT_EQ(ours.Left, s.ImageDesc.Left);
    EXPECT_EQ(ours.Top, s.ImageDesc.Top);
    ASSERT_EQ(ours.Width, s.ImageDesc.Width);
    ASSERT_EQ(ours.Height, s.ImageDesc.Height);
    EXPECT_EQ(ours.Interlaced, bool(s.ImageDesc.Interlace));
    ASSERT_EQ(ours.ColorMap.Count(), s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap->ColorCount : 0);
    const TBytes expected(s.RasterBits, s.RasterBits + std::size_t(ours.Width) * ours.Height);
    EXPECT_EQ(ours.Data, expected);

    GraphicsControlBlock gcb;
    int haveGcb = 0;
    for (int e = 0; e < s.ExtensionBlockCount; ++e)
      if (s.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE && s.ExtensionBlocks[e].ByteCount >= 4) {
        const GifByteType* p = s.ExtensionBlocks[e].Bytes;
        gcb.DisposalMode = (p[0] >> 2) & 7;
        gcb.DelayTime = p[1] | (p[2] << 8);
        gcb.TransparentColor = (p[0] & 1) ? p[3] : -1;
        haveGcb = 1;
      }
    const TGIFGraphicControlExtension* gce = ours.GraphicControlExtension();
    ASSERT_EQ(gce != nullptr, bool(haveGcb));
    if (gce) {
      EXPECT_EQ(gce->Disposal, gcb.DisposalMode);
      EXPECT_EQ(gce->Delay, gcb.DelayTime);
      EXPECT_EQ(gce->Transparent ? int(gce->TransparentColorIndex) : -1, gcb.TransparentColor);
    }
  }
  lib.close(ref, &error);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, GifFixture,
    ::testing::Values("giflib-fire.gif", "giflib-porsche.gif", "giflib-treescap-interlaced.gif",
                      "giflib-treescap.gif", "giflib-welcome2.gif", "giflib-x-trans.gif",
                      "imagers-interlaced.gif", "imagers-mixed-disposal.gif", "pillow-dispose_bgnd.gif",
                      "pillow-dispose_bgnd_transparency.gif", "pillow-dispose_none.gif",
                      "pillow-dispose_prev.gif", "pillow-hopper.gif", "pillow-no_palette.gif",
                      "pillow-transparent.gif", "pillow-transparent_dispose.gif",
                      "wuffs-animated-red-blue.gif", "wuffs-frame-out-of-bounds.gif",
                      "wuffs-hippopotamus.interlaced.gif", "wuffs-hippopotamus.regular.gif"),
    [](const auto& info) {
      std::string n = info.param;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(GifRead, InterlacedTwinsGiveTheSameStillBitmap) {
  const std::pair<const char*, const char*> twins[] = {
      {"gif/giflib-treescap.gif", "gif/giflib-treescap-interlaced.gif"},
      {"gif/wuffs-hippopotamus.regular.gif", "gif/wuffs-hippopotamus.interlaced.gif"}};
  for (auto [regular, interlaced] : twins) {
    LUMENO_REQUIRE_FIXTURE(a, regular);
    LUMENO_REQUIRE_FIXTURE(b, interlaced);
    TGIFImage ga, gb;
    ga.LoadFromFile(a);
    gb.LoadFromFile(b);
    ASSERT_FALSE(gb.Images(0).Interlaced == ga.Images(0).Interlaced);
    TBitmap ba, bb;
    ga.AssignTo(ba);
    gb.AssignTo(bb);
    ASSERT_FALSE(ba.Empty());
    for (int y = 0; y < ba.Height(); ++y)
      for (int x = 0; x < ba.Width(); ++x)
        ASSERT_EQ(ba.GetPixel(x, y), bb.GetPixel(x, y)) << regular << " at " << x << "," << y;
  }
}

TEST(GifRead, ExtensionsOfRealFiles) {
  LUMENO_REQUIRE_FIXTURE(welcome, "gif/giflib-welcome2.gif");
  TGIFImage gif;
  gif.LoadFromFile(welcome);
  const TGIFAppExtNSLoop* loop = nullptr;
  for (const auto& e : gif.Images(0).Extensions)
    if (e->Kind() == TGIFExtensionKind::Loop) loop = static_cast<const TGIFAppExtNSLoop*>(e.get());
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Loops, 1000);

  LUMENO_REQUIRE_FIXTURE(hopper, "gif/pillow-hopper.gif");
  gif.LoadFromFile(hopper);
  bool comment = false;
  for (const auto& list : {&gif.Images(0).Extensions, &gif.TrailingExtensions})
    for (const auto& e : *list)
      if (e->Kind() == TGIFExtensionKind::Comment)
        comment = !static_cast<const TGIFCommentExtension*>(e.get())->Text.empty();
  EXPECT_TRUE(comment);
}

// The first frame's RGB pixels against ImageMagick's rendering of it.
TEST(GifRead, StillBitmapMatchesImageMagick) {
  LUMENO_REQUIRE_FIXTURE(path, "gif/giflib-porsche.gif");
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick absent";
  test::TempDir dir;
  const std::string rgb = dir.file("out.rgb");
  ASSERT_EQ(std::system(("convert '" + path + "[0]' rgb:'" + rgb + "'").c_str()), 0);
  const TBytes expected = test::ReadFileBytes(rgb);
  TGIFImage gif;
  gif.LoadFromFile(path);
  const TBitmap& bmp = gif.Bitmap();
  ASSERT_EQ(expected.size(), std::size_t(bmp.Width()) * bmp.Height() * 3);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const std::size_t o = (std::size_t(y) * bmp.Width() + x) * 3;
      ASSERT_EQ(bmp.GetPixel(x, y), RGB(expected[o], expected[o + 1], expected[o + 2])) << x << "," << y;
    }
}

// ---------------------------------------------------------------- hand-built streams

TEST(GifRead, FourBytePrefixIsAccepted) {
  GifBuilder g;
  g.screen(2, 1).frame(0, 0, 2, 1, {1, 3}).trailer();
  TBytes prefixed{'J', 'U', 'N', 'K'};
  prefixed.insert(prefixed.end(), g.Data().begin(), g.Data().end());
  TGIFImage gif;
  gif.LoadFromStream(prefixed);
  ASSERT_EQ(gif.ImageCount(), 1);
  EXPECT_EQ(gif.Images(0).Data, (TBytes{1, 3}));
  EXPECT_EQ(gif.Bitmap().GetPixel(1, 0), RGB(180, 180, 180));
  // The signature is compared without regard to case.
  TBytes lower = g.Data();
  lower[0] = 'g';
  lower[2] = 'f';
  EXPECT_EQ(LoadError(lower), "");
}

TEST(GifRead, SmallFrameIsDrawnIntoTheScreenWithTheBackground) {
  GifBuilder g;
  g.screen(4, 3, 4, /*background*/ 2).frame(1, 1, 2, 1, {1, 3}).trailer();
  TGIFImage gif;
  gif.LoadFromStream(g.Data());
  const TBitmap& bmp = gif.Bitmap();
  ASSERT_EQ(bmp.Width(), 4);
  ASSERT_EQ(bmp.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      int expected = 2;
      if (y == 1 && x == 1) expected = 1;
      if (y == 1 && x == 2) expected = 3;
      EXPECT_EQ(bmp.GetIndex(x, y), expected) << x << "," << y;
    }
  // The cache is the same object until the image changes.
  EXPECT_EQ(&gif.Bitmap(), &bmp);
  EXPECT_EQ(gif.AsBitmap(), &bmp);
}

TEST(GifRead, LocalTableAndInterlacedFrame) {
  // 1 x 10, interlaced: stored rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  const std::vector<std::uint8_t> stored{0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  TBytes local;
  for (int i = 0; i < 16; ++i) local.insert(local.end(), {std::uint8_t(i * 16), 0, std::uint8_t(255 - i)});
  GifBuilder g;
  g.screen(1, 10, 0).image(0, 0, 1, 10, PlainLZW(stored, 4), 4, 0x80 | 0x40 | 3, local).trailer();
  TGIFImage gif;
  gif.LoadFromStream(g.Data());
  ASSERT_EQ(gif.Images(0).Data, (TBytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(gif.Bitmap().GetPixel(0, 5), RGB(80, 0, 250));
}

TEST(GifRead, EveryExtensionKindIsKept) {
  GifBuilder g;
  g.screen(1, 1);
  g.Bytes({0x21, 0xFF, 11}).Bytes({'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}).Bytes({3, 1, 5, 0, 0});
  g.Bytes({0x21, 0xFF, 11}).Bytes({'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P'}).Bytes({2, 7, 8, 1, 9, 0});
  // 10-byte identifier block accepted; a 14-byte one has its excess skipped.
  g.Bytes({0x21, 0xFF, 10}).Bytes({'S', 'H', 'O', 'R', 'T', 'I', 'D', '!', 'a', 'b'}).Bytes({0});
  g.Bytes({0x21, 0xFF, 14}).Bytes({'L', 'O', 'N', 'G', 'I', 'D', '!', '!', 'x', 'y', 'z', 1, 2, 3}).Bytes({1, 42, 0});
  g.Bytes({0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0});
  g.Bytes({0x21, 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 7, 8, 2, 'h', 'i', 0});
  g.control(2, 7, 3);
  g.frame(0, 0, 1, 1, {0});
  g.Bytes({0x21, 0xFE, 1, 'z', 0});
  g.trailer();
  TGIFImage gif;
  gif.LoadFromStream(g.Data());
  const auto& ext = gif.Images(0).Extensions;
  ASSERT_EQ(ext.size(), 7u);
  EXPECT_EQ(static_cast<const TGIFAppExtNSLoop&>(*ext[0]).Loops, 5);
  const auto& xmp = static_cast<const TGIFApplicationExtension&>(*ext[1]);
  EXPECT_EQ(xmp.Identifier, "XMP Data");
  EXPECT_EQ(xmp.Authentication, "XMP");
  EXPECT_EQ(xmp.Blocks, (std::vector<TBytes>{{7, 8}, {9}}));
  EXPECT_EQ(static_cast<const TGIFApplicationExtension&>(*ext[2]).Authentication, "ab");
  const auto& longId = static_cast<const TGIFApplicationExtension&>(*ext[3]);
  EXPECT_EQ(longId.Identifier + longId.Authentication, "LONGID!!xyz");
  EXPECT_EQ(longId.Blocks, (std::vector<TBytes>{{42}}));
  EXPECT_EQ(static_cast<const TGIFCommentExtension&>(*ext[4]).Text, "abcde");
  const auto& text = static_cast<const TGIFTextExtension&>(*ext[5]);
  EXPECT_EQ(text.GridLeft + text.GridTop * 10 + text.GridWidth * 100 + text.GridHeight * 1000, 4321);
  EXPECT_EQ(text.CellWidth * 1000 + text.CellHeight * 100 + text.ForegroundColorIndex * 10 +
                text.BackgroundColorIndex,
            5678);
  EXPECT_EQ(text.Text, "hi");
  const auto* gce = gif.Images(0).GraphicControlExtension();
  ASSERT_NE(gce, nullptr);
  EXPECT_EQ(gce->Disposal, 2);
  EXPECT_EQ(gce->Delay, 7);
  EXPECT_TRUE(gce->Transparent);
  EXPECT_EQ(gce->TransparentColorIndex, 3);
  ASSERT_EQ(gif.TrailingExtensions.size(), 1u);
  EXPECT_EQ(gif.LoadedVersion(), TGIFVersion::gv89a);
}

TEST(GifRead, ProgressReportsLoading) {
  GifBuilder g;
  g.screen(1, 1).frame(0, 0, 1, 1, {0}).trailer();
  TGIFImage gif;
  std::vector<std::pair<std::string, int>> seen;
  gif.OnProgress = [&](const std::string& text, int percent) { seen.push_back({text, percent}); };
  gif.LoadFromStream(g.Data());
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), (std::pair<std::string, int>{"Loading...", 0}));
  EXPECT_EQ(seen.back(), (std::pair<std::string, int>{"Loading...", 100}));
  seen.clear();
  gif.Bitmap();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (std::pair<std::string, int>{"Rendering...", 100}));
}

TEST(GifRead, NothingButExtensions) {
  // With a trailer: a valid, empty image that renders no bitmap.
  GifBuilder g;
  g.screen(4, 4);
  for (int i = 0; i < 3; ++i) g.Bytes({0x21, 0xFE, 1, 'x', 0});
  TBytes noTrailer = g.Data();
  g.trailer();
  TGIFImage gif;
  gif.LoadFromStream(g.Data());
  EXPECT_EQ(gif.ImageCount(), 0);
  EXPECT_TRUE(gif.Empty());
  EXPECT_EQ(gif.AsBitmap(), nullptr);
  TBitmap out(3, 3);
  gif.AssignTo(out);
  EXPECT_TRUE(out.Empty());
  // Without one the stream simply ends.
  EXPECT_EQ(LoadError(noTrailer), "Premature end of data");
}

struct ErrorCase {
  const char* name;
  TBytes data;
  const char* message;
};

std::vector<ErrorCase> ErrorCases() {
  std::vector<ErrorCase> cases;
  auto add = [&](const char* name, const GifBuilder& g, const char* message) {
    cases.push_back({name, g.Data(), message});
  };
  {
    GifBuilder g("GIX89a");
    g.screen(1, 1).frame(0, 0, 1, 1, {0}).trailer();
    add("signature", g, "Invalid GIF signature");
  }
  {
    // A prefix of 5 bytes is one too many.
    GifBuilder g("12345G");
    g.Bytes({'I', 'F', '8', '9', 'a'}).screen(1, 1).frame(0, 0, 1, 1, {0}).trailer();
    add("five byte prefix", g, "Invalid GIF signature");
  }
  {
    GifBuilder g;
    g.screen(1, 1).Bytes({0x2B}).trailer();
    add("block type", g, "Unknown GIF block type");
  }
  {
    GifBuilder g;
    g.screen(1, 1).Bytes({0x21, 0x02, 1, 0, 0}).trailer();
    add("extension label", g, "Unknown extension type");
  }
  {
    GifBuilder g;
    g.screen(1, 1).Bytes({0x21, 0xFF, 9, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', 0}).trailer();
    add("application block size", g, "Unsupported Application Extension block size");
  }
  {
    // Code size 12: the clear code would be 4096, past the table.
    GifBuilder g;
    g.screen(1, 1).image(0, 0, 1, 1, {0, 0, 0}, 12).trailer();
    add("clear code", g, "ClearCode too large");
  }
  {
    // After the clear the next free code is 6: code 7 is past the table.
    GifBuilder g;
    g.screen(2, 1).image(0, 0, 2, 1, PackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})).trailer();
    add("code past table", g, "Code too large");
  }
  {
    // The first code after a clear names the entry it would itself define.
    GifBuilder g;
    g.screen(2, 1).image(0, 0, 2, 1, PackCodes({{4, 3}, {6, 3}, {5, 3}})).trailer();
    add("circular entry", g, "Circular decoder table entry");
  }
  {
    // Data blocks end (properly terminated) before the 4 pixels are decoded.
    GifBuilder g;
    g.screen(4, 1).image(0, 0, 4, 1, PackCodes({{4, 3}, {1, 3}})).trailer();
    add("bit buffer under-run", g, "Decoder bit buffer under-run");
  }
  {
    // Pixel codes keep coming after the frame's one pixel.
    GifBuilder g;
    g.screen(1, 1).image(0, 0, 1, 1, PackCodes({{4, 3}, {1, 3}, {2, 3}, {5, 3}})).trailer();
    add("start index", g, "StartIndex too large");
  }
  {
    // The global table announces 256 entries; the file holds 10 bytes of it.
    GifBuilder g;
    g.U16(1).U16(1).Bytes({0x87, 0, 0});
    for (int i = 0; i < 10; ++i) g.U8(unsigned(i));
    add("global table longer than the file", g, "Premature end of data");
  }
  {
    GifBuilder g;
    g.screen(1, 1).image(0, 0, 1, 1, {}, 2, 0x87);
    add("local table longer than the file", g, "Premature end of data");
  }
  {
    GifBuilder g;
    g.screen(8, 8).Bytes({0x2C}).U16(0).U16(0).U16(8).U16(8).Bytes({0, 2, 10, 1, 2, 3});
    add("data ends inside a sub-block", g, "Premature end of data");
  }
  {
    // 65535 x 65535 frame with 4 bytes of data: refused before allocation.
    GifBuilder g;
    g.screen(65535, 65535).image(0, 0, 65535, 65535, PackCodes({{4, 3}, {0, 3}, {5, 3}})).trailer();
    add("huge frame", g, "Premature end of data");
  }
  {
    GifBuilder g;
    g.screen(1, 1).frame(0, 0, 1, 1, {0});
    add("no trailer", g, "Premature end of data");
  }
  {
    // A screen no frame or data can justify.
    GifBuilder g;
    g.screen(65535, 65535).frame(60000, 60000, 1, 1, {0}).trailer();
    add("huge logical screen", g, "Logical screen too large for the file");
  }
  cases.push_back({"empty stream", {}, "Invalid GIF signature"});
  return cases;
}

TEST(GifRead, EachMalformedStreamGivesItsMessage) {
  for (const ErrorCase& c : ErrorCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadError(c.data), c.message);
  }
}

TEST(GifRead, CodeSizesAtTheEdges) {
  // Code sizes 1 and 11 decode; 0 does not.
  for (int codeSize : {1, 2, 8, 11}) {
    GifBuilder g;
    g.screen(3, 1).image(0, 0, 3, 1, PlainLZW({1, 0, 1}, codeSize), codeSize).trailer();
    TGIFImage gif;
    ASSERT_NO_THROW(gif.LoadFromStream(g.Data())) << codeSize;
    EXPECT_EQ(gif.Images(0).Data, (TBytes{1, 0, 1})) << codeSize;
  }
  GifBuilder g;
  g.screen(1, 1).image(0, 0, 1, 1, {0x01}, 0).trailer();
  EXPECT_EQ(LoadError(g.Data()), "ClearCode too large");
}

TEST(GifRead, LZWTableGrowsAndWrapsAsTheStandardSays) {
  // Repeated pixel runs make the decoder define long strings, cross every
  // width from 3 to 12 bits and meet a full table; the result must equal the
  // pixels PlainLZW would give. Built here with the code values a real
  // encoder emits for a constant image: 0, then codes 6, 7, 8, ... (KwKwK).
  const int codeSize = 2;
  std::vector<std::pair<int, int>> codes{{4, 3}, {0, 3}};
  std::size_t pixels = 1;
  int next = 6, width = 3;
  while (next < 4096) {
    codes.push_back({next, width});
    pixels += std::size_t(next - 6 + 2);
    ++next;
    if (next == (1 << width) && width < 12) ++width;
  }
  // Table full: codes stay 12 bits and nothing more is added.
  codes.push_back({4095, 12});
  pixels += 4095 - 6 + 2;
  codes.push_back({5, 12});
  const TBytes lzw = PackCodes(codes);
  std::vector<std::uint8_t> out(pixels, 7);
  ASSERT_EQ(DecodeGIFLZW(lzw.data(), lzw.size(), codeSize, out.data(), out.size()), TLZWDecodeResult::Ok);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), std::ptrdiff_t(pixels));
  EXPECT_LE(pixels, MaxLZWPixels(lzw.size()));

  // The longest string over and over is the most a stream can give: the bound
  // holds it and is not far above it, so frames are refused only when no data
  // of that size could fill them.
  codes.pop_back();
  for (int i = 0; i < 20000; ++i) codes.push_back({4095, 12});
  pixels += std::size_t(20000) * (4095 - 6 + 2);
  codes.push_back({5, 12});
  const TBytes longest = PackCodes(codes);
  out.assign(pixels, 7);
  ASSERT_EQ(DecodeGIFLZW(longest.data(), longest.size(), codeSize, out.data(), out.size()), TLZWDecodeResult::Ok);
  EXPECT_LE(pixels, MaxLZWPixels(longest.size()));
  EXPECT_GT(pixels, MaxLZWPixels(longest.size()) * 9 / 10);
}

TEST(GifRead, EarlyEndCodeLeavesTheRestZero) {
  GifBuilder g;
  g.screen(4, 1).image(0, 0, 4, 1, PackCodes({{4, 3}, {3, 3}, {5, 3}})).trailer();
  TGIFImage gif;
  gif.LoadFromStream(g.Data());
  EXPECT_EQ(gif.Images(0).Data, (TBytes{3, 0, 0, 0}));
}

TEST(GifRead, FramesOutsideTheScreenAreClipped) {
  LUMENO_REQUIRE_FIXTURE(path, "gif/wuffs-frame-out-of-bounds.gif");
  TGIFImage gif;
  gif.LoadFromFile(path);
  EXPECT_EQ(gif.ImageCount(), 4);
  const TBitmap& bmp = gif.Bitmap();
  EXPECT_EQ(bmp.Width(), gif.Width());
  EXPECT_EQ(bmp.Height(), gif.Height());
  // Frame 0 is 3 x 1 at (1, 0): its first pixel lands at (1, 0), the rest is cut.
  const TGIFSubImage& f = gif.Images(0);
  EXPECT_EQ(bmp.GetIndex(1, 0), f.Data[0]);
}

// Every prefix of every good fixture either loads or fails with a GIFException.
TEST(GifRead, TruncationSweepFailsCleanly) {
  LUMENO_REQUIRE_FIXTURE(dir, "gif");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const TBytes data = test::ReadFileBytes(entry.path().string());
    const std::size_t step = std::max<std::size_t>(1, data.size() / 97);
    for (std::size_t n = 0; n < data.size(); n += step) {
      TBytes cut(data.begin(), data.begin() + std::ptrdiff_t(n));
      TGIFImage gif;
      try {
        gif.LoadFromStream(cut);
        gif.Bitmap();
      } catch (const GIFException&) {
      }
      TAnimGIFImage anim;
      try {
        anim.LoadFromStream(cut);
      } catch (const EInvalidGraphicOperation&) {
      }
    }
  }
  LUMENO_REQUIRE_FIXTURE(truncated, "gif/wuffs-hippopotamus.interlaced.truncated.gif");
  EXPECT_EQ(LoadError(test::ReadFileBytes(truncated)), "Premature end of data");
}

// Inputs kept from fuzzing (and the hostile files made by hand) must load or
// fail with the reader's own exception, through every step the fuzz targets
// take; the seed corpus must load in both readers.
TEST(GifRead, CrashersFailCleanlyAndCorpusLoads) {
  for (const bool bad : {true, false}) {
    const std::string dir = test::TestDataPath(bad ? "gif/bad" : "gif/corpus");
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".gif") continue;
      ++files;
      SCOPED_TRACE(entry.path().filename().string());
      const TBytes data = test::ReadFileBytes(entry.path().string());
      TGIFImage gif;
      TAnimGIFImage anim;
      if (bad) {
        try {
          gif.LoadFromStream(data);
          gif.Bitmap();
          TBytes out;
          gif.SaveToStream(out);
        } catch (const GIFException&) {
        }
        try {
          anim.LoadFromStream(data);
          TGIFComposer composer;
          for (int n = 0; n < anim.Count(); ++n) composer.Compose(anim, n);
          if (anim.Count() > 0) {
            TBytes out;
            anim.SaveToStream(out);
          }
        } catch (const EInvalidGraphicOperation&) {
        }
      } else {
        EXPECT_NO_THROW(gif.LoadFromStream(data));
        EXPECT_FALSE(gif.Bitmap().Empty());
        EXPECT_NO_THROW(anim.LoadFromStream(data));
        EXPECT_EQ(anim.Count(), gif.ImageCount());
      }
    }
    EXPECT_GT(files, 0) << dir;
  }
}

// The hand-made hostile files are refused, not merely survived.
TEST(GifRead, HostileFilesAreRefused) {
  for (const char* name : {"huge-frame-in-tiny-file.gif", "huge-screen-tiny-frame.gif", "circular-first-code.gif",
                           "code-size-12.gif", "extensions-until-eof.gif", "local-table-past-eof.gif"}) {
    SCOPED_TRACE(name);
    const TBytes data = test::ReadFileBytes(test::TestDataPath(std::string("gif/bad/") + name));
    TGIFImage gif;
    EXPECT_THROW(gif.LoadFromStream(data), GIFException);
    TAnimGIFImage anim;
    EXPECT_THROW(anim.LoadFromStream(data), EInvalidGraphicOperation);
  }
}

// Files made to cost gigabytes: both readers refuse or shrink them before the
// memory is allocated.
TEST(GifRead, HostileSizesAreBoundedBeforeAllocating) {
  // A 65535 x 65535 frame with 262 KB of data: more than 12-bit codes can fill.
  const TBytes frame = hostile::GifHugeFrameJunkData();
  EXPECT_EQ(LoadError(frame), "Premature end of data");
  TAnimGIFImage anim;
  EXPECT_THROW(anim.LoadFromStream(frame), EInvalidGraphicOperation);

  // A 65535 x 16400 screen justified by nothing but a comment: cut to the frame.
  const TBytes screen = test::ReadFileBytes(test::TestDataPath("gif/bad/huge-screen-long-comment.gif"));
  EXPECT_EQ(screen, hostile::GifHugeScreenLongComment());
  TGIFImage gif;
  gif.LoadFromStream(screen);
  EXPECT_EQ(gif.Width(), 1);
  EXPECT_EQ(gif.Height(), 1);
  EXPECT_EQ(gif.Bitmap().Width(), 1);
  anim.LoadFromStream(screen);
  EXPECT_EQ(anim.Width(), 1);
  EXPECT_EQ(anim.Height(), 1);

  // An ordinary screen larger than its small frame is kept.
  GifBuilder small;
  small.screen(640, 480).frame(10, 10, 1, 1, {1}).trailer();
  gif.LoadFromStream(small.Data());
  EXPECT_EQ(gif.Width(), 640);
  EXPECT_EQ(gif.Height(), 480);
}

TEST(GifRead, TheDecodedSizeLimitRefusesFramesAndScreensAndMayBeRaised) {
  // 20000 x 10000 = 200 megapixels, with data enough for the LZW bound.
  test::TByteBuilder frame = hostile::gifHeader(20000, 10000);
  frame.U8(0x2C).U16(0).U16(0).U16(20000).U16(10000).Bytes({0, 2});
  for (int i = 0; i < 300; ++i) frame.U8(255).Fill(255, 0xFF);
  const TBytes big = frame.Bytes({0, 0x3B});
  const std::string tooLarge =
      "Picture too large: 20000 x 10000 pixels (200 megapixels) is more than the limit of 178 megapixels";
  TGIFImage gif;
  try {
    gif.LoadFromStream(big);
    ADD_FAILURE() << "loaded";
  } catch (const GIFException& e) {
    EXPECT_EQ(std::string(e.what()), tooLarge);
  }
  TAnimGIFImage anim;
  try {
    anim.LoadFromStream(big);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(std::string(e.what()), tooLarge);
  }
  // Raised, the limit lets the frame through to its (junk) data.
  gif.SetDecodeLimits(TDecodeLimits{250});
  EXPECT_EQ(LoadErrorWith(gif, big), "Code too large");

  // A screen over the limit that its frames' area justifies is refused too.
  TDecodeLimits tight;
  tight.MaxMegapixels = 1;
  GifBuilder wide;
  wide.screen(2000, 1000).frame(0, 0, 1000, 1000, std::vector<std::uint8_t>(1000000, 1)).frame(1000, 0, 1000, 1000,
      std::vector<std::uint8_t>(1000000, 2)).trailer();
  TGIFImage limited;
  limited.SetDecodeLimits(tight);
  EXPECT_EQ(LoadErrorWith(limited, wide.Data()),
            "Picture too large: 2000 x 1000 pixels (2 megapixels) is more than the limit of 1 megapixels");
}

TEST(GifRead, RegisteredFormatsPreferTheAnimationReader) {
  RegisterGIFFormats();
  const TPicture::FileFormat* lower = TPicture::FindFileFormat("gif");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->description, "CompuServe GIF Image");
  EXPECT_EQ(lower->factory()->ClassName(), "TAnimGIFImage");
  bool codec = false;
  for (const auto& f : TPicture::FileFormats())
    if (f.extension == "GIF" && f.description == "GIF Image") codec = f.factory()->ClassName() == "TGIFImage";
  EXPECT_TRUE(codec);

  // Loading a picture by file name, whatever the extension's case, gives the animation reader.
  GifBuilder g;
  g.screen(2, 1).frame(0, 0, 2, 1, {1, 2}).frame(0, 0, 1, 1, {3}).trailer();
  test::TempDir dir;
  for (const char* name : {"a.gif", "b.GIF"}) {
    test::WriteFileBytes(dir.file(name), g.Data());
    TPicture picture;
    picture.LoadFromFile(dir.file(name));
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TAnimGIFImage") << name;
    EXPECT_EQ(picture.Width(), 2);
  }
}

TEST(GifRead, CopiesAreDeep) {
  GifBuilder g;
  g.screen(2, 1).control(1, 5).Bytes({0x21, 0xFE, 1, 'c', 0}).frame(0, 0, 2, 1, {1, 2}).trailer();
  TGIFImage original;
  original.LoadFromStream(g.Data());
  TGIFImage copy(original);
  auto clone = original.Clone();
  original.Images(0).Data[0] = 3;
  static_cast<TGIFCommentExtension&>(*original.Images(0).Extensions[1]).Text = "changed";
  original.Changed();
  EXPECT_EQ(copy.Images(0).Data, (TBytes{1, 2}));
  EXPECT_EQ(static_cast<const TGIFCommentExtension&>(*copy.Images(0).Extensions[1]).Text, "c");
  EXPECT_EQ(copy.Bitmap().GetIndex(0, 0), 1);
  EXPECT_EQ(original.Bitmap().GetIndex(0, 0), 3);
  EXPECT_EQ(static_cast<const TGIFImage&>(*clone).Images(0).Data, (TBytes{1, 2}));
}

}  // namespace
}  // namespace lumeno
