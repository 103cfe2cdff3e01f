// The JPEG control: defaults, which properties decode again, the formats the
// options give, progress, warnings and errors, and encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/jpeg/jpegcodec.h"
#include "../../data/hostile_files.h"
#include "jpeg_support.h"
#include "platform/errors.h"

namespace lumeno::test {
namespace {

// Counts the repaint hook and the picture's change events.
class CountingJPEGImage : public TJPEGImage {
 public:
  CountingJPEGImage() {
    Picture().OnChange = [this] { ++changes; };
  }
  void Repaint() override { ++repaints; }
  void ResetCounts() { changes = repaints = 0; }
  int changes = 0;
  int repaints = 0;
};

std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EJPEGException& e) {
    return e.Message();
  }
  return "(no EJPEGException)";
}

std::set<std::uint32_t> distinctColours(const TBitmap& bitmap) {
  std::set<std::uint32_t> colours;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.PixelFormat() == TPixelFormat::pf8bit) {
        const TRGBQuad& q = bitmap.Palette().at(row[x]);
        colours.insert(RGB(q.Red, q.Green, q.Blue));
      } else {
        colours.insert(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
      }
    }
  }
  return colours;
}

bool allGrey(const TPalette& palette) {
  return std::all_of(palette.begin(), palette.end(),
                     [](const TRGBQuad& q) { return q.Red == q.Green && q.Green == q.Blue; });
}

// ---------------------------------------------------------------- defaults

TEST(JPEGImageDefaults, PropertiesStartAsDocumented) {
  CountingJPEGImage image;
  EXPECT_EQ(image.NumOfColors(), TNumOfColors::_256);
  EXPECT_EQ(image.DCTMethod(), TDCTMethod::Integ);
  EXPECT_EQ(image.Dither(), TDither::FS);
  EXPECT_FALSE(image.FastProcessing());
  EXPECT_FALSE(image.GrayScale());
  EXPECT_FALSE(image.NoSmooth());
  EXPECT_FALSE(image.OnePass());
  EXPECT_EQ(image.ProgressStep(), 10);
  EXPECT_FALSE(image.OnProgress);
  EXPECT_EQ(image.Quality(), 75);
  EXPECT_FALSE(image.Progressive());
  EXPECT_EQ(image.FileName(), "");
  EXPECT_TRUE(image.Source().empty());
  EXPECT_EQ(image.Picture().Graphic(), nullptr);
}

TEST(JPEGImageDefaults, StoredOnlyValuesAreClampedToTheirRanges) {
  TCustomJPEGImage image;
  const struct {
    int set, step, quality;
  } rows[] = {{0, 1, 0}, {-5, 1, 0}, {1, 1, 1}, {100, 100, 100}, {101, 100, 100}, {255, 100, 100}};
  for (const auto& row : rows) {
    image.SetProgressStep(row.set);
    image.SetQuality(row.set);
    EXPECT_EQ(image.ProgressStep(), row.step) << row.set;
    EXPECT_EQ(image.Quality(), row.quality) << row.set;
  }
}

// ---------------------------------------------------------------- decode again

struct PropertyCase {
  const char* name;
  std::function<void(TCustomJPEGImage&)> set;
  int decodes;  // 1: decode again, 0: stored only
};

const PropertyCase kProperties[] = {
    {"NumOfColors", [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); }, 1},
    {"DCTMethod", [](TCustomJPEGImage& i) { i.SetDCTMethod(TDCTMethod::FloatingPoint); }, 1},
    {"Dither", [](TCustomJPEGImage& i) { i.SetDither(TDither::Ordered); }, 1},
    {"FastProcessing", [](TCustomJPEGImage& i) { i.SetFastProcessing(true); }, 1},
    {"GrayScale", [](TCustomJPEGImage& i) { i.SetGrayScale(true); }, 1},
    {"NoSmooth", [](TCustomJPEGImage& i) { i.SetNoSmooth(true); }, 1},
    {"OnePass", [](TCustomJPEGImage& i) { i.SetOnePass(true); }, 1},
    {"SwitchByIndex", [](TCustomJPEGImage& i) { i.SetSwitch(1, true); }, 1},
    {"SameValueAgain", [](TCustomJPEGImage& i) { i.SetNumOfColors(i.NumOfColors()); }, 1},
    {"ProgressStep", [](TCustomJPEGImage& i) { i.SetProgressStep(1); }, 0},
    {"Quality", [](TCustomJPEGImage& i) { i.SetQuality(20); }, 0},
    {"Progressive", [](TCustomJPEGImage& i) { i.SetProgressive(true); }, 0},
};

