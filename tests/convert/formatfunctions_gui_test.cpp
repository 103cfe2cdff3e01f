// The functions of the table of formats: one reader for every row, reached
// with the row alone (nothing registered first), the picture class a view
// holds each format in, and the structure walker picked by the first bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "convert/formatfunctions.h"
#include "platform/bitmap.h"
#include "platform/fileio.h"
#include "reference_tools.h"
#include "test_support.h"

namespace lumeno {
namespace {

TEST(FormatFunctions, EveryRowHasItsFunctionsAndTheWindowLibraryFillsTheDrawnOnes) {
  for (const TFormatRow& row : FormatTable()) {
    const TFormatFunctions& functions = FunctionsOf(row);
    EXPECT_EQ(functions.format, row.format) << row.name;
    // A format read by name has its reader.
    if (!row.extensions.empty()) {
      EXPECT_NE(functions.decode, nullptr) << row.name;
    }
    EXPECT_NE(functions.readStructure, nullptr) << row.name;
    EXPECT_FALSE(functions.structureNames.empty()) << row.name;
    if (row.writing == TWriting::AnyPicture) {
      EXPECT_NE(functions.encode, nullptr) << row.name;
    }
    // The browser's views hold these in a picture of their own class.
    if (row.fileClass == fcRaster || row.fileClass == fcMetafile) {
      EXPECT_NE(functions.makeGraphic, nullptr) << row.name;
    }
  }
  EXPECT_EQ(NoStructureFormatText(),
            "not a file of a format the program reads (BMP, GIF, JPEG, PNG, WebP, HEIF, AVIF, JPEG XL, TIFF, PCX, ICO, PE/NE, WMF, EMF)");
}

// The sample pictures beside the program, with their sizes as the samples'
// own list gives them.
struct SampleCase {
  const char* file;
  TImageFormat format;
  int width, height;  // 0: not given there
};

class FormatSample : public ::testing::TestWithParam<SampleCase> {
 protected:
  static std::string path(const char* file) { return std::string(LUMENO_TEST_DATA_DIR "/../../samples/") + file; }
};

TEST_P(FormatSample, ReadThroughItsRowWalkedByItsFirstBytes) {
  const SampleCase& c = GetParam();
  const std::string file = path(c.file);
  const TFormatRow* row = FormatRowOfFile(file);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->format, c.format);

  const TBitmap bitmap = DecodePicture(*row, file, TDecodeOptions{});
  if (c.width > 0) {
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
  }
  EXPECT_FALSE(bitmap.Empty());
  if (FunctionsOf(*row).makeGraphic) {
    TPicture picture;
    LoadPicture(picture, *row, file, TDecodeLimits{});
    EXPECT_EQ(picture.Width(), bitmap.Width());
    EXPECT_EQ(picture.Height(), bitmap.Height());
  }

