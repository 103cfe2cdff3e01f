// WebP reading and writing. Files are made here by the format's own tools
// (cwebp, img2webp, gif2webp) from pictures built in the test; lossless ones
// must give back exactly the pixels put in, lossy ones exactly what the
// library's own decoder (dwebp) gives. What we write is read back by dwebp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "reference_tools.h"
#include "formats/gif/animgifcompose.h"
#include "formats/webp/webpimage.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::HaveTool;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// 8-bit RGBA samples, rows top-down.
struct TRgbaPicture {
  int width = 0, height = 0;
  TBytes samples;
  const std::uint8_t* At(int x, int y) const { return samples.data() + (std::size_t(y) * width + x) * 4; }
};

TRgbaPicture makePicture(int width, int height, unsigned seed, bool alpha) {
  TRgbaPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = std::uint32_t(x) * 2654435761u ^ (std::uint32_t(y) * 40503u + seed * 977u);
      v ^= v >> 15;
      // Smooth enough for the lossy coder, with some detail.
      p.samples.push_back(std::uint8_t(x * 5 + seed * 40 + (v & 7)));
      p.samples.push_back(std::uint8_t(y * 9 + (v >> 8 & 7)));
      p.samples.push_back(std::uint8_t((x + y) * 3 + seed * 17));
      // Alpha 1 to 255: the tools may change the colour under a pixel of alpha 0.
      p.samples.push_back(alpha ? std::uint8_t(1 + (x * 13 + y * 29 + seed) % 255) : 255);
    }
  return p;
}

TBytes pam(const TRgbaPicture& p) {
  std::ostringstream h;
  h << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const std::string header = h.str();
  TBytes out(header.begin(), header.end());
  out.insert(out.end(), p.samples.begin(), p.samples.end());
  return out;
}

TBytes ppm(const TRgbaPicture& p) {
  std::ostringstream h;
  h << "P6\n" << p.width << " " << p.height << "\n255\n";
  const std::string header = h.str();
  TBytes out(header.begin(), header.end());
  for (std::size_t i = 0; i < p.samples.size(); i += 4) out.insert(out.end(), p.samples.begin() + std::ptrdiff_t(i), p.samples.begin() + std::ptrdiff_t(i + 3));
  return out;
}

// dwebp's reading of a file, as RGBA.
std::optional<TRgbaPicture> dwebp(const std::string& file) {
  const auto out = RunCommand("dwebp -quiet -pam " + ShellQuote(file) + " -o -");
  if (!out) return std::nullopt;
  const std::string text(out->begin(), out->end());
  const std::size_t end = text.find("ENDHDR\n");
  TRgbaPicture p;
  if (end == std::string::npos || std::sscanf(text.c_str(), "P7\nWIDTH %d\nHEIGHT %d", &p.width, &p.height) != 2)
    return std::nullopt;
  p.samples.assign(out->begin() + std::ptrdiff_t(end + 7), out->end());
  return p;
}

TRgbaPicture rgbaOf(const TBitmap& b) {
  TRgbaPicture p{b.Width(), b.Height(), {}};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const std::uint8_t* s = b.ScanLine(y) + std::size_t(x) * (b.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3);
      p.samples.insert(p.samples.end(), {s[2], s[1], s[0], b.PixelFormat() == TPixelFormat::pf32bit ? s[3] : std::uint8_t(255)});
    }
  return p;
}

void expectSame(const TRgbaPicture& got, const TRgbaPicture& want, const std::string& what) {
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      ASSERT_EQ(0, std::memcmp(got.At(x, y), want.At(x, y), 4))
          << what << " at " << x << "," << y << ": got " << int(got.At(x, y)[0]) << " " << int(got.At(x, y)[1]) << " "
          << int(got.At(x, y)[2]) << " " << int(got.At(x, y)[3]) << ", want " << int(want.At(x, y)[0]) << " "
          << int(want.At(x, y)[1]) << " " << int(want.At(x, y)[2]) << " " << int(want.At(x, y)[3]);
}