TEST(JPEGImageDecodeAgain, EachDecodingOptionDecodesOnceAndStoredOnesNever) {
  LUMENO_REQUIRE_FIXTURE(path, "jpeg/wuffs-peacock.default.jpeg");
  for (const PropertyCase& c : kProperties) {
    SCOPED_TRACE(c.name);
    CountingJPEGImage image;
    image.SetFileName(path);
    ASSERT_EQ(image.changes, 1);
    ASSERT_EQ(image.repaints, 1);
    image.ResetCounts();
    c.set(image);
    EXPECT_EQ(image.changes, c.decodes);
    EXPECT_EQ(image.repaints, c.decodes);
  }
}

TEST(JPEGImageDecodeAgain, SwitchIndexSelectsTheSwitch) {
  TCustomJPEGImage image;
  const std::function<bool(const TCustomJPEGImage&)> getters[] = {
      [](const TCustomJPEGImage& i) { return i.FastProcessing(); },
      [](const TCustomJPEGImage& i) { return i.GrayScale(); },
      [](const TCustomJPEGImage& i) { return i.NoSmooth(); },
      [](const TCustomJPEGImage& i) { return i.OnePass(); }};
  for (int index = 0; index < 4; ++index) {
    image.SetSwitch(index, true);
    for (int other = 0; other < 4; ++other) EXPECT_EQ(getters[other](image), other <= index);
  }
  image.SetSwitch(4, false);  // out of range: ignored
  image.SetSwitch(-1, false);
  for (const auto& get : getters) EXPECT_TRUE(get(image));
}

TEST(JPEGImageDecodeAgain, NothingDecodesWhileLoadingAndFileNameThenDitherDecodesTwice) {
  LUMENO_REQUIRE_FIXTURE(path, "jpeg/wuffs-peacock.default.jpeg");
  CountingJPEGImage image;
  image.ResetCounts();
  image.SetLoading(true);
  image.SetFileName(path);
  image.SetNumOfColors(TNumOfColors::TrueColor);
  image.SetGrayScale(true);
  EXPECT_EQ(image.changes, 0);
  EXPECT_EQ(image.Picture().Graphic(), nullptr);
  image.SetLoading(false);
  image.SetFileName(path);
  image.SetDither(TDither::None);
  EXPECT_EQ(image.changes, 2);
  EXPECT_EQ(image.repaints, 2);
  ASSERT_NE(image.Picture().BitmapIfAny(), nullptr);
  EXPECT_EQ(image.Picture().BitmapIfAny()->PixelFormat(), TPixelFormat::pf8bit);  // GrayScale
}

// ---------------------------------------------------------------- output formats

struct FormatCase {
  const char* name;
  const char* file;
  std::function<void(TCustomJPEGImage&)> configure;
  TPixelFormat format;
  std::size_t maxColours;  // 0: no bound
  bool greyTable;
};

class JPEGImageFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(JPEGImageFormat, OptionsGiveTheDocumentedPixelFormat) {
  const FormatCase& c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, std::string("jpeg/") + c.file);
  TJPEGImage image;
  image.SetLoading(true);
  c.configure(image);
  image.SetLoading(false);
  image.SetFileName(path);
  const TBitmap* bitmap = image.Picture().BitmapIfAny();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->PixelFormat(), c.format);
  if (c.format == TPixelFormat::pf8bit) {
    EXPECT_EQ(bitmap->Palette().size(), 256u);
    EXPECT_EQ(allGrey(bitmap->Palette()), c.greyTable);
  }
  if (c.maxColours) {
    EXPECT_LE(distinctColours(*bitmap).size(), c.maxColours);
  }
}

