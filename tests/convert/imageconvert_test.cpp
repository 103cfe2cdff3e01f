// Converting every readable format into every writable one, through the
// headless command and the shared conversion code, with the results read back
// by our readers and by third-party tools.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "convert/commandline.h"
#include "convert/imageconvert.h"
#include "formats/gif/gifimage.h"
#include "formats/tiff/tiff.h"
#include "../data/hostile_files.h"
#include "platform/gui/metafile.h"
#include "metafile_builder.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace lumeno;
using lumeno::test::TempDir;

namespace {

// Metafile text and icon decoding need a GUI application object (offscreen).
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "imageconvert_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

bool haveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Converted {
  int status;
  std::string out, err;
};

Converted convert(std::vector<std::string> args, const TConvertDefaults& defaults = {}) {
  std::ostringstream out, err;
  const int status = RunConvertCommand(args, defaults, out, err);
  return {status, out.str(), err.str()};
}

// Mean per-channel difference between two bitmaps of the same size.
double meanChannelDifference(const TBitmap& a, const TBitmap& b) {
  double total = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      total += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
               std::abs(GetBValue(p) - GetBValue(q));
    }
  return total / (3.0 * a.Width() * a.Height());
}

// Largest per-channel difference between two bitmaps of the same size.
int maxChannelDifference(const TBitmap& a, const TBitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(q)),
                        std::abs(GetGValue(p) - GetGValue(q)), std::abs(GetBValue(p) - GetBValue(q))});
    }
  return worst;
}

}  // namespace

TEST(ReplaceExtension, ReplacesTheLastExtensionOfTheNameOnly) {
  const struct {
    const char* in;
    const char* ext;
    const char* out;
  } rows[] = {
      {"/p/photo.jpg", ".bmp", "/p/photo.bmp"},
      {"/p/photo.JPEG", ".gif", "/p/photo.gif"},
      {"/p/archive.tar.tiff", ".tif", "/p/archive.tar.tif"},
      {"/p/noext", ".jpg", "/p/noext.jpg"},
      {"/p.d/noext", ".jpg", "/p.d/noext.jpg"},
      {"photo.bmp", ".bmp", "photo.bmp"},
  };
  for (const auto& r : rows) EXPECT_EQ(ReplaceExtension(r.in, r.ext), r.out) << r.in;
}

// A picture with alpha, written by a third-party tool: transparent black,
// red at half alpha and opaque blue side by side, eight columns each.
TEST(ConvertCommand, AlphaIsKeptByBitmapsAndFlattenedOntoWhiteElsewhere) {
  if (!haveTool("pamtopng")) GTEST_SKIP() << "pamtopng (netpbm) absent";
  TempDir dir;
  std::string pam = "P7\nWIDTH 24\nHEIGHT 16\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const std::uint8_t bands[3][4] = {{0, 0, 0, 0}, {255, 0, 0, 128}, {0, 0, 255, 255}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) pam.append(reinterpret_cast<const char*>(bands[x / 8]), 4);
  lumeno::test::WriteFileBytes(dir.file("in.pam"), TBytes(pam.begin(), pam.end()));
  const std::string source = dir.file("alpha.png");
  ASSERT_EQ(std::system(("pamtopng '" + dir.file("in.pam") + "' > '" + source + "' 2>/dev/null").c_str()), 0);

  for (const char* format : {"jpg", "tif", "gif", "bmp"})
    ASSERT_EQ(convert({"--convert", format, source}).status, 0) << format;
  // White under the transparent band; the half-transparent red halfway to white.
  const TColor flattened[3] = {RGB(255, 255, 255), RGB(255, 127, 127), RGB(0, 0, 255)};
  for (const char* ext : {".tif", ".jpg", ".gif"}) {
    SCOPED_TRACE(ext);
    const TBitmap back = DecodeImageFile(dir.file(std::string("alpha") + ext));
    ASSERT_EQ(back.Width(), 24);
    const int tolerance = std::string(ext) == ".tif" ? 0 : std::string(ext) == ".jpg" ? 16 : 40;
    for (int band = 0; band < 3; ++band) {
      const TColor got = back.GetPixel(band * 8 + 4, 8), want = flattened[band];
      EXPECT_LE(std::abs(GetRValue(got) - GetRValue(want)), tolerance) << band;
      EXPECT_LE(std::abs(GetGValue(got) - GetGValue(want)), tolerance) << band;
      EXPECT_LE(std::abs(GetBValue(got) - GetBValue(want)), tolerance) << band;
    }
    if (std::string(ext) != ".jpg") {
      EXPECT_EQ(back.GetPixel(4, 8), RGB(255, 255, 255));
    }
  }
  // The bitmap is 32 bits with the alpha in its fourth bytes (rows bottom-up).
  const TBytes bmp = lumeno::test::ReadFileBytes(dir.file("alpha.bmp"));
  ASSERT_EQ(bmp.size(), 54u + 24 * 16 * 4);
  EXPECT_EQ(bmp[28], 32);
  for (int band = 0; band < 3; ++band) {
    const std::size_t at = 54 + 4 * (band * 8 + 4);
    EXPECT_EQ(bmp[at + 3], bands[band][3]) << band;
    if (band == 2) {
      EXPECT_EQ(bmp[at], 255);  // blue first
    }
  }
}

