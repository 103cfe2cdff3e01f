// The PNG chunk walker: files built byte by byte whose offsets are known by
// construction, a file made by netpbm whose chunks must tile it, and damage.
#include <gtest/gtest.h>

#include "../../viewers/structure_support.h"
#include "reference_tools.h"
#include "png_builder.h"
#include "formats/png/pngstructure.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::PngChunk;
const TBytes& kSignature = test::kPngSignature;
const TBytes kIhdr = PngChunk("IHDR", test::TByteBuilder().Be32(300).Be32(200).Bytes({8, 6, 0, 0, 1}));

// Signature (8), IHDR (25), tEXt (12 + 9), IDAT (12 + 5), IEND (12).
TBytes sampleFile() {
  return test::TByteBuilder().Bytes(kSignature).Bytes(kIhdr).Bytes(PngChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'a', 'b', 'c'}))
                   .Bytes(PngChunk("IDAT", {1, 2, 3, 4, 5})).Bytes(PngChunk("IEND", {}));
}

void expectRootsTile(const TFileStructure& s, std::size_t size) {
  std::size_t at = 0;
  for (const TStructureNode& n : s.Roots) {
    EXPECT_EQ(n.Offset, at) << n.Name;
    at = n.Offset + n.Length;
  }
  EXPECT_EQ(at, size);
}

TEST(PNGStructure, OneNodePerChunkFromItsLengthToItsCrc) {
  const TBytes file = sampleFile();
  const TFileStructure s = ReadPngStructure(file);
  EXPECT_EQ(s.Format, "PNG");
  EXPECT_EQ(s.Error, "");
  ASSERT_EQ(s.Roots.size(), 5u);
  const struct {
    const char* name;
    std::size_t offset, length;
  } expected[] = {{"Signature", 0, 8}, {"IHDR", 8, 25}, {"tEXt", 33, 21}, {"IDAT", 54, 17}, {"IEND", 71, 12}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.Roots[i].Name, expected[i].name);
    EXPECT_EQ(s.Roots[i].Offset, expected[i].offset) << expected[i].name;
    EXPECT_EQ(s.Roots[i].Length, expected[i].length) << expected[i].name;
  }
  const TStructureNode& ihdr = s.Roots[1];
  EXPECT_EQ(ihdr.Value, "300 x 200, 8-bit, colour type 6, interlaced");
  EXPECT_EQ(test::FindNode(ihdr.Children, "Colour type")->Value, "6 (colour with alpha)");
  EXPECT_EQ(test::FindNode(ihdr.Children, "Height")->Offset, 20u);
  const TStructureNode* crc = test::FindNode(s.Roots[3].Children, "CRC");
  ASSERT_NE(crc, nullptr);
  EXPECT_EQ(crc->Offset, 67u);
  EXPECT_EQ(crc->Length, 4u);
  EXPECT_EQ(crc->Value.find("does not match"), std::string::npos);
  EXPECT_EQ(s.Roots[2].Value, "Title");
  // The lines keep the form every structure has.
  const std::string lines = FormatStructureLines(s);
  EXPECT_NE(lines.find("00000021: 21 tEXt: Title\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("00000043: 4   CRC: 0x"), std::string::npos) << lines;
}

TEST(PNGStructure, ABadCrcIsNamedAndTheWalkGoesOn) {
  TBytes file = sampleFile();
  file[54 + 8 + 2] ^= 0xFF;  // a byte of IDAT's data
  const TFileStructure s = ReadPngStructure(file);
  ASSERT_EQ(s.Roots.size(), 5u);
  EXPECT_EQ(s.Error, "The CRC of the IDAT chunk at offset 00000036 does not match its data");
  const TStructureNode* crc = test::FindNode(s.Roots[3].Children, "CRC");
  EXPECT_NE(crc->Value.find("does not match (the data gives 0x"), std::string::npos) << crc->Value;
}

TEST(PNGStructure, DamageStopsTheWalkWithWhatWasRead) {
  const TBytes good = sampleFile();
  TBytes badType = good;
  badType[33 + 4] = '#';
  TBytes hugeLength = good;
  hugeLength[33] = 0x80;
  const struct {
    const char* name;
    TBytes file;
    std::size_t roots;
    const char* error;
  } rows[] = {
      {"cut inside tEXt", TBytes(good.begin(), good.begin() + 45), 3,
       "The tEXt chunk at offset 00000021 runs past the end of the file"},
      {"cut inside a chunk header", TBytes(good.begin(), good.begin() + 36), 3,
       "The file ends inside a chunk header at offset 00000021"},
      {"no IEND", TBytes(good.begin(), good.begin() + 71), 4, "The file ends before IEND"},
      {"a type that is no type", badType, 2, "The chunk at offset 00000021 has no valid type (#EXt)"},
      {"a length past 2^31", hugeLength, 2, "The tEXt chunk at offset 00000021 has an impossible length 2147483657"},
  };
  for (const auto& row : rows) {
    const TFileStructure s = ReadPngStructure(row.file);
    EXPECT_EQ(s.Error, row.error) << row.name;
    EXPECT_EQ(s.Roots.size(), row.roots) << row.name;
    test::ForEachNode(s.Roots, [&](const TStructureNode& n, int) {
      EXPECT_LE(n.Offset + n.Length, row.file.size()) << row.name << ": " << n.Name;
    });
  }
}

TEST(PNGStructure, AnimationChunksAndBytesAfterIend) {
  const TBytes file = test::TByteBuilder().Bytes(kSignature).Bytes(kIhdr).Bytes(PngChunk("acTL", test::TByteBuilder().Be32(3).Be32(0)))
                                .Bytes(PngChunk("IDAT", {9})).Bytes(PngChunk("IEND", {})).Bytes({'x', 'y', 'z'});
  const TFileStructure s = ReadPngStructure(file);
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(test::FindNode(s.Roots, "acTL")->Value, "3 frames");
  EXPECT_EQ(s.Roots.back().Name, "Data after IEND");
  expectRootsTile(s, file.size());
}

TEST(PNGStructure, AFileOfTheToolsTilesWithEveryCrcRight) {
  if (!test::HaveTool("pnmtopng")) GTEST_SKIP() << "pnmtopng not found (Debian netpbm)";
  test::TempDir dir;
  TBytes ppm = {'P', '6', '\n', '9', '0', ' ', '6', '0', '\n', '2', '5', '5', '\n'};
  for (int i = 0; i < 90 * 60 * 3; ++i) ppm.push_back(std::uint8_t(i * 7 % 251));
  test::WriteFileBytes(dir.file("in.ppm"), ppm);
  const auto png = test::RunCommand("pnmtopng -force -interlace -gamma 0.45 " + test::ShellQuote(dir.file("in.ppm")));
  ASSERT_TRUE(png);
  const TFileStructure s = ReadPngStructure(*png);
  EXPECT_EQ(s.Error, "");
  expectRootsTile(s, png->size());
  EXPECT_NE(test::FindNode(s.Roots, "gAMA"), nullptr);
  EXPECT_EQ(test::FindNode(s.Roots, "IHDR")->Value, "90 x 60, 8-bit, colour type 2, interlaced");
}

}  // namespace
}  // namespace lumeno