const FormatCase kFormats[] = {
    {"colours16NoDither", "ljt-testorig.jpg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); i.SetDither(TDither::None); },
     TPixelFormat::pf8bit, 16, false},
    {"colours256Default", "ljt-testorig.jpg", [](TCustomJPEGImage&) {}, TPixelFormat::pf8bit, 256, false},
    {"trueColor", "ljt-testorig.jpg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); }, TPixelFormat::pf24bit, 0, false},
    {"greyScale16", "ljt-testorig.jpg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); i.SetGrayScale(true); },
     TPixelFormat::pf8bit, 16, true},
    {"greyScale256", "ljt-testorig.jpg", [](TCustomJPEGImage& i) { i.SetGrayScale(true); },
     TPixelFormat::pf8bit, 256, true},
    {"greyScaleTrueColor", "ljt-testorig.jpg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); i.SetGrayScale(true); },
     TPixelFormat::pf8bit, 256, true},
    {"fastProcessingTrueColor", "ljt-testorig.jpg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); i.SetFastProcessing(true); },
     TPixelFormat::pf24bit, 0, false},
    {"fastProcessing256", "ljt-testorig.jpg", [](TCustomJPEGImage& i) { i.SetFastProcessing(true); },
     TPixelFormat::pf8bit, 256, false},
    {"progressiveTrueColor", "imagers-cat.jpg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); }, TPixelFormat::pf24bit, 0, false},
    {"subsampled422", "wuffs-peacock.s2x1-422.jpeg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); }, TPixelFormat::pf24bit, 0, false},
    {"greyFileTrueColor", "wuffs-peacock.grayscale.jpeg",
     [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); }, TPixelFormat::pf8bit, 256, true},
    {"greyFile16", "pillow-hopper_gray.jpg", [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); },
     TPixelFormat::pf8bit, 16, true},
};
INSTANTIATE_TEST_SUITE_P(Options, JPEGImageFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JPEGImageFormat, UnquantisedGreyIsTheFullRamp) {
  LUMENO_REQUIRE_FIXTURE(path, "jpeg/wuffs-peacock.grayscale.jpeg");
  TJPEGImage image;
  image.SetNumOfColors(TNumOfColors::TrueColor);
  image.SetFileName(path);
  const TPalette& palette = image.Picture().Bitmap().Palette();
  ASSERT_EQ(palette.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(palette[i], RGBQuad(i, i, i)) << i;
}

TEST(JPEGImageFormat, UnusedColourTableEntriesAreBlack) {
  LUMENO_REQUIRE_FIXTURE(path, "jpeg/ljt-testorig.jpg");
  TJPEGImage image;
  image.SetNumOfColors(TNumOfColors::_16);
  image.SetFileName(path);
  const TBitmap& bitmap = image.Picture().Bitmap();
  int maxIndex = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) maxIndex = std::max<int>(maxIndex, bitmap.ScanLine(y)[x]);
  EXPECT_LT(maxIndex, 16);
  for (std::size_t i = 16; i < bitmap.Palette().size(); ++i) EXPECT_EQ(bitmap.Palette()[i], TRGBQuad{}) << i;
}

// ---------------------------------------------------------------- progress

struct ProgressCase {
  const char* name;
  int height;
  int step;
  std::vector<int> expected;  // the percentages at which OnProgress fires
};

std::vector<int> everyMultiple(int step) {
  std::vector<int> v;
  for (int p = step; p <= 100; p += step) v.push_back(p);
  return v;
}

const ProgressCase kProgress[] = {
    {"fiveRowsStep10", 5, 10, {20, 40, 60, 80, 100}},
    {"sevenRowsStep10", 7, 10, {100}},
    {"eightRowsStep10", 8, 10, {50, 100}},
    {"threeRowsStep1", 3, 1, {33, 66, 100}},
    {"oneRowStep100", 1, 100, {100}},
    {"tallStep1", 250, 1, everyMultiple(1)},
    {"tallStep10", 250, 10, everyMultiple(10)},
    {"tallStep25", 250, 25, {25, 50, 75, 100}},
    {"tallStep30", 250, 30, {30, 60, 90}},
};

class JPEGImageProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(JPEGImageProgress, FiresAtTheMultiplesOfTheStepTheRowsHit) {
  const ProgressCase& c = GetParam();
  const TBytes jpeg = EncodeBitmap(MakeGradient(12, c.height));
  TCustomJPEGImage image;
  image.SetNumOfColors(TNumOfColors::TrueColor);
  image.SetProgressStep(c.step);
  std::vector<int> seen;
  image.OnProgress = [&](TCustomJPEGImage* sender) {
    EXPECT_EQ(sender, &image);
    seen.push_back(sender->ProgressPercent());
  };
  image.SetSource(jpeg);
  EXPECT_EQ(seen, c.expected) << "decoding";

  // Encoding reports the same way, from the rows handed to the encoder.
  seen.clear();
  TBytes out;
  image.SaveToStream(out);
  EXPECT_EQ(seen, c.expected) << "encoding";
}

INSTANTIATE_TEST_SUITE_P(Rows, JPEGImageProgress, ::testing::ValuesIn(kProgress),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JPEGImageProgressFixture, StepOneOnAFileTallerThanAHundredRowsFiresAHundredTimes) {
  LUMENO_REQUIRE_FIXTURE(path, "jpeg/ljt-testorig.jpg");  // 149 rows
  TJPEGImage image;
  image.SetProgressStep(1);
  int calls = 0;
  image.OnProgress = [&](TCustomJPEGImage* sender) {
    ++calls;
    EXPECT_EQ(sender->ProgressPercent(), calls);
  };
  image.SetFileName(path);
  EXPECT_EQ(calls, 100);
}

TEST(JPEGImageProgressFixture, AThrowingHandlerStopsTheDecodeAndKeepsThePicture) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");
  LUMENO_REQUIRE_FIXTURE(other, "jpeg/ljt-testorig.jpg");
  CountingJPEGImage image;
  image.SetFileName(good);
  const TBitmap before = image.Picture().Bitmap();
  image.OnProgress = [](TCustomJPEGImage* sender) {
    if (sender->ProgressPercent() >= 50) throw std::runtime_error("cancelled");
  };
  image.ResetCounts();
  EXPECT_THROW(image.SetFileName(other), std::runtime_error);
  EXPECT_EQ(image.changes, 0);
  EXPECT_EQ(image.Picture().Bitmap(), before);
  // The control is still usable afterwards.
  image.OnProgress = nullptr;
  image.SetFileName(other);
  EXPECT_EQ(image.Picture().Width(), 227);
}

