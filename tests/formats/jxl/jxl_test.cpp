// JPEG XL reading: lossless files made by cjxl from pictures built here must
// give those pictures back; lossy ones must match djxl, the library's own
// decoder, exactly. The stored orientation is kept and reported.
#include <gtest/gtest.h>

#include <jxl/encode.h>

#include <algorithm>
#include <string>

#include "formats/jxl/jxlimage.h"
#include "formats/jxl/jxlstructure.h"
#include "raw_image.h"
#include "reference_tools.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::ShellQuote;

bool haveTools() { return test::HaveTool("cjxl") && test::HaveTool("djxl") && test::HaveTool("convert"); }
#define REQUIRE_TOOLS() \
  if (!haveTools()) GTEST_SKIP() << "cjxl, djxl (libjxl-tools) or ImageMagick missing"

std::string encode(const test::TempDir& dir, const std::string& name, const test::TRawImage& image,
                   const std::string& options) {
  const std::string pnm = dir.file(name + (image.channels % 2 == 0 ? ".pam" : ".pnm"));
  const std::string out = dir.file(name);
  test::WritePnm(pnm, image);
  EXPECT_TRUE(test::RunQuietly("cjxl " + ShellQuote(pnm) + " " + ShellQuote(out) + " " + options)) << options;
  return out;
}

// djxl's picture as 8-bit samples (through PNG, which keeps the alpha).
TBytes reference(const std::string& file, bool alpha) {
  const std::string png = file + ".reference.png";
  EXPECT_TRUE(test::RunQuietly("djxl " + ShellQuote(file) + " " + ShellQuote(png)));
  const auto samples = alpha ? test::MagickRgba(png) : test::MagickRgb(png);
  EXPECT_TRUE(samples.has_value());
  return samples.value_or(TBytes{});
}

struct TJxlCase {
  const char* name;
  int channels;
  int maxValue;
  const char* options;
  bool lossless;
};

class JxlRead : public ::testing::TestWithParam<TJxlCase> {};