bool haveWebPTools() { return HaveTool("cwebp") && HaveTool("dwebp") && HaveTool("img2webp") && HaveTool("gif2webp"); }
#define LUMENO_REQUIRE_WEBP_TOOLS() \
  if (!haveWebPTools()) GTEST_SKIP() << "cwebp, dwebp, img2webp or gif2webp not found (Debian webp)"

struct TStillCase {
  const char* name;
  bool alpha;
  const char* options;  // for cwebp
  bool lossless;
};

const TStillCase kStillCases[] = {
    {"lossless", false, "-lossless", true},
    {"lossless_alpha", true, "-lossless -exact", true},
    {"lossy", false, "-q 75", false},
    {"lossy_alpha", true, "-q 60 -alpha_q 90", false},
    {"lossy_alpha_filtered", true, "-q 90 -alpha_filter best -sharp_yuv", false},
};

class WebPStill : public testing::TestWithParam<TStillCase> {};

TEST_P(WebPStill, MatchesTheLibrarysDecoder) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  const TStillCase& row = GetParam();
  const TRgbaPicture source = makePicture(45, 31, 3, row.alpha);
  TempDir dir;
  const std::string in = dir.file(row.alpha ? "in.pam" : "in.ppm"), out = dir.file("out.webp");
  test::WriteFileBytes(in, row.alpha ? pam(source) : ppm(source));
  ASSERT_TRUE(RunCommand("cwebp -quiet " + std::string(row.options) + " " + ShellQuote(in) + " -o " + ShellQuote(out)));
  const TBytes file = test::ReadFileBytes(out);

  const TWebPDecoded decoded = DecodeWebP(file);
  EXPECT_EQ(decoded.Bitmap.PixelFormat(), row.alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  EXPECT_EQ(decoded.HasAlpha, row.alpha);
  EXPECT_FALSE(decoded.Info.Animated);
  const auto reference = dwebp(out);
  ASSERT_TRUE(reference);
  expectSame(rgbaOf(decoded.Bitmap), *reference, std::string(row.name) + " against dwebp");
  if (row.lossless) expectSame(rgbaOf(decoded.Bitmap), source, std::string(row.name) + " against the source");
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebPStill, testing::ValuesIn(kStillCases),
                         [](const testing::TestParamInfo<TStillCase>& info) { return std::string(info.param.name); });

TEST(WebPAnimation, LosslessFramesComeBackWithTheirDelays) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  TempDir dir;
  const int delays[] = {80, 150, 40};
  std::vector<TRgbaPicture> sources;
  std::string command = "img2webp -lossless -loop 3";
  for (int i = 0; i < 3; ++i) {
    sources.push_back(makePicture(24, 17, unsigned(i), i != 1));
    // The middle frame differs from the first only in a corner, so the
    // tool stores a sub-rectangle that the decoder must compose.
    if (i == 1) {
      sources[1] = sources[0];
      for (int y = 10; y < 17; ++y)
        for (int x = 15; x < 24; ++x) std::memset(sources[1].samples.data() + (std::size_t(y) * 24 + x) * 4, 200, 3);
    }
    const std::string name = dir.file("f" + std::to_string(i) + ".pam");
    test::WriteFileBytes(name, pam(sources.back()));
    command += " -d " + std::to_string(delays[i]) + " " + ShellQuote(name);
  }
  ASSERT_TRUE(RunCommand(command + " -o " + ShellQuote(dir.file("anim.webp"))));
  const TBytes file = test::ReadFileBytes(dir.file("anim.webp"));

  const std::vector<TWebPFrame> frames = DecodeWebPAnimation(file);
  ASSERT_EQ(frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[std::size_t(i)].DelayMs, delays[i]) << i;
    expectSame(rgbaOf(frames[std::size_t(i)].Picture), sources[std::size_t(i)], "frame " + std::to_string(i));
  }
  // The still reading of an animation is its first frame.
  const TWebPDecoded first = DecodeWebP(file);
  EXPECT_TRUE(first.Info.Animated);
  EXPECT_EQ(first.Info.FrameCount, 3);
  expectSame(rgbaOf(first.Bitmap), sources[0], "first frame as a still");
}