// ---------------------------------------------------------------- warnings and errors

TEST(JPEGImageWarnings, TruncatedFilesRaiseThereAreWarningsAndKeepThePreviousPicture) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/ljt-testorig.jpg");
  for (const char* name : {"wuffs-peacock.default.truncated.jpeg", "pillow-truncated_jpeg.jpg",
                           "wuffs-peacock.progressive.truncated.jpeg"}) {
    SCOPED_TRACE(name);
    LUMENO_REQUIRE_FIXTURE(truncated, std::string("jpeg/") + name);
    CountingJPEGImage image;
    image.SetNumOfColors(TNumOfColors::TrueColor);
    image.SetFileName(good);
    const TBitmap before = image.Picture().Bitmap();
    image.ResetCounts();
    EXPECT_EQ(messageOf([&] { image.SetFileName(truncated); }), "There are warnings");
    EXPECT_EQ(image.changes, 0);
    EXPECT_EQ(image.repaints, 0);
    EXPECT_EQ(image.Picture().Bitmap(), before);
    // Another option decodes the held (truncated) bytes again and fails again.
    EXPECT_EQ(messageOf([&] { image.SetDither(TDither::None); }), "There are warnings");
  }
}

TEST(JPEGImageErrors, FatalCodecErrorsCarryTheCodecsMessageAndKeepThePicture) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");
  LUMENO_REQUIRE_FIXTURE(cmyk, "jpeg/pillow-pil_sample_cmyk.jpg");
  LUMENO_REQUIRE_FIXTURE(twelveBit, "jpeg/ljt-monkey12.jpg");
  const TBytes peacock = ReadFileBytes(good);
  const struct {
    const char* name;
    TBytes bytes;
    std::function<void(TCustomJPEGImage&)> configure;
    std::string message;
  } rows[] = {
      {"notJpeg", TBytes{'B', 'M', 1, 2, 3, 4}, [](TCustomJPEGImage&) {}, "Not a JPEG file: starts with 0x42 0x4d"},
      {"onlyStartOfImage", TBytes{0xFF, 0xD8}, [](TCustomJPEGImage&) {}, ""},
      {"twelveBit", ReadFileBytes(twelveBit), [](TCustomJPEGImage&) {}, "Unsupported JPEG data precision 12"},
      // The library offers no CMYK to RGB conversion; such files are refused.
      {"cmykTrueColor", ReadFileBytes(cmyk),
       [](TCustomJPEGImage& i) { i.SetNumOfColors(TNumOfColors::TrueColor); },
       "Unsupported color conversion request"},
      {"cmykQuantised", ReadFileBytes(cmyk), [](TCustomJPEGImage&) {}, "Unsupported color conversion request"},
      {"cmykGrey", ReadFileBytes(cmyk), [](TCustomJPEGImage& i) { i.SetGrayScale(true); },
       "Unsupported color conversion request"},
      {"headerOnly", TBytes(peacock.begin(), peacock.begin() + 20), [](TCustomJPEGImage&) {}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CountingJPEGImage image;
    image.SetFileName(good);
    const TBitmap before = image.Picture().Bitmap();
    image.SetLoading(true);
    row.configure(image);
    image.SetLoading(false);
    image.ResetCounts();
    const std::string message = messageOf([&] { image.SetSource(row.bytes); });
    EXPECT_NE(message, "(no EJPEGException)");
    if (!row.message.empty()) {
      EXPECT_EQ(message, row.message);
    }
    EXPECT_EQ(image.changes, 0);
    EXPECT_EQ(image.Picture().Bitmap(), before);
  }
}

// Rewrites the frame size in a copy of a baseline file.
TBytes withFrameSize(TBytes bytes, unsigned width, unsigned height) {
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      test::WriteBe16At(bytes, i + 5, height);
      test::WriteBe16At(bytes, i + 7, width);
      return bytes;
    }
  }
  ADD_FAILURE() << "no SOF0 marker";
  return bytes;
}

TEST(JPEGImageErrors, AFrameTooLargeForTheFileIsRefusedBeforeAllocating) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");  // 2305 bytes: up to 9.4 M pixels
  const TBytes peacock = ReadFileBytes(good);
  TCustomJPEGImage image;
  image.SetNumOfColors(TNumOfColors::TrueColor);
  EXPECT_EQ(messageOf([&] { image.SetSource(withFrameSize(peacock, 65500, 65500)); }),
            "Image of 65500 x 65500 pixels is too large for a file of 2305 bytes");
  EXPECT_EQ(messageOf([&] { image.SetSource(withFrameSize(peacock, 4000, 3000)); }),
            "Image of 4000 x 3000 pixels is too large for a file of 2305 bytes");
  // Within the bound the image is decoded, and the missing data shows as warnings.
  EXPECT_EQ(messageOf([&] { image.SetSource(withFrameSize(peacock, 1000, 1000)); }), "There are warnings");
  EXPECT_EQ(image.Picture().Graphic(), nullptr);
}