TEST_P(JxlRead, LosslessGivesTheSourceBackAndLossyMatchesDjxl) {
  REQUIRE_TOOLS();
  const TJxlCase& c = GetParam();
  test::TempDir dir;
  const test::TRawImage image = test::SyntheticImage(61, 37, c.channels, c.maxValue);
  const std::string file = encode(dir, c.name, image, c.options);
  const bool alpha = c.channels % 2 == 0;
  TJXLBitmap bitmap;
  bitmap.LoadFromFile(file);
  ASSERT_EQ(bitmap.Width(), 61);
  ASSERT_EQ(bitmap.Height(), 37);
  EXPECT_EQ(bitmap.PixelFormat(), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  EXPECT_EQ(bitmap.Orientation(), TJXLOrientation::Identity);
  const TBytes ours = test::BitmapSamples(bitmap, alpha);
  const int channels = alpha ? 4 : 3;
  if (c.lossless)
    EXPECT_TRUE(test::SameSamples(ours, test::ExpectedRgb(image, alpha), 61, channels));
  else
    EXPECT_TRUE(test::SameSamples(ours, reference(file, alpha), 61, channels));
}

INSTANTIATE_TEST_SUITE_P(
    Files, JxlRead,
    ::testing::Values(TJxlCase{"rgb-lossless.jxl", 3, 255, "-d 0", true},
                      TJxlCase{"rgba-lossless.jxl", 4, 255, "-d 0", true},
                      TJxlCase{"grey-lossless.jxl", 1, 255, "-d 0", true},
                      TJxlCase{"grey-alpha-lossless.jxl", 2, 255, "-d 0", true},
                      // 16-bit samples must be rounded to 8, not cut.
                      TJxlCase{"rgb16-lossless.jxl", 3, 65535, "-d 0", true},
                      TJxlCase{"rgba16-lossless.jxl", 4, 65535, "-d 0", true},
                      TJxlCase{"rgb-lossy.jxl", 3, 255, "-d 1.5", false},
                      TJxlCase{"rgba-lossy.jxl", 4, 255, "-d 1.5", false},
                      TJxlCase{"grey-lossy.jxl", 1, 255, "-d 2", false},
                      TJxlCase{"rgb-modular-lossy.jxl", 3, 255, "-d 1 --modular=1", false}),
    test::TNameOfFile());

// A lossless 8-bit RGB file with the given orientation, from the library's
// own encoder (cjxl takes the orientation only from a JPEG's Exif).
TBytes encodeWithOrientation(const test::TRawImage& image, JxlOrientation orientation) {
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = std::uint32_t(image.width);
  info.ysize = std::uint32_t(image.height);
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.uses_original_profile = JXL_TRUE;
  info.orientation = orientation;
  EXPECT_EQ(JxlEncoderSetBasicInfo(encoder, &info), JXL_ENC_SUCCESS);
  JxlColorEncoding colour;
  JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
  EXPECT_EQ(JxlEncoderSetColorEncoding(encoder, &colour), JXL_ENC_SUCCESS);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
  EXPECT_EQ(JxlEncoderSetFrameLossless(settings, JXL_TRUE), JXL_ENC_SUCCESS);
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, image.samples.data(), image.samples.size()), JXL_ENC_SUCCESS);
  JxlEncoderCloseInput(encoder);
  TBytes out(4096);
  std::uint8_t* next = out.data();
  std::size_t avail = out.size();
  JxlEncoderStatus status;
  while ((status = JxlEncoderProcessOutput(encoder, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
    const std::size_t used = std::size_t(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  EXPECT_EQ(status, JXL_ENC_SUCCESS);
  out.resize(std::size_t(next - out.data()));
  JxlEncoderDestroy(encoder);
  return out;
}

// The pixels stay as stored and the orientation is reported; djxl, which
// applies it, shows the same pixels turned a quarter clockwise for 6.
TEST(JxlOrientation, StoredPixelsAreKeptAndTheOrientationReported) {
  const test::TRawImage image = test::SyntheticImage(9, 5, 3);
  const TBytes stored = test::ExpectedRgb(image, false);
  for (const auto& [value, expected] : {std::pair{JXL_ORIENT_IDENTITY, TJXLOrientation::Identity},
                                       std::pair{JXL_ORIENT_ROTATE_90_CW, TJXLOrientation::Rotate90Clockwise},
                                       std::pair{JXL_ORIENT_TRANSPOSE, TJXLOrientation::Transpose},
                                       std::pair{JXL_ORIENT_FLIP_VERTICAL, TJXLOrientation::FlipVertical}}) {
    TJXLBitmap bitmap;
    bitmap.LoadFromStream(encodeWithOrientation(image, value));
    ASSERT_EQ(bitmap.Width(), 9);
    ASSERT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(bitmap.Orientation(), expected);
    EXPECT_TRUE(test::SameSamples(test::BitmapSamples(bitmap, false), stored, 9, 3));
  }
  if (!haveTools()) GTEST_SKIP() << "djxl missing: the meaning of 6 not checked against it";
  test::TempDir dir;
  const std::string file = dir.file("six.jxl");
  test::WriteFileBytes(file, encodeWithOrientation(image, JXL_ORIENT_ROTATE_90_CW));
  TBytes turned;  // clockwise: the new row y is the old column y read bottom up
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 5; ++x) {
      const auto at = stored.begin() + (std::size_t(4 - x) * 9 + y) * 3;
      turned.insert(turned.end(), at, at + 3);
    }
  EXPECT_TRUE(test::SameSamples(reference(file, false), turned, 5, 3));
}

// A codestream whose header alone says 100000 x 100000 (SizeHeader with a
// 30-bit height and ratio 1:1, then all-default image metadata), written
// bit by bit from ISO/IEC 18181-1.
TBytes hugeHeader() {
  std::vector<bool> bits;
  auto put = [&](std::uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) bits.push_back((value >> i) & 1);
  };
  put(0, 1);           // not divisible by 8
  put(3, 2);           // height: 1 + u(30)
  put(100000 - 1, 30);
  put(1, 3);           // ratio 1:1
  put(1, 1);           // image metadata all default
  TBytes out = {0xFF, 0x0A};
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    std::uint8_t byte = 0;
    for (std::size_t b = 0; b < 8 && i + b < bits.size(); ++b) byte |= std::uint8_t(bits[i + b]) << b;
    out.push_back(byte);
  }
  out.resize(out.size() + 64, 0);
  return out;
}