TEST(WebPAnimation, AGifTurnedIntoWebPComposesAsImageMagickCoalescesTheGif) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  if (!HaveTool("convert")) GTEST_SKIP() << "convert not found (Debian imagemagick)";
  TempDir dir;
  // Three frames over a 20 x 12 screen: a full one, then smaller ones at offsets, one transparent in part.
  const std::string gif = dir.file("in.gif");
  ASSERT_TRUE(RunCommand("convert -dispose none -delay 10 -size 20x12 xc:'#2040a0' "
                         "-delay 25 \\( -size 8x6 xc:'#e0c020' -repage +3+2 \\) "
                         "-delay 7 \\( -size 6x5 xc:none -fill '#10ff10' -draw 'point 1,1 point 2,2 point 4,3' -repage +12+6 \\) " +
                         ShellQuote(gif)));
  ASSERT_TRUE(RunCommand("gif2webp -quiet " + ShellQuote(gif) + " -o " + ShellQuote(dir.file("anim.webp"))));
  const auto coalesced = RunCommand("convert " + ShellQuote(gif) + " -coalesce -depth 8 rgba:-");
  ASSERT_TRUE(coalesced);
  ASSERT_EQ(coalesced->size(), std::size_t(3 * 20 * 12 * 4));

  const std::vector<TWebPFrame> frames = DecodeWebPAnimation(test::ReadFileBytes(dir.file("anim.webp")));
  ASSERT_EQ(frames.size(), 3u);
  const int delays[] = {100, 250, 70};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i].DelayMs, delays[i]) << i;
    TRgbaPicture want{20, 12, TBytes(coalesced->begin() + std::ptrdiff_t(i * 960), coalesced->begin() + std::ptrdiff_t((i + 1) * 960))};
    expectSame(rgbaOf(frames[i].Picture), want, "frame " + std::to_string(i));
  }
}

TEST(WebPAnimation, TheAnimatorComposesTheFramesAsTheyAre) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  TempDir dir;
  std::string command = "img2webp -lossless";
  std::vector<TRgbaPicture> sources;
  for (int i = 0; i < 2; ++i) {
    sources.push_back(makePicture(9, 7, unsigned(i + 5), true));
    test::WriteFileBytes(dir.file(std::to_string(i) + ".pam"), pam(sources.back()));
    command += " -d 60 " + ShellQuote(dir.file(std::to_string(i) + ".pam"));
  }
  ASSERT_TRUE(RunCommand(command + " -o " + ShellQuote(dir.file("a.webp"))));
  TAnimWebPImage image;
  image.LoadFromStream(test::ReadFileBytes(dir.file("a.webp")));
  ASSERT_EQ(image.Count(), 2);
  EXPECT_EQ(image.Width(), 9);
  EXPECT_EQ(image.Frames(1).AnimateInterval, 60);
  EXPECT_EQ(image.Data().Loops, -1);
  // Held by value as a GIF animation (the animator's SetImage copies so).
  const TAnimGIFImage asGif = image;
  TGIFComposer composer;
  for (int n : {0, 1, 0}) expectSame(rgbaOf(composer.Compose(asGif, n)), sources[std::size_t(n)], "composed frame");
  TBytes out;
  EXPECT_THROW(asGif.SaveToStream(out), EInvalidGraphicOperation);
}

// ---- Writing, read back by dwebp

TBitmap bitmapOf(const TRgbaPicture& p, TPixelFormat format) {
  TBitmap b(p.width, p.height, format);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* s = p.At(x, y);
      b.SetPixel(x, y, RGB(s[0], s[1], s[2]));
      if (format == TPixelFormat::pf32bit) b.ScanLine(y)[4 * x + 3] = s[3];
    }
  return b;
}

TRgbaPicture writtenAndReadByDwebp(const TBitmap& bitmap, const TWebPEncodeOptions& options, TBytes& file) {
  file.clear();
  EncodeWebP(bitmap, options, file);
  TempDir dir;
  test::WriteFileBytes(dir.file("w.webp"), file);
  const auto back = dwebp(dir.file("w.webp"));
  EXPECT_TRUE(back);
  return back.value_or(TRgbaPicture{});
}

