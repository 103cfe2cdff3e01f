// Our decode against the reference decoder (djpeg from the libjpeg tools) on
// the same file with the same options: every pixel must be identical, for
// every fixture and for each option the control offers.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "jpeg_support.h"

namespace lumeno::test {
namespace {

struct ReferenceCase {
  const char* name;
  const char* file;          // under the shared jpeg fixtures
  const char* djpegOptions;  // in the order the control applies its options
  std::function<void(TCustomJPEGImage&)> configure;
};

void trueColor(TCustomJPEGImage& image) { image.SetNumOfColors(TNumOfColors::TrueColor); }

std::ostream& operator<<(std::ostream& os, const ReferenceCase& c) { return os << c.name; }

class ReferenceDecodeTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceDecodeTest, PixelsEqualReferenceDecoder) {
  const ReferenceCase& c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, std::string("jpeg/") + c.file);
  if (!ReferenceDecoderPresent()) GTEST_SKIP() << "djpeg is not installed";

  TJPEGImage image;
  image.SetLoading(true);  // set every option first, decode once
  c.configure(image);
  image.SetLoading(false);
  image.SetFileName(path);
  const TBitmap* bitmap = image.Picture().BitmapIfAny();
  ASSERT_NE(bitmap, nullptr);

  const Pnm reference = ReferenceDecode(path, c.djpegOptions);
  ASSERT_GT(reference.width, 0) << "djpeg " << c.djpegOptions << " failed";
  ASSERT_EQ(bitmap->Width(), reference.width);
  ASSERT_EQ(bitmap->Height(), reference.height);

  const bool indexed = bitmap->PixelFormat() == TPixelFormat::pf8bit;
  ASSERT_TRUE(indexed || bitmap->PixelFormat() == TPixelFormat::pf24bit);
  const TPalette& palette = bitmap->Palette();
  if (indexed) {
    ASSERT_EQ(palette.size(), 256u);
  }
  long mismatches = 0;
  for (int y = 0; y < reference.height; ++y) {
    const std::uint8_t* row = bitmap->ScanLine(y);
    const std::uint8_t* ref = reference.pixels.data() + std::size_t(y) * reference.width * reference.channels;
    for (int x = 0; x < reference.width; ++x) {
      std::uint8_t r, g, b;
      if (indexed) {
        const TRGBQuad& q = palette[row[x]];
        r = q.Red, g = q.Green, b = q.Blue;
      } else {
        b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      }
      const std::uint8_t* p = ref + std::size_t(x) * reference.channels;
      const bool same = reference.channels == 1 ? (r == p[0] && g == p[0] && b == p[0])
                                                : (r == p[0] && g == p[1] && b == p[2]);
      if (!same && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " differs from the reference";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Default options of the program's viewers (TrueColor, Integ, FS) on every decodable fixture.
const ReferenceCase kFixtures[] = {
    {"baseline420", "wuffs-peacock.default.jpeg", "", trueColor},
    {"baseline444", "wuffs-peacock.s1x1-444.jpeg", "", trueColor},
    {"baseline422", "wuffs-peacock.s2x1-422.jpeg", "", trueColor},
    {"optimisedHuffman", "wuffs-peacock.optimize.jpeg", "", trueColor},
    {"progressive", "wuffs-peacock.progressive.jpeg", "", trueColor},
    {"greyscale", "wuffs-peacock.grayscale.jpeg", "", trueColor},
    {"widthNotMcuMultiple", "wuffs-mona-lisa.21x32.q50.jpeg", "", trueColor},
    {"commentLengthZero", "wuffs-hippopotamus-bad-comment-length.jpeg", "", trueColor},
    {"withComment", "pillow-hopper.jpg", "", trueColor},
    {"greyWithComment", "pillow-hopper_gray.jpg", "", trueColor},
    {"exifOrientation", "pillow-hopper_orientation_6.jpg", "", trueColor},
    {"progressiveExifIcc", "imagers-cat.jpg", "", trueColor},
    {"reference227x149", "ljt-testorig.jpg", "", trueColor},
    {"arithmeticCoded", "ljt-testimgari.jpg", "", trueColor},
};
INSTANTIATE_TEST_SUITE_P(Fixtures, ReferenceDecodeTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// Each decoding option, and the combinations whose order matters.
const ReferenceCase kOptions[] = {
    {"colours256FS", "ljt-testorig.jpg", "-colors 256 -dither fs", [](TCustomJPEGImage&) {}},
    {"colours16None", "ljt-testorig.jpg", "-colors 16 -dither none",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); i.SetDither(TDither::None); }},
    {"colours256Ordered", "ljt-testorig.jpg", "-colors 256 -dither ordered",
     [](TCustomJPEGImage& i) { i.SetDither(TDither::Ordered); }},
    {"colours16OnePass", "ljt-testorig.jpg", "-colors 16 -onepass",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); i.SetOnePass(true); }},
    {"fastIntegerDct", "ljt-testorig.jpg", "-dct fast",
     [](TCustomJPEGImage& i) { trueColor(i); i.SetDCTMethod(TDCTMethod::FastInteg); }},
    {"floatingPointDct", "ljt-testorig.jpg", "-dct float",
     [](TCustomJPEGImage& i) { trueColor(i); i.SetDCTMethod(TDCTMethod::FloatingPoint); }},
    {"fastProcessingTrueColor", "ljt-testorig.jpg", "-fast",
     [](TCustomJPEGImage& i) { trueColor(i); i.SetFastProcessing(true); }},
    {"fastProcessingOverridesDither", "ljt-testorig.jpg", "-colors 256 -dither none -fast",
     [](TCustomJPEGImage& i) { i.SetDither(TDither::None); i.SetFastProcessing(true); }},
    {"fastProcessing16", "wuffs-peacock.progressive.jpeg", "-colors 16 -fast",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); i.SetFastProcessing(true); }},
    {"greyScaleTrueColor", "ljt-testorig.jpg", "-grayscale",
     [](TCustomJPEGImage& i) { trueColor(i); i.SetGrayScale(true); }},
    {"greyScale16", "ljt-testorig.jpg", "-colors 16 -grayscale",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); i.SetGrayScale(true); }},
    {"noSmooth", "wuffs-peacock.s2x1-422.jpeg", "-nosmooth",
     [](TCustomJPEGImage& i) { trueColor(i); i.SetNoSmooth(true); }},
    {"quantisedProgressive", "imagers-cat.jpg", "-colors 256", [](TCustomJPEGImage&) {}},
    {"quantisedGreyFile", "pillow-hopper_gray.jpg", "-colors 16",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); }},
};
INSTANTIATE_TEST_SUITE_P(Options, ReferenceDecodeTest, ::testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumeno::test