TEST(ParseConvertFormat, AcceptsTheWrittenFormatsInAnyCase) {
  TConvertFormat f{};
  ASSERT_TRUE(ParseConvertFormat("BMP", f));
  EXPECT_EQ(f, TConvertFormat::Bitmap);
  ASSERT_TRUE(ParseConvertFormat("jpeg", f));
  EXPECT_EQ(f, TConvertFormat::JPEG);
  ASSERT_TRUE(ParseConvertFormat("Gif", f));
  EXPECT_EQ(f, TConvertFormat::GIF);
  ASSERT_TRUE(ParseConvertFormat("tiff", f));
  EXPECT_EQ(f, TConvertFormat::TIFF);
  ASSERT_TRUE(ParseConvertFormat("Png", f));
  EXPECT_EQ(f, TConvertFormat::PNG);
  ASSERT_TRUE(ParseConvertFormat("webp", f));
  EXPECT_EQ(f, TConvertFormat::WebP);
  EXPECT_FALSE(ParseConvertFormat("heic", f));
  EXPECT_FALSE(ParseConvertFormat("", f));
}

// Every readable kind of source, each converted into every written format.
struct SourceCase {
  const char* fixture;
  int width, height;
  // Mean channel difference the lossy JPEG may show (BMP and TIFF give back
  // exactly the decoded pixels whatever the source).
  double jpegMeanLimit = 20.0;
};

class ConvertMatrix : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ConvertMatrix, EveryTargetReadsBackWithTheSourceSizeAndPixels) {
  const SourceCase& c = GetParam();
  LUMENO_REQUIRE_FIXTURE(source, c.fixture);
  TempDir dir;
  const TBitmap decoded = DecodeImageFile(source);
  ASSERT_EQ(decoded.Width(), c.width);
  ASSERT_EQ(decoded.Height(), c.height);