TEST(WebPWrite, LosslessIsExactAlphaAndTheColourUnderTransparentPixelsToo) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  TRgbaPicture source = makePicture(33, 21, 9, true);
  for (int x = 0; x < 33; ++x) source.samples[std::size_t(x) * 4 + 3] = 0;  // a transparent first row
  TBytes file;
  TWebPEncodeOptions options;
  options.Lossless = true;
  expectSame(writtenAndReadByDwebp(bitmapOf(source, TPixelFormat::pf32bit), options, file), source, "lossless RGBA");
  expectSame(rgbaOf(DecodeWebP(file).Bitmap), source, "our own reading");

  TRgbaPicture opaque = makePicture(33, 21, 2, false);
  expectSame(writtenAndReadByDwebp(bitmapOf(opaque, TPixelFormat::pf24bit), options, file), opaque, "lossless RGB");
  EXPECT_EQ(DecodeWebP(file).Bitmap.PixelFormat(), TPixelFormat::pf24bit);
}

TEST(WebPWrite, LossyFollowsTheQualityAndReadsAsDwebpReadsIt) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  const TRgbaPicture source = makePicture(64, 48, 4, false);
  const TBitmap bitmap = bitmapOf(source, TPixelFormat::pf24bit);
  std::size_t previous = 0;
  for (const int quality : {5, 50, 95}) {
    TBytes file;
    TWebPEncodeOptions options;
    options.Quality = quality;
    const TRgbaPicture back = writtenAndReadByDwebp(bitmap, options, file);
    EXPECT_GT(file.size(), previous) << "quality " << quality << " gives a larger file than the one below it";
    previous = file.size();
    expectSame(rgbaOf(DecodeWebP(file).Bitmap), back, "our reading of quality " + std::to_string(quality));
    if (quality == 95) {
      long error = 0;
      for (std::size_t i = 0; i < source.samples.size(); ++i) error += std::labs(long(source.samples[i]) - long(back.samples[i]));
      EXPECT_LT(double(error) / double(source.samples.size() * 3 / 4), 8.0) << "quality 95 stays close to the source";
    }
  }
  EXPECT_EQ(TWebPEncodeOptions{}.Quality, 80);
  EXPECT_FALSE(TWebPEncodeOptions{}.Lossless);
}

TEST(WebPWrite, DrawnAndIndexedBitmapsAreWrittenOpaque) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  // A 32-bit bitmap whose fourth bytes are all 0 was drawn, not made transparent.
  TRgbaPicture source = makePicture(10, 8, 1, false);
  TBitmap drawn = bitmapOf(source, TPixelFormat::pf32bit);
  TWebPEncodeOptions lossless;
  lossless.Lossless = true;
  TBytes file;
  expectSame(writtenAndReadByDwebp(drawn, lossless, file), source, "drawn 32-bit");
  TBitmap indexed(4, 2, TPixelFormat::pf4bit);
  for (int x = 0; x < 4; ++x) indexed.SetIndex(x, 1, 9 + x);
  const TRgbaPicture back = writtenAndReadByDwebp(indexed, lossless, file);
  for (int x = 0; x < 4; ++x) {
    const TColor c = indexed.GetPixel(x, 1);
    EXPECT_EQ(back.At(x, 1)[0], GetRValue(c));
    EXPECT_EQ(back.At(x, 1)[2], GetBValue(c));
    EXPECT_EQ(back.At(x, 1)[3], 255);
  }
}

TEST(WebPWrite, EmptyAndOversizedPicturesAreRefused) {
  TBytes out = {7};
  EXPECT_THROW(EncodeWebP(TBitmap(), {}, out), EWebPError);
  try {
    EncodeWebP(TBitmap(16384, 1), {}, out);
    ADD_FAILURE() << "written";
  } catch (const EWebPError& e) {
    EXPECT_STREQ(e.what(), "Cannot save a picture of 16384 x 1 pixels as WebP: each side is at most 16383");
  }
  EXPECT_EQ(out, TBytes{7});
}

// ---- Hostile files

