// Resampling, the plain stretch, quarter turns and inversion on TBitmap.
#include "convert/transforms.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace lumeno {
namespace {

// A one-row grey bitmap of the given levels.
TBitmap greyRow(const std::vector<int>& levels) {
  TBitmap b(int(levels.size()), 1);
  for (std::size_t x = 0; x < levels.size(); ++x) {
    const auto v = std::uint8_t(levels[x]);
    b.SetPixel(int(x), 0, RGB(v, v, v));
  }
  return b;
}

std::vector<int> reds(const TBitmap& b, int y = 0) {
  std::vector<int> out;
  for (int x = 0; x < b.Width(); ++x) out.push_back(GetRValue(b.GetPixel(x, y)));
  return out;
}

TBitmap randomBitmap(int w, int h, TPixelFormat format, unsigned seed) {
  TBitmap b(w, h, format);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (b.IsIndexed())
        b.SetIndex(x, y, int(rng() % (1u << b.BitsPerPixel())));
      else
        b.SetPixel(x, y, TColor(rng() & 0xFFFFFF));
    }
  return b;
}

const TResampleFilter& filter(TResampleKind kind) { return ResampleFilters[kind]; }

// ---------------------------------------------------------------- the table

TEST(ResampleFilters, RowsNamesSupportsAndKernelValues) {
  const char* names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
  const float supports[] = {0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(ResampleFilters[i].Name, names[i]);
    EXPECT_EQ(ResampleFilters[i].Width, supports[i]);
    // Every kernel is 0 at and beyond its support, and symmetric.
    EXPECT_EQ(ResampleFilters[i].Filter(supports[i] + 0.01f), 0.0f) << names[i];
    EXPECT_EQ(ResampleFilters[i].Filter(-supports[i] - 0.01f), 0.0f) << names[i];
    if (i != rfBox) {
      EXPECT_EQ(ResampleFilters[i].Filter(0.3f), ResampleFilters[i].Filter(-0.3f)) << names[i];
    }
  }
  // The box is half open: -0.5 excluded, 0.5 included.
  EXPECT_EQ(BoxFilter(-0.5f), 0.0f);
  EXPECT_EQ(BoxFilter(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(TriangleFilter(0.25f), 0.75f);
  EXPECT_FLOAT_EQ(HermiteFilter(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(BellFilter(0.0f), 0.75f);
  EXPECT_FLOAT_EQ(BellFilter(1.0f), 0.125f);
  EXPECT_FLOAT_EQ(SplineFilter(0.0f), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(SplineFilter(1.0f), 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(Lanczos3Filter(0.0f), 1.0f);
  EXPECT_NEAR(Lanczos3Filter(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(Lanczos3Filter(0.5f), 0.6079271f, 1e-6f);
  // Mitchell with B = C = 1/3: 8/9 at 0, 1/18 at 1, a negative lobe at 1.5.
  EXPECT_FLOAT_EQ(MitchellFilter(0.0f), 8.0f / 9.0f);
  EXPECT_NEAR(MitchellFilter(1.0f), 1.0f / 18.0f, 1e-6f);
  EXPECT_LT(MitchellFilter(1.5f), 0.0f);
}

TEST(ResampleFilters, FoundByNameInAnyCase) {
  EXPECT_EQ(FindResampleFilter("mitchell"), &ResampleFilters[rfMitchell]);
  EXPECT_EQ(FindResampleFilter("b-spline"), &ResampleFilters[rfBSpline]);
  EXPECT_EQ(FindResampleFilter("LANCZOS3"), &ResampleFilters[rfLanczos3]);
  EXPECT_EQ(FindResampleFilter("bspline"), nullptr);
  EXPECT_EQ(FindResampleFilter(""), nullptr);
}

// ---------------------------------------------------------------- hand-worked cases

struct StretchCase {
  const char* name;
  TResampleKind kind;
  std::vector<int> source;
  std::vector<int> expected;
};

class StretchRow : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchRow, GivesTheHandWorkedLevels) {
  const StretchCase& c = GetParam();
  TBitmap src = greyRow(c.source);
  TBitmap dst(int(c.expected.size()), 1);
  Stretch(src, dst, filter(c.kind));
  EXPECT_EQ(reds(dst), c.expected);
  // The three channels go alike.
  for (int x = 0; x < dst.Width(); ++x) {
    EXPECT_EQ(GetGValue(dst.GetPixel(x, 0)), c.expected[x]);
    EXPECT_EQ(GetBValue(dst.GetPixel(x, 0)), c.expected[x]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchRow,
    ::testing::Values(
        // A one-pixel source scales by DstW / 1 (not by (DstW - 1) / 0).
        StretchCase{"OnePixelBox", rfBox, {77}, {77, 77, 77, 77}},
        StretchCase{"OnePixelMitchell", rfMitchell, {200}, {200, 200, 200}},
        // Two samples enlarged to four with the triangle: linear steps, the
        // first and last output on the first and last source sample.
        StretchCase{"TriangleInterpolates", rfTriangle, {0, 255}, {0, 85, 170, 255}},
        // Box enlarging is nearest neighbour; scale 3 puts centres at 0, 1/3, 2/3, ...
        StretchCase{"BoxEnlargesAsNearest", rfBox, {10, 20, 30}, {10, 10, 20, 20, 20, 30, 30}},
        // Scale 2: a centre exactly half-way takes the left sample (t = 0.5 is inside, -0.5 is not).
        StretchCase{"BoxHalfWayTakesLeft", rfBox, {10, 20, 30}, {10, 10, 20, 20, 30}},
        // Box shrinking 5 -> 3 (scale 1/2) averages two columns; the first
        // output mirrors column -1 onto column 1. Sums of .5 round to even:
        // 20.5 -> 20, 40.5 -> 40, 81.5 -> 82.
        StretchCase{"BoxShrinkAverages", rfBox, {10, 31, 50, 70, 93}, {20, 40, 82}}),
    [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

TEST(Stretch, BoxShrinkAveragesDownColumnsToo) {
  TBitmap src(1, 5);
  const int levels[] = {10, 31, 50, 70, 93};
  for (int y = 0; y < 5; ++y) src.SetPixel(0, y, RGB(std::uint8_t(levels[y]), 0, 0));
  TBitmap dst(1, 3);
  Stretch(src, dst, filter(rfBox));
  EXPECT_EQ(GetRValue(dst.GetPixel(0, 0)), 20);
  EXPECT_EQ(GetRValue(dst.GetPixel(0, 1)), 40);
  EXPECT_EQ(GetRValue(dst.GetPixel(0, 2)), 82);
}

// ---------------------------------------------------------------- against the per-pixel form

// The resampling as one loop per pixel, every sum in float, through a work
// bitmap read and written with GetPixel/SetPixel.
struct Contribution {
  int pixel;
  float weight;
};
std::vector<std::vector<Contribution>> referenceContributors(int src, int dst, TResampleFunction f, float fw) {
  const float scale = (src == 1 || dst == 1) ? float(dst) / float(src) : float(dst - 1) / float(src - 1);
  std::vector<std::vector<Contribution>> out(static_cast<std::size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    float width = fw, fscale = 1.0f;
    if (scale < 1.0f) {
      width = fw / scale;
      fscale = 1.0f / scale;
    }
    const float center = float(i) / scale;
    for (int j = int(std::floor(center - width)); j <= int(std::ceil(center + width)); ++j) {
      const float weight = scale < 1.0f ? f((center - float(j)) / fscale) / fscale : f(center - float(j));
      if (weight == 0.0f) continue;
      int n = j < 0 ? -j : (j >= src ? src - j + src - 1 : j);
      n = std::min(std::max(n, 0), src - 1);
      out[i].push_back({n, weight});
    }
  }
  return out;
}

std::uint8_t toByte(float v) { return v > 255.0f ? 255 : v < 0.0f ? 0 : std::uint8_t(std::nearbyint(v)); }

TBitmap referenceStretch(const TBitmap& src, int dw, int dh, TResampleFunction f, float fw) {
  TBitmap work(dw, src.Height()), dst(dw, dh);
  auto cols = referenceContributors(src.Width(), dw, f, fw);
  for (int k = 0; k < src.Height(); ++k)
    for (int i = 0; i < dw; ++i) {
      float r = 0, g = 0, b = 0;
      for (const Contribution& c : cols[i]) {
        const TColor p = src.GetPixel(c.pixel, k);
        r = r + float(GetRValue(p)) * c.weight;
        g = g + float(GetGValue(p)) * c.weight;
        b = b + float(GetBValue(p)) * c.weight;
      }
      work.SetPixel(i, k, RGB(toByte(r), toByte(g), toByte(b)));
    }
  auto rows = referenceContributors(src.Height(), dh, f, fw);
  for (int k = 0; k < dw; ++k)
    for (int i = 0; i < dh; ++i) {
      float r = 0, g = 0, b = 0;
      for (const Contribution& c : rows[i]) {
        const TColor p = work.GetPixel(k, c.pixel);
        r = r + float(GetRValue(p)) * c.weight;
        g = g + float(GetGValue(p)) * c.weight;
        b = b + float(GetBValue(p)) * c.weight;
      }
      dst.SetPixel(k, i, RGB(toByte(r), toByte(g), toByte(b)));
    }
  return dst;
}

TEST(Stretch, EqualsThePerPixelSumsForEveryFilterShrinkingAndEnlarging) {
  // Sizes with odd widths (vector tails) and enough rows to split over threads.
  const TBitmap src = randomBitmap(53, 41, TPixelFormat::pf24bit, 7);
  const int sizes[][2] = {{9, 7}, {131, 97}, {53, 12}, {1, 1}, {2, 300}, {600, 3}};
  for (const TResampleFilter& f : ResampleFilters)
    for (const auto& size : sizes) {
      TBitmap dst(size[0], size[1]);
      Stretch(src, dst, f);
      EXPECT_EQ(dst, referenceStretch(src, size[0], size[1], f.Filter, f.Width))
          << f.Name << " to " << size[0] << "x" << size[1];
    }
}

TEST(Stretch, MitchellOvershootIsClampedToTheChannelRange) {
  const TBitmap src = greyRow({0, 0, 0, 255, 255, 255});
  TBitmap dst(21, 1);
  Stretch(src, dst, filter(rfMitchell));
  // The unclamped sums dip below 0 before the edge and rise above 255 after it.
  auto cols = referenceContributors(6, 21, MitchellFilter, 2.0f);
  bool below = false, above = false;
  for (int i = 0; i < 21; ++i) {
    float sum = 0;
    for (const Contribution& c : cols[i]) sum = sum + float(GetRValue(src.GetPixel(c.pixel, 0))) * c.weight;
    if (sum < 0) {
      below = true;
      EXPECT_EQ(GetRValue(dst.GetPixel(i, 0)), 0) << i;
    }
    if (sum > 255) {
      above = true;
      EXPECT_EQ(GetRValue(dst.GetPixel(i, 0)), 255) << i;
    }
  }
  EXPECT_TRUE(below);
  EXPECT_TRUE(above);
}

TEST(Stretch, SourcesSmallerThanTheSupportReadTheEdge) {
  // Lanczos3 over a two-pixel source reaches indices that mirror outside it.
  const TBitmap src = greyRow({40, 200});
  TBitmap dst(5, 1);
  Stretch(src, dst, filter(rfLanczos3));
  EXPECT_EQ(dst, referenceStretch(src, 5, 1, Lanczos3Filter, 3.0f));
  EXPECT_EQ(reds(dst).front(), 40);
  EXPECT_EQ(reds(dst).back(), 200);
}

TEST(Stretch, EmptySourceIsTooSmall) {
  for (TBitmap src : {TBitmap(0, 4), TBitmap(4, 0), TBitmap()}) {
    TBitmap dst(3, 3);
    try {
      Stretch(src, dst, filter(rfTriangle));
      ADD_FAILURE() << "no error for " << src.Width() << "x" << src.Height();
    } catch (const ETransformError& e) {
      EXPECT_STREQ(e.what(), "Source bitmap too small");
    }
  }
}

TEST(Stretch, DestinationKeepsItsFormat) {
  const TBitmap src = randomBitmap(20, 10, TPixelFormat::pf24bit, 3);
  const TBitmap expected = referenceStretch(src, 15, 8, HermiteFilter, 1.0f);
  TBitmap dst32(15, 8, TPixelFormat::pf32bit);
  Stretch(src, dst32, filter(rfHermite));
  EXPECT_EQ(dst32.PixelFormat(), TPixelFormat::pf32bit);
  TBitmap dst8(15, 8, TPixelFormat::pf8bit);
  Stretch(src, dst8, filter(rfHermite));
  EXPECT_EQ(dst8.PixelFormat(), TPixelFormat::pf8bit);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 15; ++x) {
      EXPECT_EQ(dst32.GetPixel(x, y), expected.GetPixel(x, y));
      TBitmap one(1, 1, TPixelFormat::pf8bit);
      one.SetPixel(0, 0, expected.GetPixel(x, y));
      EXPECT_EQ(dst8.GetPixel(x, y), one.GetPixel(0, 0));
    }
  // Indexed and 16-bit sources read through their colours.
  const TBitmap indexed = randomBitmap(11, 6, TPixelFormat::pf4bit, 5);
  TBitmap out(7, 9);
  Stretch(indexed, out, filter(rfBell));
  EXPECT_EQ(out, referenceStretch(indexed, 7, 9, BellFilter, 1.5f));
}

// ---------------------------------------------------------------- plain stretch and resize

TEST(StretchDraw, TakesThePixelUnderEachCentre) {
  EXPECT_EQ(
      [] {
        TBitmap d(4, 1);
        StretchDraw(greyRow({10, 20}), d);
        return reds(d);
      }(),
      (std::vector<int>{10, 10, 20, 20}));
  TBitmap half(2, 1);
  StretchDraw(greyRow({10, 20, 30, 40}), half);
  EXPECT_EQ(reds(half), (std::vector<int>{20, 40}));
  TBitmap three(3, 1);
  StretchDraw(greyRow({10, 20, 30, 40, 50, 60, 70}), three);
  EXPECT_EQ(reds(three), (std::vector<int>{20, 40, 60}));
}

TEST(ResizeBitmap, KeepsFormatAndPaletteAndUsesTheFilterOnlyWhenGiven) {
  TBitmap image = randomBitmap(9, 5, TPixelFormat::pf4bit, 11);
  TPalette palette = DefaultPalette16();
  std::swap(palette[1], palette[14]);
  image.SetPalette(palette);
  const TBitmap original = image;
  ResizeBitmap(image, 18, 10, nullptr);
  EXPECT_EQ(image.Width(), 18);
  EXPECT_EQ(image.Height(), 10);
  EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(image.Palette(), palette);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 18; ++x) EXPECT_EQ(image.GetIndex(x, y), original.GetIndex(x / 2, y / 2));

  TBitmap photo = randomBitmap(30, 20, TPixelFormat::pf24bit, 12);
  TBitmap resampled = photo;
  ResizeBitmap(resampled, 12, 8, &ResampleFilters[rfMitchell]);
  EXPECT_EQ(resampled, referenceStretch(photo, 12, 8, MitchellFilter, 2.0f));

  TBitmap empty;
  EXPECT_THROW(ResizeBitmap(empty, 5, 5, &ResampleFilters[rfBox]), ETransformError);
  EXPECT_TRUE(empty.Empty());
}

// ---------------------------------------------------------------- quarter turns

class QuarterTurn : public ::testing::TestWithParam<TPixelFormat> {};

TEST_P(QuarterTurn, AnticlockwiseMovesXYToYWMinus1MinusXKeepingDepthAndPalette) {
  // Odd widths leave partly filled bytes at 1 and 4 bits.
  for (auto [w, h] : {std::pair{3, 2}, std::pair{9, 5}, std::pair{1, 7}, std::pair{70, 33}}) {
    TBitmap image = randomBitmap(w, h, GetParam(), unsigned(w * 31 + h));
    if (image.IsIndexed()) {
      TPalette palette = image.Palette();
      std::reverse(palette.begin(), palette.end());
      image.SetPalette(palette);
    }
    const TBitmap original = image;
    Rotate90Anticlockwise(image);
    ASSERT_EQ(image.Width(), h);
    ASSERT_EQ(image.Height(), w);
    EXPECT_EQ(image.PixelFormat(), original.PixelFormat());
    EXPECT_EQ(image.Palette(), original.Palette());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(image.GetPixel(y, w - 1 - x), original.GetPixel(x, y)) << w << "x" << h << " at " << x << "," << y;
        if (image.IsIndexed()) {
          ASSERT_EQ(image.GetIndex(y, w - 1 - x), original.GetIndex(x, y));
        }
      }
    // Four turns give the image back, padding bits and all.
    for (int i = 0; i < 3; ++i) Rotate90Anticlockwise(image);
    EXPECT_EQ(image, original);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, QuarterTurn,
                         ::testing::Values(TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                           TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                           TPixelFormat::pf32bit));

TEST(Rotate, HalfTurnMirrorsBothWaysAndTwiceIsIdentity) {
  const TBitmap original = randomBitmap(13, 7, TPixelFormat::pf24bit, 21);
  TBitmap image = original;
  Rotate180(image);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(image.GetPixel(12 - x, 6 - y), original.GetPixel(x, y));
  Rotate180(image);
  EXPECT_EQ(image, original);
}

TEST(Rotate, ClockwiseAndTheDegreeForm) {
  const TBitmap original = randomBitmap(5, 3, TPixelFormat::pf4bit, 4);
  TBitmap image = original;
  Rotate90Clockwise(image);
  ASSERT_EQ(image.Width(), 3);
  ASSERT_EQ(image.Height(), 5);
  // The half turn after the quarter leaves a 24-bit image of the same colours.
  EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.GetPixel(2 - y, x), original.GetPixel(x, y));

  TBitmap byDegrees = original;
  EXPECT_TRUE(RotateClockwise(byDegrees, 90));
  EXPECT_EQ(byDegrees, image);
  TBitmap anti = original, byAnti = original;
  Rotate90Anticlockwise(anti);
  EXPECT_TRUE(RotateClockwise(byAnti, 270));
  EXPECT_EQ(byAnti, anti);
  TBitmap same = original;
  EXPECT_FALSE(RotateClockwise(same, 45));
  EXPECT_EQ(same, original);
  // An empty bitmap turns to an empty bitmap of the exchanged size.
  TBitmap narrow(0, 4);
  Rotate90Anticlockwise(narrow);
  EXPECT_EQ(narrow.Width(), 4);
  EXPECT_EQ(narrow.Height(), 0);
}

// A third-party tool turns the same picture.
TEST(Rotate, AgreesWithImageMagick) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  test::TempDir dir;
  const TBitmap original = randomBitmap(17, 6, TPixelFormat::pf24bit, 99);
  TBytes bytes;
  original.SaveToStream(bytes);
  test::WriteFileBytes(dir.file("in.bmp"), bytes);
  struct Turn {
    const char* degrees;
    void (*ours)(TBitmap&);
  } turns[] = {{"90", Rotate90Clockwise}, {"180", Rotate180}, {"270", Rotate90Anticlockwise}};
  for (const Turn& t : turns) {
    const std::string out = dir.file(std::string("out") + t.degrees + ".bmp");
    const std::string cmd = "convert '" + dir.file("in.bmp") + "' -rotate " + t.degrees + " -type TrueColor 'BMP3:" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    TBitmap theirs;
    const TBytes written = test::ReadFileBytes(out);
    theirs.LoadFromStream(written);
    TBitmap ours = original;
    t.ours(ours);
    ASSERT_EQ(theirs.Width(), ours.Width()) << t.degrees;
    ASSERT_EQ(theirs.Height(), ours.Height()) << t.degrees;
    for (int y = 0; y < ours.Height(); ++y)
      for (int x = 0; x < ours.Width(); ++x)
        ASSERT_EQ(ours.GetPixel(x, y), theirs.GetPixel(x, y)) << t.degrees << " at " << x << "," << y;
  }
}

// ---------------------------------------------------------------- invert

TEST(Invert, ComplementsEveryColourAtEachDirectDepth) {
  for (TPixelFormat format :
       {TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap image = randomBitmap(7, 3, format, 8);
    if (format == TPixelFormat::pf32bit) image.ScanLine(1)[3] = 0x5A;  // an alpha byte is no colour
    const TBitmap original = image;
    InvertBitmap(image);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(image.GetPixel(x, y), original.GetPixel(x, y) ^ 0xFFFFFFu);
    if (format == TPixelFormat::pf32bit) {
      EXPECT_EQ(image.ScanLine(1)[3], 0x5A);
    }
    InvertBitmap(image);
    EXPECT_EQ(image, original);
  }
}

TEST(Invert, IndexedImagesTakeTheNearestEntryOfTheComplement) {
  TBitmap mono = randomBitmap(11, 2, TPixelFormat::pf1bit, 2);
  const TBitmap original = mono;
  InvertBitmap(mono);
  for (int x = 0; x < 11; ++x) EXPECT_EQ(mono.GetIndex(x, 0), 1 - original.GetIndex(x, 0));
  EXPECT_EQ(mono.Palette(), original.Palette());

  // In the VGA colours, blue's complement is yellow, light grey's (63,63,63)
  // is nearest black, and dark grey's (127,127,127) nearest dark grey itself.
  TBitmap vga(3, 1, TPixelFormat::pf4bit);
  vga.SetIndex(0, 0, 12);
  vga.SetIndex(1, 0, 7);
  vga.SetIndex(2, 0, 8);
  InvertBitmap(vga);
  EXPECT_EQ(vga.GetIndex(0, 0), 11);
  EXPECT_EQ(vga.GetIndex(1, 0), 0);
  EXPECT_EQ(vga.GetIndex(2, 0), 8);
}

}  // namespace
}  // namespace lumeno

namespace lumeno {
namespace {

TEST(CropBitmap, CopiesTheAreaUnchangedInAnyCornerOrder) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    const TBitmap image = randomBitmap(19, 9, format, 17);
    const TBitmap a = CropBitmap(image, Rect(3, 2, 14, 7));
    const TBitmap b = CropBitmap(image, Rect(14, 7, 3, 2));
    ASSERT_EQ(a.Width(), 11);
    ASSERT_EQ(a.Height(), 5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.PixelFormat(), format);
    EXPECT_EQ(a.Palette(), image.Palette());
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 11; ++x) ASSERT_EQ(a.GetPixel(x, y), image.GetPixel(x + 3, y + 2));
  }
  const TBitmap image = randomBitmap(10, 10, TPixelFormat::pf24bit, 1);
  // Past the left and top edges the area starts at 0.
  EXPECT_EQ(CropBitmap(image, Rect(-5, -3, 4, 4)), CropBitmap(image, Rect(0, 0, 4, 4)));
  // Zero width, some height.
  const TBitmap line = CropBitmap(image, Rect(6, 1, 6, 8));
  EXPECT_EQ(line.Width(), 0);
  EXPECT_EQ(line.Height(), 7);
}

}  // namespace
}  // namespace lumeno

// ---------------------------------------------------------------- the command line's steps

#include <sstream>

#include "convert/commandline.h"

namespace lumeno {
namespace {

class ConvertSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    source = randomBitmap(40, 20, TPixelFormat::pf24bit, 77);
    source.SaveToFile(dir.file("in.bmp"));
  }
  int convert(std::vector<std::string> options) {
    std::vector<std::string> args = {"--convert", "bmp", "--overwrite", "--output", out.path().string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.file("in.bmp"));
    output.str({});
    errors.str({});
    return RunConvertCommand(args, TConvertDefaults{}, output, errors);
  }
  TBitmap written() {
    TBitmap b;
    b.LoadFromFile((out.path() / "in.bmp").string());
    return b;
  }
  test::TempDir dir, out;
  TBitmap source;
  std::ostringstream output, errors;
};

TEST_F(ConvertSteps, ResizeRotateAndInvertInThatOrderThroughTheEditorsFunctions) {
  ASSERT_EQ(convert({"--invert", "--rotate", "90", "--filter", "mitchell", "--resize", "16x9"}), 0) << errors.str();
  TBitmap expected(16, 9);
  Stretch(source, expected, ResampleFilters[rfMitchell]);
  Rotate90Clockwise(expected);
  InvertBitmap(expected);
  EXPECT_EQ(written(), expected);

  // Without --filter the resize is the plain stretch.
  ASSERT_EQ(convert({"--resize", "80x40"}), 0) << errors.str();
  TBitmap plain(80, 40);
  StretchDraw(source, plain);
  EXPECT_EQ(written(), plain);

  ASSERT_EQ(convert({"--rotate", "270"}), 0);
  TBitmap anti = source;
  Rotate90Anticlockwise(anti);
  EXPECT_EQ(written(), anti);
}

TEST_F(ConvertSteps, BadValuesAreOneLineUsageErrors) {
  struct Row {
    std::vector<std::string> options;
    const char* message;
  } rows[] = {
      {{"--resize", "0x5"}, "--resize needs WxH"},
      {{"--resize", "70000x5"}, "--resize needs WxH"},
      {{"--resize", "big"}, "--resize needs WxH"},
      {{"--resize", "10x10", "--filter", "lanczos"}, "--filter needs box"},
      {{"--filter", "mitchell"}, "--filter needs --resize"},
      {{"--rotate", "45"}, "--rotate needs 90, 180 or 270"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(convert(r.options), 2) << r.message;
    EXPECT_NE(errors.str().find(r.message), std::string::npos) << errors.str();
    EXPECT_EQ(output.str(), "");
  }
}

}  // namespace
}  // namespace lumeno