  const Converted result =
      [&] {
        Converted all{0, "", ""};
        for (const char* fmt : {"bmp", "jpg", "gif", "tif", "png"}) {
          Converted r = convert({"--convert", fmt, "--output", dir.path().string(), source});
          all.status |= r.status;
          all.out += r.out;
          all.err += r.err;
        }
        return all;
      }();
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("failed "), std::string::npos) << result.out;

  const std::string stem = fs::path(source).stem().string();
  TBitmap flattened;
  const TBitmap& opaque = FlattenedOntoWhite(decoded, flattened);
  for (const char* ext : {".bmp", ".jpg", ".gif", ".tif", ".png"}) {
    const std::string target = (dir.path() / (stem + ext)).string();
    ASSERT_TRUE(fs::exists(target)) << target;
    const TBitmap back = DecodeImageFile(target);
    ASSERT_EQ(back.Width(), c.width) << target;
    ASSERT_EQ(back.Height(), c.height) << target;
    // Formats without alpha hold a picture with alpha composed over white.
    const bool keepsAlpha = std::string(ext) == ".bmp" || std::string(ext) == ".png";
    const TBitmap& expected = keepsAlpha ? decoded : opaque;
    const int diff = maxChannelDifference(expected, back);
    if (keepsAlpha || std::string(ext) == ".tif") {
      EXPECT_EQ(diff, 0) << target;
    } else if (std::string(ext) == ".jpg") {
      EXPECT_LT(meanChannelDifference(expected, back), c.jpegMeanLimit) << target;  // lossy, small icons the most
    }
    if (haveTool("identify")) {
      const std::string size = run("identify -format '%w %h' '" + target + "[0]' 2>/dev/null");
      EXPECT_EQ(size, std::to_string(c.width) + " " + std::to_string(c.height)) << target;
    }
  }
  // The bitmap keeps the decoded picture's depth (its header's bit count).
  {
    const TBytes bmp = lumeno::test::ReadFileBytes((dir.path() / (stem + ".bmp")).string());
    ASSERT_GE(bmp.size(), 30u);
    EXPECT_EQ(bmp[28] | (bmp[29] << 8), decoded.BitsPerPixel());
  }
  // The TIFF as the reference library reads it: one uncompressed 8-bit page,
  // a palette for an indexed picture (1 and 4 bits widened to 8), RGB otherwise.
  if (haveTool("tiffinfo")) {
    const std::string tif = (dir.path() / (stem + ".tif")).string();
    const std::string info = run("tiffinfo '" + tif + "' 2>/dev/null && echo READ-OK");
    EXPECT_NE(info.find("READ-OK"), std::string::npos) << info;
    EXPECT_NE(info.find("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
    EXPECT_NE(info.find(decoded.IsIndexed() ? "Photometric Interpretation: palette color"
                                            : "Photometric Interpretation: RGB color"),
              std::string::npos)
        << info;
    EXPECT_EQ(info.find("TIFF Directory at offset", info.find("TIFF Directory at offset") + 1), std::string::npos)
        << "more than one page: " << info;
  }
  // The GIF as the reference GIF tools read it: a screen of the picture's size
  // holding exactly one image, and the file ends properly.
  if (haveTool("giftext")) {
    const std::string gif = (dir.path() / (stem + ".gif")).string();
    const std::string text = run("giftext '" + gif + "' 2>&1");
    EXPECT_NE(text.find("Screen Size - Width = " + std::to_string(c.width) + ", Height = " + std::to_string(c.height)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Image #1"), std::string::npos) << text;
    EXPECT_EQ(text.find("Image #2"), std::string::npos) << text;
    EXPECT_NE(text.find("GIF file terminated normally"), std::string::npos) << text;
  }
  // BMP and TIFF pixels as a third-party decoder sees them. A palette TIFF
  // keeps only the high byte of each 16-bit colour-map value, which that
  // decoder scales back with its own rounding: allow 1.
  if (haveTool("convert")) {
    const auto rgbOf = [](const TBitmap& bitmap) {
      std::string rgb;
      for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
          const TColor p = bitmap.GetPixel(x, y);
          rgb += char(GetRValue(p));
          rgb += char(GetGValue(p));
          rgb += char(GetBValue(p));
        }
      return rgb;
    };
    const struct {
      const char* ext;
      int tolerance;
      const TBitmap& expected;
    } targets[] = {{".bmp", 0, decoded}, {".tif", 1, opaque}};
    for (const auto& t : targets) {
      const std::string ours = rgbOf(t.expected);
      const std::string target = (dir.path() / (stem + t.ext)).string();
      const std::string theirs = run("convert '" + target + "' -depth 8 rgb:- 2>/dev/null");
      ASSERT_EQ(theirs.size(), ours.size()) << target;
      std::size_t worse = 0;
      for (std::size_t i = 0; i < ours.size(); ++i)
        if (std::abs(int(std::uint8_t(ours[i])) - int(std::uint8_t(theirs[i]))) > t.tolerance) ++worse;
      EXPECT_EQ(worse, 0u) << target << ": channels differing beyond " << t.tolerance;
    }
    // The GIF holds a reduced palette, so it is compared with what our reader
    // makes of it: a third-party decoder must see the very same pixels.
    const std::string gif = (dir.path() / (stem + ".gif")).string();
    EXPECT_EQ(run("convert '" + gif + "[0]' -depth 8 rgb:- 2>/dev/null"), rgbOf(DecodeImageFile(gif))) << gif;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ConvertMatrix,
    ::testing::Values(SourceCase{"jpeg/pillow-hopper.jpg", 128, 128},
                      SourceCase{"bmp/bmpsuite-rgb24.bmp", 127, 64},
                      SourceCase{"bmp/bmpsuite-pal8.bmp", 127, 64},
                      SourceCase{"bmp/bmpsuite-pal1.bmp", 127, 64},
                      SourceCase{"bmp/bmpsuite-pal4.bmp", 127, 64, 40.0},  // dithered: every pixel an edge
                      SourceCase{"bmp/bmpsuite-rgb16.bmp", 127, 64},
                      SourceCase{"bmp/bmpsuite-rgb16-565.bmp", 127, 64},
                      SourceCase{"bmp/bmpsuite-rgb32.bmp", 127, 64},
                      SourceCase{"jpeg/pillow-hopper_gray.jpg", 128, 128},
                      SourceCase{"tiff/libtiff-miniswhite-1c-1b.tiff", 157, 151},
                      SourceCase{"tiff/pillow-hopper4.tif", 128, 128},
                      SourceCase{"pe/pelite-Demo.dll", 48, 48},
                      SourceCase{"emf/pillow-drawing.emf", 110, 110},
                      SourceCase{"pcx/kimg-indexed8.pcx", 32, 32},
                      SourceCase{"pcx/kimg-16color.pcx", 200, 168},
                      SourceCase{"gif/wuffs-hippopotamus.regular.gif", 36, 28},
                      SourceCase{"tiff/pillow-hopper.tif", 128, 128},
                      SourceCase{"tiff/zig-sample-pal8-raw.tiff", 128, 128},
                      SourceCase{"ico/pillow-hopper.ico", 16, 16},
                      SourceCase{"pe/winres-vs32-icons.exe", 32, 32},
                      SourceCase{"wmf/pillow-drawing.wmf", 110, 110}),
    [](const auto& info) {
      std::string name = fs::path(info.param.fixture).filename().string();
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(ConvertCommand, PalettisedSourceKeepsItsPaletteInTheGif) {
  LUMENO_REQUIRE_FIXTURE(source, "bmp/bmpsuite-pal8.bmp");
  TempDir dir;
  ASSERT_EQ(convert({"--convert", "gif", "--output", dir.path().string(), source}).status, 0);
  TGIFImage gif;
  gif.LoadFromFile(dir.file("bmpsuite-pal8.gif"));
  const TBitmap original = DecodeImageFile(source);
  EXPECT_EQ(maxChannelDifference(original, gif.Bitmap()), 0);
}

TEST(ConvertCommand, BesideTheSourceAndExistingTargetsSkippedUnlessOverwriting) {
  LUMENO_REQUIRE_FIXTURE(fixture, "jpeg/pillow-hopper.jpg");
  TempDir dir;
  const std::string source = dir.file("photo.jpg");
  fs::copy_file(fixture, source);
  const std::string target = dir.file("photo.bmp");
  lumeno::test::WriteFileBytes(target, TBytes{'o', 'l', 'd'});

  Converted r = convert({"--convert", "bmp", source});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("skipped " + source), std::string::npos) << r.out;
  // A kept target is neither passed nor failed, and the closing line keeps its form.
  EXPECT_EQ(r.out, "skipped " + source + ": " + target + " already exists (use --overwrite)\n0 passed, 0 failed\n");
  EXPECT_EQ(lumeno::test::ReadFileBytes(target), (TBytes{'o', 'l', 'd'}));

  r = convert({"--convert", "bmp", "--overwrite", source});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 passed, 0 failed"), std::string::npos) << r.out;
  EXPECT_EQ(DecodeImageFile(target).Width(), 128);
}

TEST(ConvertCommand, ConvertingABitmapOntoItselfRewritesItWhole) {
  LUMENO_REQUIRE_FIXTURE(fixture, "bmp/bmpsuite-pal8.bmp");
  TempDir dir;
  const std::string source = dir.file("same.bmp");
  fs::copy_file(fixture, source);
  const TBitmap before = DecodeImageFile(source);
  const Converted r = convert({"--convert", "bmp", "--overwrite", source});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(DecodeImageFile(source), before);
  // Nothing but the rewritten file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ConvertCommand, DamagedAndMissingSourcesFailWithoutWritingAnything) {
  TempDir dir;
  const std::string damaged = dir.file("broken.jpg");
  lumeno::test::WriteFileBytes(damaged, TBytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J'});
  const std::string unknown = dir.file("notes.txt");
  lumeno::test::WriteFileBytes(unknown, TBytes{'h', 'i'});
  const Converted r =
      convert({"--convert", "gif", damaged, dir.file("missing.bmp"), unknown});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("failed " + damaged), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("failed " + dir.file("missing.bmp")), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("0 passed, 3 failed"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir.file("broken.gif")));
  EXPECT_FALSE(fs::exists(dir.file("notes.gif")));
}

// The saved grey-scale switch reads JPEGs grey and, as the browser's raster
// view does, writes one-component JPEGs; other targets hold grey pixels.
TEST(ConvertCommand, TheGreyScaleSettingReadsAndWritesGrey) {
  LUMENO_REQUIRE_FIXTURE(source, "jpeg/pillow-hopper.jpg");
  for (const bool grey : {false, true}) {
    SCOPED_TRACE(grey);
    TempDir dir;
    TConvertDefaults defaults;
    defaults.decode.jpegGray = grey;
    ASSERT_EQ(convert({"--convert", "jpg", "--output", dir.path().string(), source}, defaults).status, 0);
    ASSERT_EQ(convert({"--convert", "bmp", "--output", dir.path().string(), source}, defaults).status, 0);
    const TBitmap bmp = DecodeImageFile(dir.file("pillow-hopper.bmp"));
    int coloured = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const TColor c = bmp.GetPixel(x, y);
        coloured += GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c);
      }
    EXPECT_EQ(coloured == 0, grey);
    if (haveTool("identify")) {
      const std::string space = run("identify -format '%[colorspace]' '" + dir.file("pillow-hopper.jpg") + "'");
      EXPECT_EQ(space, grey ? "Gray" : "sRGB");
    }
  }
}

// A placeable metafile of a few dozen bytes whose header claims a picture of
// `right` x `bottom` units at `inch` units to the inch, with no drawing records.
TBytes placeableMetafile(std::int16_t right, std::int16_t bottom, std::uint16_t inch) {
  return test::TWmfBuilder().File(true, 0, 0, right, bottom, inch);
}

// The header alone decides how many pixels drawing it takes: a size the
// conversion cannot afford is refused with a clear line, never allocated.
TEST(ConvertCommand, AMetafileClaimingAHugeSizeIsRefused) {
  TempDir dir;
  const struct {
    const char* name;
    std::int16_t right, bottom;
    std::uint16_t inch;
    bool converts;
    const char* message = "Metafile too large to convert";
  } rows[] = {
      {"small.wmf", 200, 100, 96, true},
      {"side.wmf", 16385, 10, 96, false},        // one side too long
      {"area.wmf", 14000, 13000, 96, false,      // 182 megapixels: over the decoded-size limit
       "Picture too large: 14000 x 13000 pixels (182 megapixels) is more than the limit of 178 megapixels"},
      {"inch.wmf", 32767, 32767, 1, false, "Picture too large"},  // one unit to the inch
      {"edge.wmf", 16384, 2, 96, true},          // the longest side allowed
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string source = dir.file(row.name);
    lumeno::test::WriteFileBytes(source, placeableMetafile(row.right, row.bottom, row.inch));
    const Converted r = convert({"--convert", "bmp", source});
    const std::string target = ReplaceExtension(source, ".bmp");
    if (row.converts) {
      EXPECT_EQ(r.status, 0) << r.out;
      ASSERT_TRUE(fs::exists(target));
      const TBitmap back = DecodeImageFile(target);
      EXPECT_EQ(back.Width(), row.right);
      EXPECT_EQ(back.Height(), row.bottom);
      EXPECT_EQ(back.GetPixel(row.right - 1, row.bottom - 1), clWhite);
    } else {
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_NE(r.err.find("failed " + source + ": " + row.message), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

// However the readers word their messages, and whatever a file name holds,
// the report has one line per file (done on standard output, failed on
// standard error) and then the closing line.
TEST(ConvertCommand, OneLinePerFileAndTheClosingLine) {
  // A TIFF neither reader can read: our reader's message runs over several lines.
  const std::string compressed = lumeno::test::TestDataPath("tiff/corpus/compressed_rgb.tif");
  LUMENO_REQUIRE_FIXTURE(good, "bmp/bmpsuite-rgb24.bmp");
  TempDir dir;
  const std::string oddName = dir.file("two\nlines\r.bmp");
  fs::copy_file(good, oddName);
  const std::string kept = dir.file("kept.bmp");
  fs::copy_file(good, kept);
  lumeno::test::WriteFileBytes(dir.file("kept.gif"), TBytes{'o', 'l', 'd'});
  const std::vector<std::string> files = {compressed, oddName, kept, dir.file("missing.pcx"), good};
  std::vector<std::string> args = {"--convert", "gif", "--output", dir.path().string()};
  args.insert(args.end(), files.begin(), files.end());
  // The odd name and the good file are converted, "kept" keeps its target,
  // the compressed and the missing ones fail.
  const Converted r = convert(args);
  EXPECT_EQ(r.status, 1);
  auto linesOf = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> done = linesOf(r.out), failed = linesOf(r.err);
  ASSERT_EQ(done.size(), 4u) << r.out;
  ASSERT_EQ(failed.size(), 2u) << r.err;
  EXPECT_EQ(done[0].rfind("converted " + dir.file("two lines"), 0), 0u) << done[0];
  EXPECT_EQ(done[1], "skipped " + kept + ": " + dir.file("kept.gif") + " already exists (use --overwrite)");
  EXPECT_EQ(done[2], "converted " + good + " -> " + dir.file("bmpsuite-rgb24.gif"));
  EXPECT_EQ(done.back(), "2 passed, 2 failed");
  EXPECT_EQ(failed[0].rfind("failed " + compressed + ": ", 0), 0u) << failed[0];
  EXPECT_NE(failed[0].find("Cant read compressed"), std::string::npos) << failed[0];
  EXPECT_EQ(failed[1].rfind("failed " + dir.file("missing.pcx") + ": ", 0), 0u) << failed[1];
  EXPECT_TRUE(fs::exists(dir.file("two\nlines\r.gif")));
}

// Saved GIF values outside the preferences' lists (a hand-edited store) keep
// the writer's defaults, as quick convert does, instead of failing every file.
TEST(ConvertCommand, SavedGifValuesOutsideTheListsKeepTheDefaults) {
  LUMENO_REQUIRE_FIXTURE(source, "jpeg/pillow-hopper.jpg");
  const struct {
    int colours, dither;
  } rows[] = {{42, 0}, {-1, 0}, {8, 0}, {5, 7}, {5, -3}, {99, 99}};  // 5: the cube itself
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.colours) + "/" + std::to_string(row.dither));
    TempDir dir;
    TConvertDefaults defaults;
    defaults.gifColours = row.colours;
    defaults.gifDither = row.dither;
    const Converted r = convert({"--convert", "gif", "--output", dir.path().string(), source}, defaults);
    ASSERT_EQ(r.status, 0) << r.out;
    TGIFImage gif;
    gif.LoadFromFile(dir.file("pillow-hopper.gif"));
    ASSERT_EQ(gif.ImageCount(), 1);
    // The writer's default palette is the 216-colour cube: steps of 51.
    const TBitmap& back = gif.Bitmap();
    ASSERT_EQ(back.Width(), 128);
    int offCube = 0;
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x) {
        const TColor p = back.GetPixel(x, y);
        offCube += GetRValue(p) % 51 != 0 || GetGValue(p) % 51 != 0 || GetBValue(p) % 51 != 0;
      }
    EXPECT_EQ(offCube, 0);
  }
}

TEST(ConvertCommand, ReadOnlyOrMissingOutputFolder) {
  LUMENO_REQUIRE_FIXTURE(source, "bmp/bmpsuite-rgb24.bmp");
  // A missing folder fails each file, the way an unwritable one does.
  Converted r = convert({"--convert", "jpg", "--output", "/nonexistent/folder", source, source});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "failed " + source +
                       ": output folder '/nonexistent/folder' does not exist\nfailed " + source +
                       ": output folder '/nonexistent/folder' does not exist\n");
  EXPECT_EQ(r.out, "0 passed, 2 failed\n");

  // The process table is a folder no one, root included, can create files in.
  r = convert({"--convert", "jpg", "--output", "/proc", source});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("failed " + source + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("0 passed, 1 failed"), std::string::npos) << r.out;

  // A read-only folder; root writes anywhere, so a root run drops to an
  // unprivileged user in a child process.
  TempDir dir;
  ::chmod(dir.path().c_str(), 0555);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    std::ostringstream out, err;
    const int status = RunConvertCommand({"--convert", "jpg", "--output", dir.path().string(), source}, {}, out, err);
    _exit(status == 1 && err.str().find("failed " + source + ": ") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --overwrite replaces what the user may write, not a read-only file, whose
// folder would let the temporary file be renamed over it. Root may write
// anything, so a root run drops to an unprivileged user in a child process.
TEST(ConvertCommand, OverwriteKeepsAReadOnlyTarget) {
  LUMENO_REQUIRE_FIXTURE(source, "bmp/bmpsuite-rgb24.bmp");
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const TBytes old(64, 'r');
  for (const char* ext : {".bmp", ".jpg", ".gif", ".tif"}) {
    const std::string target = dir.file(std::string("bmpsuite-rgb24") + ext);
    lumeno::test::WriteFileBytes(target, old);
    ::chmod(target.c_str(), 0444);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    int wrong = 0, bit = 0;
    for (const char* format : {"bmp", "jpg", "gif", "tif"}) {
      std::ostringstream out, err;
      const int status =
          RunConvertCommand({"--convert", format, "--overwrite", "--output", dir.path().string(), source}, {}, out, err);
      if (status != 1 || err.str().find("Cannot create file") == std::string::npos ||
          out.str().find("0 passed, 1 failed") == std::string::npos)
        wrong |= 1 << bit;
      ++bit;
    }
    _exit(wrong);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "formats (bit mask) that replaced or mis-reported a read-only target";
  for (const char* ext : {".bmp", ".jpg", ".gif", ".tif"})
    EXPECT_EQ(lumeno::test::ReadFileBytes(dir.file(std::string("bmpsuite-rgb24") + ext)), old) << ext;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

// A full disk, made with a file-size limit in a child process: the write
// fails, the existing target survives unchanged and no temporary file stays.
TEST(ConvertCommand, FullDiskKeepsTheExistingTarget) {
  LUMENO_REQUIRE_FIXTURE(source, "tiff/pillow-hopper.tif");
  TempDir dir;
  const std::string target = dir.file("pillow-hopper.bmp");
  const TBytes old(100, 'x');
  lumeno::test::WriteFileBytes(target, old);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    const int status = RunConvertCommand(
        {"--convert", "bmp", "--overwrite", "--output", dir.path().string(), source}, {}, out, err);
    _exit(status == 1 && out.str().find("1 failed") != std::string::npos ? 0 : 10 + status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lumeno::test::ReadFileBytes(target), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ConvertCommand, OverridesAndMalformedCommandLines) {
  LUMENO_REQUIRE_FIXTURE(source, "jpeg/pillow-hopper.jpg");
  TempDir dir;
  // Monochrome palette (list position 3) from the command line wins over the settings.
  TConvertDefaults defaults;
  defaults.gifColours = 6;
  ASSERT_EQ(convert({"--convert", "gif", "--gif-palette", "3", "--output", dir.path().string(), source},
                    defaults).status,
            0);
  TGIFImage gif;
  gif.LoadFromFile(dir.file("pillow-hopper.gif"));
  ASSERT_EQ(gif.ImageCount(), 1);
  EXPECT_EQ(gif.Images(0).ColorMap.Count(), 2);

  // Higher JPEG quality gives a larger file.
  TempDir low, high;
  ASSERT_EQ(convert({"--convert", "jpg", "--jpeg-quality", "10", "--output", low.path().string(), source}).status, 0);
  ASSERT_EQ(convert({"--convert", "jpg", "--jpeg-quality", "95", "--output", high.path().string(), source}).status, 0);
  EXPECT_LT(fs::file_size(low.file("pillow-hopper.jpg")), fs::file_size(high.file("pillow-hopper.jpg")));

  // The ends of the quality range are accepted, as the README gives them,
  // and reach the encoder: the lowest quality gives the smallest file.
  TempDir q0, q100;
  ASSERT_EQ(convert({"--convert", "jpg", "--jpeg-quality", "0", "--output", q0.path().string(), source}).status, 0);
  ASSERT_EQ(convert({"--convert", "jpg", "--jpeg-quality", "100", "--output", q100.path().string(), source}).status,
            0);
  EXPECT_LT(fs::file_size(q0.file("pillow-hopper.jpg")), fs::file_size(low.file("pillow-hopper.jpg")));
  EXPECT_GT(fs::file_size(q100.file("pillow-hopper.jpg")), fs::file_size(high.file("pillow-hopper.jpg")));

  const std::string notAFolder = dir.file("notes.txt");
  lumeno::test::WriteFileBytes(notAFolder, TBytes{'x'});
  const struct {
    std::vector<std::string> args;
    const char* complaint;
  } bad[] = {
      {{"--convert"}, "--convert needs a value"},
      {{"--convert", "psd", source}, "unknown format 'psd' (bmp, jpg, gif, tif, png or webp)"},
      {{"--convert", "webp", "--webp-quality", "101", source}, "--webp-quality needs 0 to 100, not '101'"},
      {{"--convert", "gif"}, "--convert needs at least one FILE"},
      {{"--convert", "gif", "--gif-dither", "7", source}, "--gif-dither needs 0 to 6, not '7'"},
      {{"--convert", "gif", "--gif-palette", "x", source}, "--gif-palette needs 0 to 7, not 'x'"},
      {{"--convert", "jpg", "--jpeg-quality", "101", source}, "--jpeg-quality needs 0 to 100, not '101'"},
      {{"--convert", "jpg", "--jpeg-quality", "-1", source}, "--jpeg-quality needs 0 to 100, not '-1'"},
      {{"--convert", "jpg", "--jobs", "0", source}, "--jobs needs 1 to 256, not '0'"},
      {{"--convert", "jpg", "--bogus", source}, "unknown option '--bogus'"},
      {{"--convert", "jpg", "--output", notAFolder, source}, nullptr},
      {{"--convert", "jpg", "--convert", "gif", source}, "--convert is given twice"},
  };
  for (const auto& row : bad) {
    const Converted r = convert(row.args);
    EXPECT_EQ(r.status, 2) << row.args.size();
    const std::string complaint = row.complaint ? row.complaint : notAFolder + " is not a folder";
    EXPECT_EQ(r.err, "lumeno: " + complaint + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir.file("pillow-hopper.jpg")));
}

// The files made to cost gigabytes or minutes: each converts to what it holds
// or fails with one clear line, through the same reading the browser does.
TEST(DecodeImageFile, HostileFilesConvertOrFailWithinBounds) {
  TempDir dir;
  const auto committed = [](const char* name) { return lumeno::test::ReadFileBytes(lumeno::test::TestDataPath(name)); };
  const struct {
    const char* name;
    TBytes bytes;
    int width, height;  // 0: refused with `message`
    const char* message;
  } rows[] = {
      {"huge-frame-junk-lzw.gif", hostile::GifHugeFrameJunkData(), 0, 0, "Premature end of data"},
      {"huge-screen-long-comment.gif", committed("gif/bad/huge-screen-long-comment.gif"), 1, 1, ""},
      {"patched-frame-16384.jpg", committed("jpeg/bad/patched-frame-16384.jpg"), 0, 0,
       "Image of 16384 x 16384 pixels is too large for a file of 66674 bytes"},
      {"arithmetic-scans-8192.jpg", hostile::JpegArithmeticScans8192(), 0, 0,
       "JPEG file has too many scans: 30 of 8192 x 8192 pixels (at most 64, and 2000 megapixels in all)"},
      {"arithmetic-scans-4096.jpg", hostile::JpegArithmeticScans4096(), 0, 0,
       "JPEG file has too many scans: 65 of 4096 x 4096 pixels (at most 64, and 2000 megapixels in all)"},
      {"huffman-scans-8192.jpg", hostile::JpegHuffmanScans8192(), 0, 0,
       "JPEG file has too many scans: 30 of 8192 x 8192 pixels (at most 64, and 2000 megapixels in all)"},
      {"progressive-444-13000.jpg", hostile::JpegProgressive13000(), 0, 0,
       "Image of 13000 x 13000 pixels is too large for a file of 42128 bytes"},
      {"many-icon-groups.dll", hostile::PeManyIconGroups(), 1, 1, ""},
      {"many-icon-groups.icl", hostile::NeManyIconGroups(), 1, 1, ""},
      {"many-pages-one-strip.tif", hostile::TiffManyPagesOneStrip(), 2048, 4096, ""},
      {"full-frame-rectangles.emf", committed("emf/bad/full-frame-rectangles.emf"), 0, 0, SMetafileTooMuchWork},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.file(row.name);
    lumeno::test::WriteFileBytes(path, row.bytes);
    try {
      const TBitmap bitmap = DecodeImageFile(path);
      EXPECT_EQ(row.width, bitmap.Width());
      EXPECT_EQ(row.height, bitmap.Height());
    } catch (const std::exception& e) {
      EXPECT_EQ(row.width, 0) << e.what();
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
}

// The limit in the options reaches the reader of every kind the browser shows.
TEST(DecodeImageFile, TheDecodedSizeLimitReachesEveryReader) {
  TempDir dir;
  TBitmap picture(1500, 1000, TPixelFormat::pf8bit);
  const std::string message =
      "Picture too large: 1500 x 1000 pixels (2 megapixels) is more than the limit of 1 megapixels";
  TDecodeOptions tight;
  tight.limits.MaxMegapixels = 1;
  for (const TConvertFormat format : {TConvertFormat::Bitmap, TConvertFormat::GIF, TConvertFormat::TIFF,
                                      TConvertFormat::JPEG}) {
    const std::string path = dir.file(std::string("big") + ConvertExtension(format));
    EncodeImageFile(picture, format, path, TEncodeOptions{});
    SCOPED_TRACE(path);
    try {
      (void)DecodeImageFile(path, tight);
      ADD_FAILURE() << "decoded";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(DecodeImageFile(path).Width(), 1500) << "the default limit lets it through";
  }
}