// A RIFF WebP of one VP8L chunk whose header claims width x height.
TBytes vp8lClaiming(std::uint32_t width, std::uint32_t height, std::size_t junk) {
  test::TByteBuilder body;
  body.U8(0x2F).U32((width - 1) | ((height - 1) << 14)).Fill(junk, 0x55);
  if (body.Size() % 2) body.U8(0);
  return test::TByteBuilder()
      .Text("RIFF").U32(std::uint32_t(4 + 8 + body.Size())).Text("WEBPVP8L").U32(std::uint32_t(body.Size()))
      .Bytes(body.Data());
}

std::string refusal(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const EWebPError& e) {
    return e.what();
  }
  return "(read)";
}

TEST(WebPHostile, EachDamageGivesOneClearLine) {
  const TBytes huge = vp8lClaiming(16384, 16384, 20);
  EXPECT_EQ(refusal([&] { DecodeWebP(huge); }),
            "Picture too large: 16384 x 16384 pixels (268 megapixels) is more than the limit of 178 megapixels");
  EXPECT_EQ(refusal([&] { DecodeWebP(vp8lClaiming(300, 200, 40)); }), "WebP image is not valid: the data is damaged");
  EXPECT_EQ(refusal([&] { DecodeWebP(TBytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}); }),
            "WebP image is not valid: the file does not start with a RIFF WEBP header");
  EXPECT_EQ(refusal([&] { DecodeWebP(TBytes{}); }),
            "WebP image is not valid: the file does not start with a RIFF WEBP header");
}

TEST(WebPHostile, TruncationsAndALongAnimationAreRefusedBeforeDecoding) {
  LUMENO_REQUIRE_WEBP_TOOLS();
  TempDir dir;
  std::string command = "img2webp -lossless";
  for (int i = 0; i < 3; ++i) {
    test::WriteFileBytes(dir.file(std::to_string(i) + ".pam"), pam(makePicture(6, 5, unsigned(i), true)));
    command += " " + ShellQuote(dir.file(std::to_string(i) + ".pam"));
  }
  ASSERT_TRUE(RunCommand(command + " -o " + ShellQuote(dir.file("a.webp"))));
  const TBytes good = test::ReadFileBytes(dir.file("a.webp"));
  for (std::size_t n = 0; n < good.size(); ++n) {
    const TBytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_NE(refusal([&] { DecodeWebPAnimation(cut); }), "(read)") << n;
  }
  // The canvas made 9000 x 9000: three frames of it are 243 megapixels.
  TBytes large = good;
  ASSERT_EQ(std::string(large.begin() + 12, large.begin() + 16), "VP8X");
  for (const std::size_t at : {std::size_t(24), std::size_t(27)}) {
    large[at] = std::uint8_t(8999 & 0xFF);
    large[at + 1] = std::uint8_t(8999 >> 8);
    large[at + 2] = 0;
  }
  EXPECT_EQ(refusal([&] { DecodeWebPAnimation(large); }),
            "Animation too large: 3 frames of 9000 x 9000 pixels (243 megapixels) is more than the limit of 178 megapixels");
  // One frame of it is within the limit: the still reading shows it.
  EXPECT_EQ(DecodeWebP(large).Bitmap.Width(), 9000);
}

TEST(WebPImage, LoadsKeepingItsLimitsAndLeavesItselfOnFailure) {
  const TRgbaPicture source = makePicture(12, 9, 0, true);
  TWebPEncodeOptions options;
  options.Lossless = true;
  TBytes file;
  EncodeWebP(bitmapOf(source, TPixelFormat::pf32bit), options, file);
  TWebPImage image;
  image.SetDecodeLimits(TDecodeLimits{2});
  image.LoadFromStream(file);
  EXPECT_EQ(image.DecodeLimits().MaxMegapixels, 2);
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.FrameCount(), 1);
  EXPECT_THROW(image.LoadFromStream(TBytes(file.begin(), file.begin() + 20)), EWebPError);
  EXPECT_EQ(image.Width(), 12);
  image.SetEncodeOptions(options);
  TBytes again;
  image.SaveToStream(again);
  expectSame(rgbaOf(DecodeWebP(again).Bitmap), source, "saved again");
}

}  // namespace
}  // namespace lumeno
