// TAnimGIFImage reading (its stricter rules and own messages, frame delays,
// disposal, transparent colour) and TGIFComposer's frame composition.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/gif/animgif.h"
#include "formats/gif/animgifcompose.h"
#include "gif_test_streams.h"
#include "test_support.h"

namespace lumeno {
namespace {

using namespace giftest;


std::string AnimError(const TBytes& data) {
  TAnimGIFImage gif;
  try {
    gif.LoadFromStream(data);
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(gif.Count(), 0) << "a failed load leaves the image empty";
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------- giflib


// ---------------------------------------------------------------- reading

TEST(AnimGifRead, EachMalformedStreamGivesItsMessage) {
  struct Case {
    const char* name;
    TBytes data;
    const char* message;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, const GifBuilder& g, const char* message) {
    cases.push_back({name, g.Data(), message});
  };
  {
    GifBuilder g("GIF88a");
    g.screen(1, 1).frame(0, 0, 1, 1, {0}).trailer();
    add("version", g, "Unknown GIF version");
  }
  {
    GifBuilder g("GIX89a");
    g.screen(1, 1).frame(0, 0, 1, 1, {0}).trailer();
    add("signature", g, "Unknown GIF version");
  }
  {
    // The codec class skips a 4-byte prefix; the animation reader does not.
    GifBuilder g("JUNKGI");
    g.Bytes({'F', '8', '9', 'a'}).screen(1, 1).frame(0, 0, 1, 1, {0}).trailer();
    add("prefix", g, "Unknown GIF version");
  }
  {
    GifBuilder g;
    g.screen(1, 1).Bytes({0x21, 0x02, 1, 0, 0}).trailer();
    add("label 02", g, "Unrecognized extension block: 02");
  }
  {
    GifBuilder g;
    g.screen(1, 1).Bytes({0x21, 0xAB, 0}).trailer();
    add("label ab", g, "Unrecognized extension block: ab");
  }
  for (int codeSize : {0, 1, 10, 12}) {
    GifBuilder g;
    g.screen(1, 1).image(0, 0, 1, 1, PlainLZW({0}, 2), codeSize).trailer();
    cases.push_back({"code size", g.Data(), "GIF code size not in range 2 to 9"});
  }
  {
    GifBuilder g;
    g.screen(2, 1).image(0, 0, 2, 1, PackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})).trailer();
    add("code past table", g, "GIF encoded data is corrupt");
  }
  {
    GifBuilder g;
    g.screen(2, 1).image(0, 0, 2, 1, PackCodes({{4, 3}, {6, 3}, {5, 3}})).trailer();
    add("circular", g, "GIF encoded data is corrupt");
  }
  {
    GifBuilder g;
    g.screen(4, 1).image(0, 0, 4, 1, PackCodes({{4, 3}, {1, 3}})).trailer();
    add("data ends early", g, "GIF encoded data is corrupt");
  }
  {
    GifBuilder g;
    g.screen(65535, 65535).image(0, 0, 65535, 65535, PackCodes({{4, 3}, {0, 3}, {5, 3}})).trailer();
    add("huge frame", g, "GIF encoded data is corrupt");
  }
  {
    GifBuilder g;
    g.screen(1, 1).frame(0, 0, 1, 1, {0});
    add("no trailer", g, "GIF encoded data is corrupt");
  }
  {
    GifBuilder g;
    g.screen(1, 1);
    for (int i = 0; i < 5; ++i) g.Bytes({0x21, 0xFE, 1, 'x', 0});
    add("nothing but extensions", g, "GIF encoded data is corrupt");
  }
  {
    GifBuilder g;
    g.U16(1).U16(1).Bytes({0x87, 0, 0, 1, 2, 3});
    add("global table past the end", g, "GIF encoded data is corrupt");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnimError(c.data), c.message);
  }
}

TEST(AnimGifRead, VersionIsComparedWithoutCase) {
  GifBuilder g("gif89A");
  g.screen(1, 1).frame(0, 0, 1, 1, {0}).trailer();
  EXPECT_EQ(AnimError(g.Data()), "");
  // Code size 9 is the largest accepted.
  GifBuilder n;
  n.screen(2, 1).image(0, 0, 2, 1, PlainLZW({3, 1}, 9), 9).trailer();
  TAnimGIFImage gif;
  gif.LoadFromStream(n.Data());
  EXPECT_EQ(gif.Frames(0).Bitmap().GetIndex(0, 0), 3);
}

TEST(AnimGifRead, FrameDelaysDisposalAndTransparency) {
  GifBuilder g;
  g.screen(3, 2, 4, 1);
  g.Bytes({0x21, 0xFF, 11}).Bytes({'A', 'N', 'I', 'M', 'E', 'X', 'T', 'S', '1', '.', '0'}).Bytes({3, 1, 4, 0, 0});
  g.control(2, 7, 2).frame(0, 0, 3, 2, {0, 1, 2, 3, 2, 1});
  // Two controls before one frame: the longer delay is kept.
  g.control(3, 30).control(1, 12, 9).frame(1, 1, 1, 1, {1});
  g.frame(0, 0, 1, 1, {3});
  g.trailer();
  TAnimGIFImage gif;
  gif.LoadFromStream(g.Data());
  ASSERT_EQ(gif.Count(), 3);
  EXPECT_EQ(gif.Data().Loops, 4);
  EXPECT_EQ(gif.BackgroundColor(), RGB(60, 60, 60));
  const TGIFFrame& f0 = gif.Frames(0);
  EXPECT_EQ(f0.Disposal, TDisposalMethod::dmRestoreBackground);
  EXPECT_EQ(f0.AnimateInterval, 70);
  EXPECT_EQ(f0.TransparentIndex, 2);
  EXPECT_EQ(f0.TransparentColor, RGB(120, 120, 120));
  EXPECT_EQ(f0.Bitmap().GetIndex(2, 1), 1);
  const TGIFFrame& f1 = gif.Frames(1);
  EXPECT_EQ(f1.Disposal, TDisposalMethod::dmLeave);
  EXPECT_EQ(f1.AnimateInterval, 300);
  // Index 9 is outside the 4-entry table: no transparent colour.
  EXPECT_FALSE(f1.TransparentColor.has_value());
  EXPECT_EQ(f1.Origin, (TPoint{1, 1}));
  const TGIFFrame& f2 = gif.Frames(2);
  EXPECT_EQ(f2.Disposal, TDisposalMethod::dmUndefined);
  EXPECT_EQ(f2.AnimateInterval, 0);
  EXPECT_FALSE(f2.TransparentColor.has_value());
  gif.SetFrameIndex(2);
  EXPECT_EQ(gif.FrameIndex(), 2);
  gif.SetFrameIndex(3);
  EXPECT_EQ(gif.FrameIndex(), 2);
  EXPECT_EQ(gif.AsBitmap(), &f2.Bitmap());
}

class AnimFixture : public ::testing::TestWithParam<const char*> {};

// Frame geometry, disposal, delay, transparent colour and indices against giflib.
TEST_P(AnimFixture, FramesMatchGiflib) {
  LUMENO_REQUIRE_FIXTURE(path, std::string("gif/") + GetParam());
  static GifLib lib;
  if (!lib.ok()) GTEST_SKIP() << "libgif.so.7 not installed";
  const TBytes data = test::ReadFileBytes(path);
  TAnimGIFImage gif;
  gif.LoadFromStream(data);
  MemoryReader reader{&data};
  int error = 0;
  GifFileType* ref = lib.open(&reader, ReadMemory, &error);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(lib.slurp(ref), GIF_OK);
  ASSERT_EQ(gif.Count(), ref->ImageCount);
  EXPECT_EQ(gif.Width(), ref->SWidth);
  for (int f = 0; f < ref->ImageCount; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const SavedImage& s = ref->SavedImages[f];
    const TGIFFrame& ours = gif.Frames(f);
    ASSERT_EQ(ours.Bounds(), Rect(s.ImageDesc.Left, s.ImageDesc.Top, s.ImageDesc.Left + s.ImageDesc.Width,
                                  s.ImageDesc.Top + s.ImageDesc.Height));
    int disposal = 0, delay = 0, transparent = -1;
    for (int e = 0; e < s.ExtensionBlockCount; ++e)
      if (s.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE && s.ExtensionBlocks[e].ByteCount >= 4) {
        const GifByteType* p = s.ExtensionBlocks[e].Bytes;
        disposal = (p[0] >> 2) & 7;
        delay = p[1] | (p[2] << 8);
        transparent = (p[0] & 1) ? p[3] : -1;
      }
    EXPECT_EQ(int(ours.Disposal), disposal);
    EXPECT_EQ(ours.AnimateInterval, 10 * delay);
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : ref->SColorMap;
    if (transparent >= 0 && map && transparent < map->ColorCount) {
      const GifColorType c = map->Colors[transparent];
      EXPECT_EQ(ours.TransparentColor, RGB(c.Red, c.Green, c.Blue));
    } else {
      EXPECT_FALSE(ours.TransparentColor.has_value());
    }
    for (int y = 0; y < s.ImageDesc.Height; ++y)
      ASSERT_EQ(0, std::memcmp(ours.Bitmap().ScanLine(y), s.RasterBits + std::size_t(y) * s.ImageDesc.Width,
                               std::size_t(s.ImageDesc.Width)))
          << "row " << y;
  }
  lib.close(ref, &error);
}

// Composing frame by frame (from the cache) and composing each frame afresh
// must give the same pictures. The background brush is chosen when a
// composite starts, from the frame being composed, so the two are comparable
// where that frame's transparent colour is the first frame's.
TEST_P(AnimFixture, SequentialAndFreshCompositionAgree) {
  LUMENO_REQUIRE_FIXTURE(path, std::string("gif/") + GetParam());
  TAnimGIFImage gif;
  gif.LoadFromFile(path);
  TGIFComposer sequential(RGB(1, 2, 3));
  int compared = 0;
  for (int n = 0; n < gif.Count(); ++n) {
    const TBitmap a = sequential.Compose(gif, n);
    if (gif.Frames(n).TransparentColor != gif.Frames(0).TransparentColor) continue;
    ++compared;
    TGIFComposer fresh(RGB(1, 2, 3));
    const TBitmap& b = fresh.Compose(gif, n);
    ASSERT_EQ(a.Pixels(), b.Pixels()) << "frame " << n;
  }
  EXPECT_GT(compared, 0);
}

// Saved and read again, every frame keeps its picture and timing.
TEST_P(AnimFixture, SavesBackWhole) {
  LUMENO_REQUIRE_FIXTURE(path, std::string("gif/") + GetParam());
  TAnimGIFImage gif;
  gif.LoadFromFile(path);
  TBytes saved;
  gif.SaveToStream(saved);
  TAnimGIFImage back;
  back.LoadFromStream(saved);
  ASSERT_EQ(back.Count(), gif.Count());
  EXPECT_EQ(back.Width(), gif.Width());
  EXPECT_EQ(back.Height(), gif.Height());
  EXPECT_EQ(back.Data().Loops, gif.Data().Loops);
  EXPECT_EQ(back.BackgroundColor(), gif.BackgroundColor());
  for (int n = 0; n < gif.Count(); ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const TGIFFrame& a = gif.Frames(n);
    const TGIFFrame& b = back.Frames(n);
    EXPECT_EQ(a.Bounds(), b.Bounds());
    EXPECT_EQ(a.Disposal, b.Disposal);
    EXPECT_EQ(a.AnimateInterval, b.AnimateInterval);
    EXPECT_EQ(a.TransparentColor, b.TransparentColor);
    EXPECT_EQ(a.Bitmap(), b.Bitmap());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shared, AnimFixture,
    ::testing::Values("giflib-fire.gif", "giflib-welcome2.gif", "imagers-mixed-disposal.gif",
                      "pillow-dispose_bgnd.gif", "pillow-dispose_bgnd_transparency.gif",
                      "pillow-dispose_none.gif", "pillow-dispose_prev.gif", "pillow-no_palette.gif",
                      "pillow-transparent_dispose.gif", "wuffs-animated-red-blue.gif",
                      "wuffs-frame-out-of-bounds.gif", "giflib-x-trans.gif"),
    [](const auto& info) {
      std::string n = info.param;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// ---------------------------------------------------------------- composition

// The composite as a character map: one letter per pixel, '.' for the
// transparent background (alpha 0).
std::vector<std::string> Picture(const TBitmap& bmp, const std::map<TColor, char>& names) {
  std::vector<std::string> rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) {
      const std::uint8_t* p = bmp.ScanLine(y) + x * 4;
      if (p[3] == 0) {
        row += '.';
        continue;
      }
      const auto it = names.find(RGB(p[2], p[1], p[0]));
      row += it == names.end() ? '?' : it->second;
    }
    rows.push_back(row);
  }
  return rows;
}

// Global table (grey i * 60): 0 'K' black, 1 'A', 2 'B', 3 'C'. Background index 3.
const std::map<TColor, char> kNames{{RGB(0, 0, 0), 'K'}, {RGB(60, 60, 60), 'A'}, {RGB(120, 120, 120), 'B'},
                                    {RGB(180, 180, 180), 'C'}, {RGB(9, 9, 9), 'W'}};

TEST(GifCompose, DisposalsOneTwoAndThreePixelByPixel) {
  GifBuilder g;
  g.screen(4, 3, 4, /*background*/ 3);
  // Frame 0: whole screen of A, left in place.
  g.control(1, 10).frame(0, 0, 4, 3, std::vector<std::uint8_t>(12, 1));
  // Frame 1: B square at (1, 1), restored to the background afterwards.
  g.control(2, 10).frame(1, 1, 2, 2, {2, 2, 2, 2});
  // Frame 2: K bar at (0, 0) with a transparent hole (index 2), restored to previous.
  g.control(3, 10, 2).frame(0, 0, 3, 1, {0, 2, 0});
  // Frame 3: one B pixel at (3, 2).
  g.control(1, 10).frame(3, 2, 1, 1, {2});
  g.trailer();
  TAnimGIFImage gif;
  gif.LoadFromStream(g.Data());
  ASSERT_EQ(gif.Count(), 4);

  const std::vector<std::vector<std::string>> expected{
      {"AAAA", "AAAA", "AAAA"},
      {"AAAA", "ABBA", "ABBA"},
      // Frame 1's square is background C now; the bar's hole shows what is beneath.
      {"KAKA", "ACCA", "ACCA"},
      // Frame 2 leaves no trace.
      {"AAAA", "ACCA", "ACCB"},
  };
  TGIFComposer composer(RGB(9, 9, 9));
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(Picture(composer.Compose(gif, n), kNames), expected[std::size_t(n)]) << "sequential " << n;
    EXPECT_EQ(composer.CachedIndex(), n);
  }
  // Each frame composed from nothing, and going backwards, gives the same,
  // except that a composite started at the transparent frame 2 takes its
  // transparent colour as the background brush: frame 1's square shows through.
  std::vector<std::vector<std::string>> fromNothing = expected;
  fromNothing[2] = {"KAKA", "A..A", "A..A"};
  for (int n = 3; n >= 0; --n) {
    TGIFComposer fresh(RGB(9, 9, 9));
    EXPECT_EQ(Picture(fresh.Compose(gif, n), kNames), fromNothing[std::size_t(n)]) << "fresh " << n;
    EXPECT_EQ(Picture(composer.Compose(gif, n), kNames), fromNothing[std::size_t(n)]) << "backwards " << n;
  }
  // n is clamped to the frame range.
  EXPECT_EQ(Picture(composer.Compose(gif, 99), kNames), expected[3]);
  EXPECT_EQ(Picture(composer.Compose(gif, -5), kNames), expected[0]);
}

TEST(GifCompose, BackgroundBrushRules) {
  // No global table: the window colour fills the screen.
  {
    GifBuilder g;
    TBytes local;
    for (int i = 0; i < 4; ++i) local.insert(local.end(), {std::uint8_t(i * 60), std::uint8_t(i * 60), std::uint8_t(i * 60)});
    g.screen(2, 1, 0).image(1, 0, 1, 1, PlainLZW({1}, 2), 2, 0x81, local).trailer();
    TAnimGIFImage gif;
    gif.LoadFromStream(g.Data());
    TGIFComposer composer(RGB(9, 9, 9));
    EXPECT_EQ(Picture(composer.Compose(gif, 0), kNames), (std::vector<std::string>{"WA"}));
    EXPECT_FALSE(composer.TransparentColor());
  }
  // A transparent current frame: its transparent colour is the brush and
  // the background shows through (alpha 0).
  {
    GifBuilder g;
    g.screen(3, 1, 4, 3).control(1, 0, 0).frame(0, 0, 2, 1, {0, 1}).trailer();
    TAnimGIFImage gif;
    gif.LoadFromStream(g.Data());
    TGIFComposer composer(RGB(9, 9, 9));
    EXPECT_EQ(Picture(composer.Compose(gif, 0), kNames), (std::vector<std::string>{".A."}));
    EXPECT_EQ(composer.TransparentColor(), RGB(0, 0, 0));
    composer.Reset();
    EXPECT_EQ(composer.CachedIndex(), -1);
    EXPECT_FALSE(composer.TransparentColor());
  }
}

TEST(GifCompose, StartingFrameSearch) {
  // Frame 1 covers the screen with no transparency but is restored to
  // previous: nothing of it remains, so it must not start a composite; frame
  // 0 still shows beneath frames 2 and 3.
  GifBuilder g;
  g.screen(2, 1, 4, 3);
  g.control(1, 0).frame(0, 0, 2, 1, {1, 1});
  g.control(3, 0).frame(0, 0, 2, 1, {2, 2});
  g.control(1, 0, 2).frame(1, 0, 1, 1, {0});
  g.control(1, 0).frame(1, 0, 1, 1, {2});
  g.trailer();
  TAnimGIFImage gif;
  gif.LoadFromStream(g.Data());
  TGIFComposer fresh(RGB(9, 9, 9));
  EXPECT_EQ(Picture(fresh.Compose(gif, 3), kNames), (std::vector<std::string>{"AB"}));
  TGIFComposer fresh2(RGB(9, 9, 9));
  EXPECT_EQ(Picture(fresh2.Compose(gif, 2), kNames), (std::vector<std::string>{"AK"}));
  TGIFComposer sequential(RGB(9, 9, 9));
  for (int n = 0; n < 4; ++n) sequential.Compose(gif, n);
  EXPECT_EQ(Picture(sequential.Composite(), kNames), (std::vector<std::string>{"AB"}));
}

}  // namespace
}  // namespace lumeno