// The decoded-size limit comes before anything is allocated, names the size,
// and is the user's to raise.
TEST(JPEGImageErrors, APictureOverTheDecodedSizeLimitIsRefused) {
  // A 17 x 13 progressive file patched to 16384 x 16384, with 66 KB of
  // comments: within the bytes-per-pixel bound of a single-scan file, but
  // not within that of a progressive one.
  TJPEGImage image;
  EXPECT_EQ(messageOf([&] { image.SetSource(ReadFileBytes(TestDataPath("jpeg/bad/patched-frame-16384.jpg"))); }),
            "Image of 16384 x 16384 pixels is too large for a file of 66674 bytes");
  EXPECT_EQ(image.Picture().Graphic(), nullptr);

  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");
  const TBytes threeMegapixels = withFrameSize(ReadFileBytes(good), 2000, 1500);
  image.SetDecodeLimits(TDecodeLimits{2});
  EXPECT_EQ(messageOf([&] { image.SetSource(threeMegapixels); }),
            "Picture too large: 2000 x 1500 pixels (3 megapixels) is more than the limit of 2 megapixels");
  // Raised to 3 megapixels the picture is decoded (its missing data shows as warnings).
  image.SetDecodeLimits(TDecodeLimits{3});
  EXPECT_EQ(messageOf([&] { image.SetSource(threeMegapixels); }), "There are warnings");
}

TEST(JPEGImageErrors, DecodedSizeBound) {
  const struct {
    std::uint64_t width, height;
    std::size_t fileBytes;
    bool allowed;
  } rows[] = {
      {0, 10, 1000, false},
      {10, 0, 1000, false},
      {1, 1, 1, true},
      {4096, 1, 1, true},
      {4097, 1, 1, false},
      {1000, 1000, 245, true},   // 10^6 <= 245 * 4096
      {1000, 1000, 244, false},  // 10^6 > 244 * 4096
      {16384, 16384, 65536, true},     // exactly 65536 * 4096 pixels
      {16385, 16384, 65536, false},    // one row more than the file's bytes allow
      {65535, 65535, std::size_t(1) << 40, true},  // the decoded-size limit is checked apart
      {65536, 1, std::size_t(1) << 40, false},  // beyond the frame header's two bytes
  };
  for (const auto& row : rows)
    EXPECT_EQ(jpeg::DecodedSizeAllowed(row.width, row.height, row.fileBytes), row.allowed)
        << row.width << "x" << row.height << " in " << row.fileBytes;
  // A progressive file: a quarter of the pixels per byte.
  EXPECT_TRUE(jpeg::DecodedSizeAllowed(1024, 1, 1, true));
  EXPECT_FALSE(jpeg::DecodedSizeAllowed(1025, 1, 1, true));
  EXPECT_TRUE(jpeg::DecodedSizeAllowed(1000, 1000, 977, true));   // 10^6 <= 977 * 1024
  EXPECT_FALSE(jpeg::DecodedSizeAllowed(1000, 1000, 976, true));  // 10^6 > 976 * 1024
  EXPECT_TRUE(jpeg::DecodedSizeAllowed(1000, 1000, 976, false));
}

// The data of one first DC scan of hostile::JpegRepeatedScans with no
// warnings: one bit per block, six blocks to the 16 x 16 unit at 4:2:0 and
// three to the 8 x 8 unit at 4:4:4.
std::size_t huffmanScanBytes(unsigned width, unsigned height, bool subsampled) {
  const unsigned unit = subsampled ? 16 : 8;
  const std::size_t units = std::size_t((width + unit - 1) / unit) * ((height + unit - 1) / unit);
  return ((subsampled ? 6 : 3) * units + 7) / 8;
}

