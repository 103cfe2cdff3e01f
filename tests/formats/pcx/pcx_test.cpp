// The PCX decoder: real files against ImageMagick, built files for each
// branch (runs, the palette marker, plane merging), refusals and hostile sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/pcx/pcx.h"
#include "platform/errors.h"
#include "platform/graphic.h"
#include "reference_tools.h"
#include "test_support.h"

namespace lumeno {
namespace {

// A PCX file: 128-byte header, the encoded lines, optionally the VGA palette.
struct PcxSpec {
  std::uint8_t manufacturer = 10, version = 5, encoding = 1, bits = 8, planes = 1;
  std::uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0, bytesPerLine = 0;
  std::uint8_t headerPalette[48] = {};
};

TBytes pcxFile(const PcxSpec& s, const TBytes& data, const std::optional<TBytes>& vgaPalette = std::nullopt) {
  test::TByteBuilder f;
  f.U8(s.manufacturer).U8(s.version).U8(s.encoding).U8(s.bits);
  f.U16(s.xmin).U16(s.ymin).U16(s.xmax).U16(s.ymax).U16(72).U16(72);
  f.Bytes(s.headerPalette, sizeof s.headerPalette);
  f.U8(0).U8(s.planes).U16(s.bytesPerLine).U16(1).PadTo(128);
  f.Bytes(data);
  if (vgaPalette) f.U8(12).Bytes(*vgaPalette);
  return f;
}

// 256 colours: entry i = (i, 255 - i, 3i).
TBytes testVgaPalette() {
  TBytes p;
  for (int i = 0; i < 256; ++i) p.insert(p.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(3 * i)});
  return p;
}

PcxSpec spec256(int width, int height, int bytesPerLine) {
  PcxSpec s;
  s.xmax = std::uint16_t(width - 1);
  s.ymax = std::uint16_t(height - 1);
  s.bytesPerLine = std::uint16_t(bytesPerLine);
  return s;
}

TPCXBitmap decode(const TBytes& file) {
  TPCXBitmap bitmap;
  bitmap.LoadFromStream(file);
  return bitmap;
}

std::vector<int> indexes(const TBitmap& b) {
  std::vector<int> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.GetIndex(x, y));
  return v;
}

// ---------------------------------------------------------------- run-length coding

struct RunCase {
  const char* name;
  int width, height, bytesPerLine;
  TBytes data;
  std::vector<int> expected;  // indices, top row first
};

class PcxRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(PcxRunTest, DecodesLinesAsTheRunRulesSay) {
  const RunCase& c = GetParam();
  // No palette after the data: a truncated line must find the end of the file.
  const TPCXBitmap b = decode(pcxFile(spec256(c.width, c.height, c.bytesPerLine), c.data));
  ASSERT_EQ(b.Width(), c.width);
  ASSERT_EQ(b.Height(), c.height);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(indexes(b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PcxRunTest,
    ::testing::Values(
        RunCase{"Literals", 3, 2, 3, {1, 2, 3, 0xBF, 5, 6}, {1, 2, 3, 0xBF, 5, 6}},
        RunCase{"RunsAndLiterals", 4, 1, 4, {0xC3, 9, 4}, {9, 9, 9, 4}},
        // A run longer than the line is cut at the line's end; the next line starts afresh.
        RunCase{"RunCutAtLineEnd", 4, 2, 4, {0xC6, 7, 1, 2, 3, 4}, {7, 7, 7, 7, 1, 2, 3, 4}},
        // 0xC0 is a run of none: it still swallows the byte after it.
        RunCase{"RunOfZero", 4, 1, 4, {0xC0, 0x55, 1, 2, 3, 4}, {1, 2, 3, 4}},
        // A run byte stands for a pixel value of 0xC0 or more.
        RunCase{"HighValuesNeedRuns", 2, 1, 2, {0xC1, 0xC0, 0xC1, 0xFF}, {0xC0, 0xFF}},
        RunCase{"RunOfSixtyThree", 63, 1, 63, {0xFF, 3}, std::vector<int>(63, 3)},
        // Filler bytes past the width (bytes per line even, width odd) are dropped.
        RunCase{"FillerDropped", 3, 2, 4, {1, 2, 3, 0x7E, 4, 5, 6, 0x7E}, {1, 2, 3, 4, 5, 6}},
        // A header claiming fewer bytes per line than the width leaves the rest 0.
        RunCase{"LinesShorterThanTheWidth", 4, 2, 2, {1, 2, 3, 4}, {1, 2, 0, 0, 3, 4, 0, 0}},
        RunCase{"NoBytesPerLine", 2, 2, 0, {1, 2, 3, 4}, {0, 0, 0, 0}},
        // Decoding stops at the end of the file; what is missing is index 0.
        RunCase{"Truncated", 3, 3, 3, {1, 2, 3, 4, 0xC5}, {1, 2, 3, 4, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcxDecoder, FirstLineIsTheTopRow) {
  const TPCXBitmap b = decode(pcxFile(spec256(1, 3, 1), {10, 20, 30}, testVgaPalette()));
  EXPECT_EQ(indexes(b), (std::vector<int>{10, 20, 30}));
}

TEST(PcxDecoder, MinimumCoordinatesOffsetTheSize) {
  PcxSpec s = spec256(1, 1, 2);
  s.xmin = 100;
  s.xmax = 101;
  s.ymin = 7;
  s.ymax = 9;
  const TPCXBitmap b = decode(pcxFile(s, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(indexes(b), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(PcxDecoder, VersionAndEncodingPlayNoPart) {
  for (std::uint8_t version : {0, 2, 3, 4, 5, 99})
    for (std::uint8_t encoding : {0, 1, 7}) {
      PcxSpec s = spec256(2, 1, 2);
      s.version = version;
      s.encoding = encoding;
      const TPCXBitmap b = decode(pcxFile(s, {0xC2, 9}));
      EXPECT_EQ(indexes(b), (std::vector<int>{9, 9})) << int(version) << "/" << int(encoding);
    }
}

// ---------------------------------------------------------------- palettes

TEST(PcxPalette, MarkerSevenHundredSixtyNineFromTheEndGivesTheColours) {
  const TPCXBitmap b = decode(pcxFile(spec256(2, 1, 2), {0, 0xC1, 255}, testVgaPalette()));
  ASSERT_EQ(b.Palette().size(), 256u);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(b.Palette()[i], RGBQuad(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(3 * i))) << i;
  EXPECT_EQ(b.GetPixel(1, 0), RGB(255, 0, 253));
  EXPECT_EQ(b.Variant(), TPCXVariant::Colors256);
}

TEST(PcxPalette, WithoutTheMarkerTheColoursAreAGreyRamp) {
  // Same layout, but the byte before the 768 palette bytes is not 12.
  TBytes file = pcxFile(spec256(2, 1, 2), {0, 0xC1, 255}, testVgaPalette());
  file[file.size() - 769] = 13;
  const TPCXBitmap b = decode(file);
  ASSERT_EQ(b.Palette().size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(b.Palette()[i], RGBQuad(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
  EXPECT_EQ(indexes(b), (std::vector<int>{0, 255}));
  // A file shorter than 769 bytes has no room for the marker at all.
  const TPCXBitmap small = decode(pcxFile(spec256(2, 1, 2), {0, 0xC1, 255}));
  EXPECT_EQ(small.Palette()[200], RGBQuad(200, 200, 200));
}

// ---------------------------------------------------------------- 16 colours

PcxSpec spec16(int width, int height, int bytesPerLine) {
  PcxSpec s = spec256(width, height, bytesPerLine);
  s.bits = 1;
  s.planes = 4;
  for (int i = 0; i < 16; ++i) {
    s.headerPalette[3 * i] = std::uint8_t(16 * i);
    s.headerPalette[3 * i + 1] = std::uint8_t(i);
    s.headerPalette[3 * i + 2] = std::uint8_t(255 - i);
  }
  return s;
}

TEST(Pcx16, PlanesMergeIntoFourBitPixelsAndFillerIsDropped) {
  // Width 10 with 2 bytes per plane: 16 bits per plane line, 6 of them filler.
  const int width = 10, height = 2, bpl = 2;
  // Plane bytes per line: plane k, byte i. Chosen so that every bit of every
  // plane matters, filler bits set too.
  const std::uint8_t planes[2][4][2] = {
      {{0b10101010, 0b11111111}, {0b11001100, 0b10111111}, {0b11110000, 0b01111111}, {0b00000001, 0b11111111}},
      {{0b00000000, 0b00111111}, {0b11111111, 0b00111111}, {0b00001111, 0b11111111}, {0b10000001, 0b01111111}}};
  TBytes data;
  for (int y = 0; y < height; ++y)
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < bpl; ++i) {
        const std::uint8_t v = planes[y][k][i];
        if (v >= 0xC0) data.push_back(0xC1);  // values from 0xC0 up travel as runs of one
        data.push_back(v);
      }
  const TPCXBitmap b = decode(pcxFile(spec16(width, height, bpl), data));
  ASSERT_EQ(b.Width(), width);
  ASSERT_EQ(b.PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(b.Variant(), TPCXVariant::Colors16);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int want = 0;
      for (int k = 0; k < 4; ++k) want |= ((planes[y][k][x / 8] >> (7 - x % 8)) & 1) << k;
      EXPECT_EQ(b.GetIndex(x, y), want) << x << "," << y;
    }
  // Nothing of the filler pixels survives in the row bytes past the width.
  const std::uint8_t* row = b.ScanLine(0);
  for (int i = width / 2; i < b.Stride(); ++i) EXPECT_EQ(row[i], 0) << i;
}

TEST(Pcx16, OddWidthClearsTheUnusedNibble) {
  // Width 3: all four planes all ones; the 4th pixel of the pair must not appear.
  const TPCXBitmap b = decode(pcxFile(spec16(3, 1, 1), {0xC1, 0xFF, 0xC1, 0xFF, 0xC1, 0xFF, 0xC1, 0xFF}));
  EXPECT_EQ(b.ScanLine(0)[0], 0xFF);
  EXPECT_EQ(b.ScanLine(0)[1], 0xF0);
  EXPECT_EQ(indexes(b), (std::vector<int>{15, 15, 15}));
}

TEST(Pcx16, PaletteComesFromTheHeader) {
  const TPCXBitmap b = decode(pcxFile(spec16(8, 1, 1), {0xFF & 0x0F, 0, 0, 0}, testVgaPalette()));
  ASSERT_EQ(b.Palette().size(), 16u);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(b.Palette()[i], RGBQuad(std::uint8_t(16 * i), std::uint8_t(i), std::uint8_t(255 - i)));
  EXPECT_EQ(indexes(b), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST(Pcx16, RunsStopAtTheEndOfTheWholeFourPlaneLine) {
  // One run covers all four planes of line 1 and is cut there; line 2 is literal.
  const TPCXBitmap b = decode(pcxFile(spec16(8, 2, 1), {0xCA, 0x80, 0x01, 0x01, 0x01, 0x01}));
  EXPECT_EQ(b.GetIndex(0, 0), 15);
  EXPECT_EQ(b.GetIndex(1, 0), 0);
  EXPECT_EQ(b.GetIndex(7, 1), 15);
  EXPECT_EQ(b.GetIndex(0, 1), 0);
}

// ---------------------------------------------------------------- refusals

struct RefuseCase {
  const char* name;
  TBytes file;
};

class PcxRefuseTest : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(PcxRefuseTest, RefusedWithTheBitmapMessageAndUnchanged) {
  TPCXBitmap b;
  b.Reset(2, 2, TPixelFormat::pf24bit);
  b.SetPixel(1, 1, RGB(1, 2, 3));
  const TBitmap before = b;
  try {
    b.LoadFromStream(GetParam().file);
    FAIL() << "accepted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  EXPECT_EQ(static_cast<const TBitmap&>(b), before);
}

PcxSpec withKind(std::uint8_t bits, std::uint8_t planes) {
  PcxSpec s = spec256(4, 4, 4);
  s.bits = bits;
  s.planes = planes;
  return s;
}

std::vector<RefuseCase> refuseCases() {
  const TBytes data(64, 1);
  PcxSpec notTen = spec256(4, 4, 4);
  notTen.manufacturer = 11;
  PcxSpec xBackwards = spec256(4, 4, 4);
  xBackwards.xmin = 5;
  xBackwards.xmax = 4;
  PcxSpec yBackwards = spec256(4, 4, 4);
  yBackwards.ymin = 9;
  yBackwards.ymax = 1;
  TBytes shortHeader = pcxFile(spec256(4, 4, 4), {});
  shortHeader.resize(69);
  return {
      {"Empty", {}},
      {"ShorterThanTheHeader", shortHeader},
      {"ManufacturerNotTen", pcxFile(notTen, data)},
      {"TrueColourThreePlanes", pcxFile(withKind(8, 3), data)},
      {"Monochrome", pcxFile(withKind(1, 1), data)},
      {"FourBitPacked", pcxFile(withKind(4, 1), data)},
      {"TwoBitCga", pcxFile(withKind(2, 1), data)},
      {"EightColoursThreePlanes", pcxFile(withKind(1, 3), data)},
      {"RgbaFourPlanes", pcxFile(withKind(8, 4), data)},
      {"XmaxBelowXmin", pcxFile(xBackwards, data)},
      {"YmaxBelowYmin", pcxFile(yBackwards, data)},
      // 65536 x 65536 pixels from a few bytes: refused before any allocation.
      {"HugeImageInATinyFile", pcxFile(spec256(65536, 65536, 65535), {0xFF, 1})},
      {"HugeSixteenColourImage", pcxFile([] { PcxSpec s = withKind(1, 4); s.xmax = 65535; s.ymax = 65535; s.bytesPerLine = 8192; return s; }(), {0xFF, 1})},
      {"BmpFileNamedPcx", [] { TBytes f(200, 0); f[0] = 'B'; f[1] = 'M'; return f; }()},
  };
}

INSTANTIATE_TEST_SUITE_P(Refusals, PcxRefuseTest, ::testing::ValuesIn(refuseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- picture loader

TEST(PcxRegistration, PictureLoadsPcxFilesThroughTPCXBitmap) {
  RegisterPCXFormat();
  RegisterPCXFormat();  // a second call changes nothing
  const auto* format = TPicture::FindFileFormat("pcx");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->extension, "PCX");
  EXPECT_EQ(format->description, "PCX Files");
  int registered = 0;
  for (const auto& f : TPicture::FileFormats()) registered += f.description == "PCX Files";
  EXPECT_EQ(registered, 1);

  test::TempDir dir;
  const std::string name = dir.file("Picture.PCX");
  test::WriteFileBytes(name, pcxFile(spec256(2, 2, 2), {1, 2, 3, 4}, testVgaPalette()));
  TPicture picture;
  picture.LoadFromFile(name);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->ClassName(), "TPCXBitmap");
  ASSERT_NE(picture.BitmapIfAny(), nullptr);
  EXPECT_EQ(indexes(*picture.BitmapIfAny()), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(picture.Graphic()->Clone()->ClassName(), "TPCXBitmap");
}

// ---------------------------------------------------------------- real files

std::optional<TBytes> magickRgb(const std::string& file) {
  if (!test::HaveTool("convert")) return std::nullopt;
  return test::MagickRgb(file);
}

struct FixtureCase {
  const char* file;
  bool loads;
  int width, height, bits;
  bool compare;
};

class PcxFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(PcxFixtureTest, DecodesLikeTheReferenceOrRefuses) {
  const FixtureCase& c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, std::string("pcx/") + c.file);
  TPCXBitmap b;
  if (!c.loads) {
    try {
      b.LoadFromFile(path);
      FAIL() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    return;
  }
  b.LoadFromFile(path);
  ASSERT_EQ(b.Width(), c.width);
  ASSERT_EQ(b.Height(), c.height);
  ASSERT_EQ(b.BitsPerPixel(), c.bits);
  if (!c.compare) return;
  const auto rgb = magickRgb(path);
  if (!rgb) GTEST_SKIP() << "ImageMagick convert not available: pixels not compared";
  ASSERT_EQ(rgb->size(), std::size_t(c.width) * c.height * 3);
  int mismatches = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const std::uint8_t* p = rgb->data() + (std::size_t(y) * c.width + x) * 3;
      if (b.GetPixel(x, y) != RGB(p[0], p[1], p[2]) && mismatches++ < 5)
        ADD_FAILURE() << c.file << " " << x << "," << y << ": ours " << std::hex << b.GetPixel(x, y);
    }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SharedFixtures, PcxFixtureTest,
    ::testing::Values(FixtureCase{"kimg-indexed8.pcx", true, 32, 32, 8, true},
                      FixtureCase{"zig-test-bpp8.pcx", true, 27, 27, 8, true},
                      FixtureCase{"pillow-odd_stride.pcx", true, 371, 150, 8, true},
                      // Its palette (a grey ramp) sits 769 bytes before the end but not
                      // right after the pixels; the reference shows other colours.
                      FixtureCase{"kimg-ccbug_463951.pcx", true, 581, 400, 8, false},
                      FixtureCase{"kimg-16color.pcx", true, 200, 168, 4, true},
                      FixtureCase{"pillow-p_4_planes.pcx", true, 1, 1, 4, true},
                      // Lines of 12 bytes for 88 pixels and no palette: loads, the rest 0.
                      FixtureCase{"pillow-01r_00.pcx", true, 88, 52, 8, false},
                      FixtureCase{"kimg-rgb.pcx", false, 0, 0, 0, false},
                      FixtureCase{"zig-test-bpp24.pcx", false, 0, 0, 0, false},
                      FixtureCase{"sdl-sample.pcx", false, 0, 0, 0, false},
                      FixtureCase{"kimg-mono.pcx", false, 0, 0, 0, false},
                      FixtureCase{"pillow-pil184.pcx", false, 0, 0, 0, false},
                      FixtureCase{"zig-test-bpp1.pcx", false, 0, 0, 0, false},
                      FixtureCase{"kimg-indexed4.pcx", false, 0, 0, 0, false},
                      FixtureCase{"kimg-CGA_FSD.pcx", false, 0, 0, 0, false},
                      FixtureCase{"kimg-ICONDOC.pcx", false, 0, 0, 0, false},
                      FixtureCase{"kimg-dice_rgba.pcx", false, 0, 0, 0, false}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(PcxTruncation, EveryPrefixOfTheRealFilesLoadsFullSizeOrIsRefused) {
  LUMENO_REQUIRE_FIXTURE(dir, "pcx");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const TBytes whole = test::ReadFileBytes(entry.path().string());
    TPCXHeader header;
    ReadPCXHeader(whole, header);
    const bool accepted = PCXVariantOf(header) != TPCXVariant::None;
    for (std::size_t n = 0; n <= whole.size(); n += std::max<std::size_t>(1, whole.size() / 89)) {
      const TBytes prefix(whole.begin(), whole.begin() + std::ptrdiff_t(n));
      TPCXBitmap b;
      try {
        b.LoadFromStream(prefix);
        EXPECT_TRUE(accepted && n >= PCXHeaderReadSize) << entry.path() << " cut at " << n;
        EXPECT_EQ(b.Width(), header.XMax - header.XMin + 1);
        EXPECT_EQ(b.Height(), header.YMax - header.YMin + 1);
      } catch (const EInvalidGraphic&) {
        EXPECT_TRUE(!accepted || n < PCXHeaderReadSize) << entry.path() << " cut at " << n;
      }
    }
  }
}

}  // namespace
}  // namespace lumeno

namespace lumeno {
namespace {

TEST(PcxLimits, APictureOverTheDecodedSizeLimitIsRefusedAndTheBitmapKept) {
  const TBytes file = test::ReadFileBytes(test::TestDataPath("pcx/corpus/256_runs.pcx"));  // 8 x 4
  TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
  const TBitmap before = bitmap;
  TDecodeLimits none;
  none.MaxMegapixels = 0;
  try {
    DecodePCX(file, bitmap, nullptr, none);
    ADD_FAILURE() << "decoded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Picture too large: 8 x 4 pixels (0 megapixels) is more than the limit of 0 megapixels");
  }
  EXPECT_EQ(bitmap, before);
  TPCXBitmap pcx;
  pcx.SetDecodeLimits(none);
  EXPECT_THROW(pcx.LoadFromStream(file), EInvalidGraphic);
  pcx.SetDecodeLimits(TDecodeLimits{});
  pcx.LoadFromStream(file);
  EXPECT_EQ(pcx.Width(), 8);
}

}  // namespace
}  // namespace lumeno