  const TBytes data = ReadWholeFile(file);
  EXPECT_EQ(FormatRowOfContents(data), row);
  const TFileStructure structure = ReadFileStructure(data);
  EXPECT_FALSE(structure.Format.empty());
  EXPECT_TRUE(structure.Error.empty()) << structure.Error;
}

INSTANTIATE_TEST_SUITE_P(Samples, FormatSample,
                         ::testing::Values(SampleCase{"sunset.jpg", TImageFormat::JPEG, 640, 400},
                                           SampleCase{"plasma.bmp", TImageFormat::BMP, 256, 192},
                                           SampleCase{"stripes.pcx", TImageFormat::PCX, 160, 120},
                                           SampleCase{"lights.gif", TImageFormat::GIF, 64, 64},
                                           SampleCase{"landscape.tif", TImageFormat::TIFF, 200, 150},
                                           SampleCase{"target.ico", TImageFormat::Icons, 32, 32},
                                           SampleCase{"drawing.wmf", TImageFormat::Metafile, 0, 0}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

// A picture each format's own tool writes from one PPM, read back through the
// row its name selects. Lossless files must come back exactly; lossy ones
// close to the picture (a smooth gradient keeps the coders' error small).
struct ToolCase {
  const char* name;     // the file written
  const char* command;  // from IN (a PPM, or a PNG for heif-enc) to OUT
  const char* tool;
  bool pngInput, lossless;
  TImageFormat format;
};

TEST(FormatFunctions, TodaysFormatsAreReadThroughTheirRows) {
  constexpr int kWidth = 16, kHeight = 12;
  auto expected = [](int x, int y) { return RGB(std::uint8_t(x * 12), std::uint8_t(y * 16), 100); };
  test::TempDir dir;
  std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const TColor c = expected(x, y);
      ppm += char(GetRValue(c)), ppm += char(GetGValue(c)), ppm += char(GetBValue(c));
    }
  const std::string in = dir.file("in.ppm");
  test::WriteFileBytes(in, TBytes(ppm.begin(), ppm.end()));
  const std::string png = dir.file("in.png");
  ASSERT_TRUE(test::RunQuietly("{ pnmtopng " + test::ShellQuote(in) + " > " + test::ShellQuote(png) + "; }"));

  const ToolCase cases[] = {
      {"a.png", "{ pnmtopng IN > OUT; }", "pnmtopng", false, true, TImageFormat::PNG},
      {"b.webp", "cwebp -quiet -lossless -exact IN -o OUT", "cwebp", false, true, TImageFormat::WebP},
      {"c.jxl", "cjxl -d 0 IN OUT", "cjxl", false, true, TImageFormat::JXL},
      {"d.heic", "heif-enc -q 95 -o OUT IN", "heif-enc", true, false, TImageFormat::HEIF},
      {"e.heif", "heif-enc -q 95 -o OUT IN", "heif-enc", true, false, TImageFormat::HEIF},
      {"f.avif", "heif-enc -A -q 95 -o OUT IN", "heif-enc", true, false, TImageFormat::HEIF},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!test::HaveTool(c.tool)) {
      ADD_FAILURE() << c.tool << " missing (scripts/install-deps.sh installs it)";
      continue;
    }
    const std::string out = dir.file(c.name);
    std::string command = c.command;
    command.replace(command.find("IN"), 2, test::ShellQuote(c.pngInput ? png : in));
    command.replace(command.find("OUT"), 3, test::ShellQuote(out));
    ASSERT_TRUE(test::RunQuietly(command)) << command;

    const TFormatRow* row = FormatRowOfFile(out);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->format, c.format);
    EXPECT_EQ(row->fileClass, fcRaster);
    EXPECT_EQ(FormatRowOfContents(ReadWholeFile(out)), row);
    const TBitmap bitmap = DecodePicture(*row, out, TDecodeOptions{});
    ASSERT_EQ(bitmap.Width(), kWidth);
    ASSERT_EQ(bitmap.Height(), kHeight);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const TColor got = bitmap.GetPixel(x, y), want = expected(x, y);
        worst = std::max({worst, std::abs(GetRValue(got) - GetRValue(want)),
                          std::abs(GetGValue(got) - GetGValue(want)), std::abs(GetBValue(got) - GetBValue(want))});
      }
    EXPECT_LE(worst, c.lossless ? 0 : 24);

    TPicture picture;
    LoadPicture(picture, *row, out, TDecodeLimits{});
    EXPECT_EQ(picture.Width(), kWidth);
    EXPECT_EQ(picture.Height(), kHeight);
    // The size limit holds through the row as well.
    TDecodeOptions tight;
    tight.limits.MaxMegapixels = 0;
    EXPECT_ANY_THROW(DecodePicture(*row, out, tight));
  }
}

TEST(FormatFunctions, AFileOfNoFormatAndANameOfNoFormat) {
  const TFileStructure none = ReadFileStructure(TBytes{'h', 'i'});
  EXPECT_TRUE(none.Format.empty());
  EXPECT_EQ(none.Error, NoStructureFormatText());
  test::TempDir dir;
  const std::string notes = dir.file("notes.txt");
  test::WriteFileBytes(notes, TBytes{'h', 'i'});
  try {
    DecodeImageFile(notes);
    ADD_FAILURE() << "a text file was read as a picture";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Not a supported image file: " + notes);
  }
}

}  // namespace
}  // namespace lumeno