// Multi-scan files: every scan sweeps the picture, so a file is refused at
// the scan that takes it past 64 scans or 2000 megapixel-scans, before that
// scan is read; the scans counted are the file's own (SOF2 Huffman and SOF10
// arithmetic alike).
TEST(JPEGCodec, FilesOfManyScansAreRefusedAsTheScansArrive) {
  const auto decode = [](const TBytes& file, TDecodeLimits limits = {}) {
    jpeg::DecodeOptions options;
    options.numOfColors = TNumOfColors::TrueColor;
    options.limits = limits;
    return jpeg::Decode(file, options, {});
  };
  const struct {
    unsigned width, height, scans;
    bool arithmetic;
    const char* refusal;  // null: decoded
  } rows[] = {
      {64, 48, 64, true, nullptr},
      {64, 48, 64, false, nullptr},
      {64, 48, 65, true, "JPEG file has too many scans: 65 of 64 x 48 pixels (at most 64, and 2000 megapixels in all)"},
      {64, 48, 65, false, "JPEG file has too many scans: 65 of 64 x 48 pixels (at most 64, and 2000 megapixels in all)"},
      // 36 megapixels: 55 scans make 1980 megapixel-scans, the 56th passes 2000.
      {6000, 6000, 60, true,
       "JPEG file has too many scans: 56 of 6000 x 6000 pixels (at most 64, and 2000 megapixels in all)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + ", " + std::to_string(row.scans) +
                 (row.arithmetic ? " arithmetic" : " Huffman"));
    // A refused file needs the bytes its size asks for; arithmetic coding
    // reads zeros past the end of its data without warning.
    const std::size_t bytes = row.refusal ? 1000 : row.arithmetic ? 0 : huffmanScanBytes(row.width, row.height, true);
    const TBytes file = hostile::JpegRepeatedScans(row.width, row.height, row.scans, row.arithmetic, true, bytes);
    if (!row.refusal) {
      const jpeg::DecodeResult result = decode(file);
      EXPECT_EQ(result.bitmap.Width(), int(row.width));
      EXPECT_EQ(result.bitmap.Height(), int(row.height));
      EXPECT_EQ(result.warnings, 0);
    } else {
      EXPECT_EQ(messageOf([&] { decode(file); }), row.refusal);
    }
  }
}

// The library's own memory is capped by the decoded-size limit, at what the
// limit's largest 4:4:4 progressive picture needs: such a picture at the
// limit still opens.
TEST(JPEGCodec, APictureAtTheLimitStillOpensUnderTheMemoryCap) {
  jpeg::DecodeOptions options;
  options.numOfColors = TNumOfColors::TrueColor;
  options.limits = TDecodeLimits{1};
  const TBytes file = hostile::JpegRepeatedScans(1000, 1000, 2, false, false, huffmanScanBytes(1000, 1000, false));
  const jpeg::DecodeResult result = jpeg::Decode(file, options, {});
  EXPECT_EQ(result.bitmap.Width(), 1000);
  EXPECT_EQ(result.warnings, 0);
}

// ---------------------------------------------------------------- comments

TBytes withSegmentAfterStart(const TBytes& jpeg, const TBytes& segment) {
  TBytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(JPEGImageComments, CommentsAreSkippedWhateverTheirLength) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");
  const TBytes peacock = ReadFileBytes(good);
  const TBitmap expected = DecodeTrueColor(peacock);
  ASSERT_FALSE(expected.Empty());
  const struct {
    const char* name;
    TBytes segment;
  } rows[] = {
      {"proper", {0xFF, 0xFE, 0x00, 0x07, 'h', 'e', 'l', 'l', 'o'}},
      {"empty", {0xFF, 0xFE, 0x00, 0x02}},
      {"lengthOne", {0xFF, 0xFE, 0x00, 0x01}},  // below the length's own two bytes: nothing skipped
      {"lengthZero", {0xFF, 0xFE, 0x00, 0x00}},
      {"twoComments", {0xFF, 0xFE, 0x00, 0x03, 'a', 0xFF, 0xFE, 0x00, 0x04, 'b', 'c'}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeTrueColor(withSegmentAfterStart(peacock, row.segment)), expected);
  }
}

TEST(JPEGImageComments, ACommentRunningPastTheEndFailsCleanly) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");
  const TBytes peacock = ReadFileBytes(good);
  for (const TBytes& bytes : {TBytes{0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xFF, 'x'}, TBytes{0xFF, 0xD8, 0xFF, 0xFE},
                              TBytes{0xFF, 0xD8, 0xFF, 0xFE, 0x40},
                              withSegmentAfterStart(TBytes(peacock.begin(), peacock.begin() + 200),
                                                    TBytes{0xFF, 0xFE, 0x12, 0x34})}) {
    TCustomJPEGImage image;
    EXPECT_NE(messageOf([&] { image.SetSource(bytes); }), "(no EJPEGException)");
    EXPECT_EQ(image.Picture().Graphic(), nullptr);
  }
}

