// The functions of the table of formats: one reader for every row, reached
// with the row alone (nothing registered first), the picture class a view
// holds each format in, and the structure walker picked by the first bytes.
#include <gtest/gtest.h>

#include <string>

#include "convert/formatfunctions.h"
#include "platform/fileio.h"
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
            "not a file of a format the program reads (BMP, GIF, JPEG, PNG, WebP, TIFF, PCX, ICO, PE/NE, WMF, EMF)");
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