TEST(JxlHostile, SizePastTheLimitAndTruncatedFilesAreRefusedCleanly) {
  TJXLBitmap huge;
  try {
    huge.LoadFromStream(hugeHeader());
    FAIL() << "a 10000-megapixel header was accepted";
  } catch (const EJXLError& e) {
    EXPECT_EQ(e.Message(), PictureTooLargeMessage(100000, 100000, TDecodeLimits{}));
  }
  EXPECT_TRUE(huge.Empty());
  const TFileStructure tree = ReadJxlStructure(hugeHeader());
  ASSERT_EQ(tree.Roots.size(), 1u);
  EXPECT_EQ(tree.Roots[0].Value, "100000 x 100000");

  REQUIRE_TOOLS();
  test::TempDir dir;
  const std::string file = encode(dir, "cut.jxl", test::SyntheticImage(120, 90, 3), "-d 2");
  const TBytes good = test::ReadFileBytes(file);
  for (std::size_t cut = 0; cut < good.size(); cut += std::max<std::size_t>(1, good.size() / 80)) {
    TJXLBitmap bitmap;
    try {
      bitmap.LoadFromStream(ByteSpan(good.data(), cut));
      ADD_FAILURE() << "a file cut at " << cut << " of " << good.size() << " bytes was read";
    } catch (const EJXLError& e) {
      // Past the two signature bytes a cut file is told from a damaged one.
      EXPECT_EQ(e.Message(), cut < 2 ? std::string("Not a JPEG XL file")
                                     : std::string("Cannot read this JPEG XL file: the file ends before its picture"));
    }
    (void)ReadJxlStructure(ByteSpan(good.data(), cut));
  }
  const std::string photo = encode(dir, "photo.jxl", test::SyntheticImage(1200, 900, 3), "-d 3 -e 1");
  TJXLBitmap limited;
  limited.SetDecodeLimits(TDecodeLimits{1});
  try {
    limited.LoadFromFile(photo);
    FAIL() << "a 1.08-megapixel picture passed a limit of 1 megapixel";
  } catch (const EJXLError& e) {
    EXPECT_EQ(e.Message(), PictureTooLargeMessage(1200, 900, TDecodeLimits{1}));
  }
}


// A bare codestream is one node with its size; a container (cjxl makes one
// when it keeps a JPEG's reconstruction data) shows its boxes end to end.
TEST(JxlStructure, BareCodestreamAndContainerBoxes) {
  REQUIRE_TOOLS();
  test::TempDir dir;
  const TBytes bare = test::ReadFileBytes(encode(dir, "bare.jxl", test::SyntheticImage(50, 30, 3), "-d 1"));
  ASSERT_TRUE(LooksLikeJxl(bare));
  const TFileStructure b = ReadJxlStructure(bare);
  EXPECT_EQ(b.Error, "");
  ASSERT_EQ(b.Roots.size(), 1u);
  EXPECT_EQ(b.Roots[0].Name, "Codestream");
  EXPECT_EQ(b.Roots[0].Length, bare.size());
  EXPECT_EQ(b.Roots[0].Value, "50 x 30");

  const std::string ppm = dir.file("photo.ppm"), jpeg = dir.file("photo.jpg"), jxl = dir.file("photo.jxl");
  test::WritePnm(ppm, test::SyntheticImage(48, 40, 3));
  ASSERT_TRUE(test::RunQuietly("convert " + ShellQuote(ppm) + " " + ShellQuote(jpeg)));
  ASSERT_TRUE(test::RunQuietly("cjxl " + ShellQuote(jpeg) + " " + ShellQuote(jxl)));
  const TBytes boxed = test::ReadFileBytes(jxl);
  ASSERT_TRUE(LooksLikeJxl(boxed));
  const TFileStructure c = ReadJxlStructure(boxed);
  EXPECT_EQ(c.Error, "");
  ASSERT_GE(c.Roots.size(), 3u);
  EXPECT_EQ(c.Roots[0].Name, "JXL ");
  EXPECT_EQ(c.Roots[1].Name, "ftyp");
  // Each box where the bytes put it, the last ending at the end of the file.
  std::size_t at = 0;
  bool codestream = false, reconstruction = false;
  for (const TStructureNode& box : c.Roots) {
    EXPECT_EQ(box.Offset, at);
    EXPECT_EQ(box.Length, test::ReadBe32At(boxed, at)) << box.Name;
    at += box.Length;
    // The codestream whole, or its first part, with the size its header gives.
    codestream = codestream || (box.Name == "jxlc" && box.Value == "codestream, 48 x 40") ||
                 (box.Name == "jxlp" && box.Value == "partial codestream 0, 48 x 40");
    reconstruction = reconstruction || box.Name == "jbrd";
  }
  EXPECT_EQ(at, boxed.size());
  EXPECT_TRUE(codestream);
  EXPECT_TRUE(reconstruction);
  // And the reader gives the JPEG's picture from it.
  TJXLBitmap bitmap;
  bitmap.LoadFromStream(boxed);
  EXPECT_EQ(bitmap.Width(), 48);

  const TFileStructure cut = ReadJxlStructure(ByteSpan(boxed.data(), boxed.size() - 3));
  EXPECT_NE(cut.Error.find("runs past the end of the file"), std::string::npos) << cut.Error;
}

// The small files kept in tests/data/jxl (the fuzz seeds, made by
// make_files.sh there) all read, at the size their recipe gives.
TEST(JxlData, TheCommittedFilesRead) {
  test::ExpectCommittedFilesRead<TJXLBitmap>("jxl", "deep16", "alpha", 5);
}

}  // namespace
}  // namespace lumeno