TEST(JPEGImageComments, EveryCutOfAGoodFileFailsCleanlyOrDecodes) {
  for (const char* name : {"wuffs-peacock.default.jpeg", "wuffs-peacock.progressive.jpeg", "pillow-hopper.jpg"}) {
    LUMENO_REQUIRE_FIXTURE(path, std::string("jpeg/") + name);
    const TBytes whole = ReadFileBytes(path);
    const TBitmap full = DecodeTrueColor(whole);
    for (std::size_t size = 1; size < whole.size(); size += 7) {
      TCustomJPEGImage image;
      image.SetNumOfColors(TNumOfColors::TrueColor);
      try {
        image.SetSource(TBytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
        // Only a cut inside the trailing end-of-image marker can decode without warning.
        EXPECT_GE(size, whole.size() - 2) << name << " cut at " << size;
        EXPECT_EQ(image.Picture().Bitmap(), full);
      } catch (const EJPEGException&) {
        EXPECT_EQ(image.Picture().Graphic(), nullptr);
      }
    }
  }
}

// ---------------------------------------------------------------- file names

TEST(JPEGImageFileName, EmptyNameEmptiesThePictureWithoutError) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");
  CountingJPEGImage image;
  image.SetFileName(good);
  ASSERT_NE(image.Picture().Graphic(), nullptr);
  image.ResetCounts();
  EXPECT_NO_THROW(image.SetFileName(""));
  EXPECT_EQ(image.Picture().Graphic(), nullptr);
  EXPECT_TRUE(image.Source().empty());
  EXPECT_EQ(image.FileName(), "");
  EXPECT_EQ(image.changes, 1);
  EXPECT_EQ(image.repaints, 1);
}

TEST(JPEGImageFileName, AMissingFileRaisesFileOpenErrorBeforeDecoding) {
  LUMENO_REQUIRE_FIXTURE(good, "jpeg/wuffs-peacock.default.jpeg");
  TempDir dir;
  CountingJPEGImage image;
  image.SetFileName(good);
  const TBytes held = image.Source();
  image.ResetCounts();
  EXPECT_THROW(image.LoadFromFile(dir.file("missing.jpg")), EFOpenError);
  EXPECT_THROW(image.SetFileName(dir.path().string()), EFOpenError);  // a folder
  EXPECT_EQ(image.changes, 0);
  EXPECT_EQ(image.repaints, 0);
  EXPECT_EQ(image.Source(), held);
  EXPECT_EQ(image.Picture().Width(), 100);
}

// ---------------------------------------------------------------- encoding

int maxDifference(const TBitmap& a, const TBitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x)
      worst = std::max(worst, std::abs(int(a.ScanLine(y)[x]) - int(b.ScanLine(y)[x])));
  return worst;
}

TEST(JPEGImageEncode, RoundTripStaysCloseToTheBitmap) {
  const TBitmap source = MakeGradient(64, 48);
  for (int quality : {75, 95}) {
    const TBitmap decoded = DecodeTrueColor(EncodeBitmap(source, {.quality = quality}));
    ASSERT_EQ(decoded.Width(), 64);
    ASSERT_EQ(decoded.Height(), 48);
    ASSERT_EQ(decoded.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_LE(maxDifference(source, decoded), quality == 95 ? 10 : 16) << quality;
  }
  // The channels are not swapped: a pure red bitmap decodes red.
  TBitmap red(16, 16, TPixelFormat::pf24bit);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) red.ScanLine(y)[3 * x + 2] = 255;
  const TBitmap decodedRed = DecodeTrueColor(EncodeBitmap(red, {.quality = 95}));
  EXPECT_GT(decodedRed.ScanLine(8)[3 * 8 + 2], 240);
  EXPECT_LT(decodedRed.ScanLine(8)[3 * 8 + 0], 15);
}

TEST(JPEGImageEncode, EightBitBitmapsExpandThroughTheirColourTable) {
  TBitmap indexed(32, 32, TPixelFormat::pf8bit);
  indexed.SetPalette({RGBQuad(255, 0, 0), RGBQuad(0, 0, 255), RGBQuad(0, 200, 0)});
  TBitmap expected(32, 32, TPixelFormat::pf24bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int index = (x / 16) + (y / 16) * 2;  // 0..3; 3 lies past the table: black
      indexed.ScanLine(y)[x] = std::uint8_t(index);
      const TRGBQuad q = index < 3 ? indexed.Palette()[index] : TRGBQuad{};
      expected.ScanLine(y)[3 * x] = q.Blue;
      expected.ScanLine(y)[3 * x + 1] = q.Green;
      expected.ScanLine(y)[3 * x + 2] = q.Red;
    }
  EXPECT_EQ(EncodeBitmap(indexed, {.quality = 90}), EncodeBitmap(expected, {.quality = 90}));
}

TEST(JPEGImageEncode, SettingsShapeTheFile) {
  const TBitmap source = MakeGradient(40, 30);
  const TBytes standard = EncodeBitmap(source);
  ASSERT_GT(standard.size(), 100u);
  EXPECT_EQ(standard[0], 0xFF);
  EXPECT_EQ(standard[1], 0xD8);
  EXPECT_TRUE(HasMarker(standard, 0xE0)) << "JFIF header";
  EXPECT_TRUE(HasMarker(standard, 0xC0)) << "baseline frame";

  // Quality 0 is scaled as 1.
  EXPECT_EQ(EncodeBitmap(source, {.quality = 0}), EncodeBitmap(source, {.quality = 1}));
  EXPECT_NE(EncodeBitmap(source, {.quality = 1}), EncodeBitmap(source, {.quality = 2}));
  // Not forced to baseline: low qualities take 16-bit tables and an extended frame.
  EXPECT_TRUE(HasMarker(EncodeBitmap(source, {.quality = 10}), 0xC1));

  const TBytes progressive = EncodeBitmap(source, {.progressive = true});
  EXPECT_TRUE(HasMarker(progressive, 0xC2));
  EXPECT_FALSE(HasMarker(standard, 0xC2));
  EXPECT_EQ(DecodeTrueColor(progressive), DecodeTrueColor(standard));

  // FastProcessing drops the optimised Huffman tables only: same pixels, other bytes.
  const TBytes fast = EncodeBitmap(source, {.fastProcessing = true});
  EXPECT_NE(fast, standard);
  EXPECT_LT(standard.size(), fast.size());
  EXPECT_EQ(DecodeTrueColor(fast), DecodeTrueColor(standard));

  EXPECT_NE(EncodeBitmap(source, {.dct = TDCTMethod::FloatingPoint}), standard);

  const TBitmap grey = DecodeTrueColor(EncodeBitmap(source, {.grayScale = true}));
  EXPECT_EQ(grey.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_TRUE(allGrey(grey.Palette()));
}

TEST(JPEGImageEncode, BitmapsTheEncoderRefuses) {
  const struct {
    const char* name;
    TBitmap bitmap;
    std::string message;
  } rows[] = {
      {"1bit", TBitmap(8, 8, TPixelFormat::pf1bit), "Only 8- and 24-bit BMP files are supported"},
      {"4bit", TBitmap(8, 8, TPixelFormat::pf4bit), "Only 8- and 24-bit BMP files are supported"},
      {"15bit", TBitmap(8, 8, TPixelFormat::pf15bit), "Only 8- and 24-bit BMP files are supported"},
      {"16bit", TBitmap(8, 8, TPixelFormat::pf16bit), "Only 8- and 24-bit BMP files are supported"},
      {"32bit", TBitmap(8, 8, TPixelFormat::pf32bit), "Only 8- and 24-bit BMP files are supported"},
      {"colourTableOver256", [] {
         TBitmap b(8, 8, TPixelFormat::pf8bit);
         b.SetPalette(TPalette(257));
         return b;
       }(), "Unsupported BMP colormap format"},
      {"empty", TBitmap(), "Empty JPEG image (DNL not supported)"},
      {"widerThanJpeg", TBitmap(65501, 1, TPixelFormat::pf24bit), "Maximum supported image dimension is 65500 pixels"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TCustomJPEGImage image;
    image.Picture().SetGraphic(std::make_unique<TBitmap>(row.bitmap));
    TBytes out{1, 2, 3};
    EXPECT_EQ(messageOf([&] { image.SaveToStream(out); }), row.message);
    EXPECT_EQ(out, (TBytes{1, 2, 3})) << "nothing appended on failure";
  }
  // An empty picture encodes as an empty bitmap and is not changed by trying.
  TCustomJPEGImage image;
  TBytes out;
  EXPECT_EQ(messageOf([&] { image.SaveToStream(out); }), "Empty JPEG image (DNL not supported)");
  EXPECT_EQ(image.Picture().Graphic(), nullptr);
}

TEST(JPEGImageEncode, SaveToStreamAppendsAndSaveToFileWritesTheSameBytes) {
  TempDir dir;
  TJPEGImage image;
  image.Picture().SetGraphic(std::make_unique<TBitmap>(MakeGradient(20, 10)));
  TBytes out{0xAB};
  image.SaveToStream(out);
  ASSERT_GT(out.size(), 3u);
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0xD8);

  const std::string file = dir.file("saved.jpg");
  WriteFileBytes(file, TBytes{'o', 'l', 'd'});
  image.SaveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), TBytes(out.begin() + 1, out.end()));

  // A failing save leaves the existing file as it was.
  image.Picture().SetGraphic(std::make_unique<TBitmap>(4, 4, TPixelFormat::pf1bit));
  EXPECT_THROW(image.SaveToFile(file), EJPEGException);
  EXPECT_EQ(ReadFileBytes(file), TBytes(out.begin() + 1, out.end()));

  // The saved file loads back through FileName.
  TJPEGImage loaded;
  loaded.SetNumOfColors(TNumOfColors::TrueColor);
  loaded.SetFileName(file);
  EXPECT_EQ(loaded.Picture().Width(), 20);
  EXPECT_EQ(loaded.Picture().Height(), 10);
}

}  // namespace
}  // namespace lumeno::test
