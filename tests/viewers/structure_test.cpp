// File structure trees: hand-built files whose offsets are known by
// construction, third-party files checked against a second reading (the
// reference tools, the icon reader, the byte values at each offset), and
// damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "../data/hostile_files.h"
#include "core/commandmodes.h"
#include "viewers/viewingtools.h"
#include "formats/jpeg/jpegstructure.h"
#include "platform/iconfile.h"
#include "structure_support.h"
#include "test_support.h"
#include "viewers/structure.h"

namespace lumeno {
namespace {

using test::AllNamed;
using test::FindNode;

using test::TByteBuilder;
using test::Write16At;

void ExpectNode(const TFileStructure& s, const std::string& name, std::size_t offset, std::size_t length) {
  const TStructureNode* n = FindNode(s.Roots, name);
  ASSERT_NE(n, nullptr) << name << " missing";
  EXPECT_EQ(n->Offset, offset) << name;
  EXPECT_EQ(n->Length, length) << name;
}

// Every node lies inside the file.
void ExpectInsideFile(const TFileStructure& s, std::size_t size, const std::string& what) {
  test::ForEachNode(s.Roots, [&](const TStructureNode& n, int) {
    EXPECT_LE(n.Offset, size) << what << ": " << n.Name;
    EXPECT_LE(n.Length, size - std::min(n.Offset, size)) << what << ": " << n.Name;
  });
}

// The top-level elements follow each other without gap or overlap from the
// first byte to the last.
void ExpectRootsTileFile(const TFileStructure& s, std::size_t size, const std::string& what) {
  std::size_t at = 0;
  for (const TStructureNode& n : s.Roots) {
    EXPECT_EQ(n.Offset, at) << what << ": " << n.Name;
    at = n.Offset + n.Length;
  }
  EXPECT_EQ(at, size) << what;
}

// ---- Hand-built files

TEST(StructureHandBuilt, BmpHeadersTableAndRows) {
  // 3 x 2 pixels at 8 bits: rows of 4 bytes (3 padded), a 2-entry table.
  const TBytes info = TByteBuilder().U32(40).U32(3).U32(2).U16(1).U16(8).U32(0).U32(8).U32(0).U32(0)
                          .U32(2).U32(0);
  const TBytes table = {0, 0, 255, 0, 0, 255, 0, 0};
  const TBytes pixels(8, 1);
  const TBytes file = TByteBuilder().Text("BM").U32(14 + 40 + 8 + 8).U32(0).U32(62).Bytes(info).Bytes(table).Bytes(pixels);
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Format, "BMP");
  EXPECT_EQ(s.Error, "");
  ExpectNode(s, "File header", 0, 14);
  ExpectNode(s, "bfOffBits", 10, 4);
  ExpectNode(s, "Info header", 14, 40);
  ExpectNode(s, "biBitCount", 28, 2);
  ExpectNode(s, "Colour table", 54, 8);
  ExpectNode(s, "Colour 1", 58, 4);
  EXPECT_EQ(FindNode(s.Roots, "Colour 0")->Value, "R 255, G 0, B 0");
  ExpectNode(s, "Pixels", 62, 8);
  ExpectNode(s, "Row 1", 66, 4);
  ExpectRootsTileFile(s, file.size(), "bmp");
}

TEST(StructureHandBuilt, BmpBitfieldMasksAfterTheInfoHeader) {
  const TBytes info = TByteBuilder().U32(40).U32(1).U32(1).U16(1).U16(16).U32(3).U32(4).U32(0).U32(0)
                          .U32(0).U32(0);
  const TBytes file = TByteBuilder().Text("BM").U32(70).U32(0).U32(66).Bytes(info).U32(0xF800).U32(0x07E0)
                          .U32(0x001F).Bytes({0x12, 0x34, 0, 0});
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Error, "");
  ExpectNode(s, "Colour masks", 54, 12);
  EXPECT_EQ(FindNode(s.Roots, "Green mask")->Value, "0x000007E0");
  ExpectNode(s, "Pixels", 66, 4);
}

// A GIF89a of one 1 x 1 image with a comment, a graphic control extension and
// an application extension; every offset counted by hand below.
TBytes HandGif() {
  return TByteBuilder().Text("GIF89a").U16(1).U16(1).Bytes({0x80, 0, 0})  // 0: header, 6: screen, table of 2
             .Bytes({0, 0, 0, 255, 255, 255})  // 13: global table
             .Bytes({0x21, 0xFE, 3, 'a', '\n', 0xE9, 0})  // 19: comment (7 bytes)
             .Bytes({0x21, 0xF9, 4, 0x09, 10, 0, 1, 0})  // 26: GCE (8 bytes)
             .Bytes({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Bytes({3, 1, 0, 0, 0})  // 34: application (19)
             .Bytes({0x2C}).U16(0).U16(0).U16(1).U16(1).Bytes({0})  // 53: descriptor (10)
             .Bytes({2, 2, 0x4C, 0x01, 0})  // 63: image data (5)
             .Bytes({0x3B});  // 68: trailer
}

TEST(StructureHandBuilt, GifBlocksAndSubBlocks) {
  const TBytes file = HandGif();
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Format, "GIF");
  EXPECT_EQ(s.Error, "");
  ExpectNode(s, "Header", 0, 6);
  ExpectNode(s, "Logical screen descriptor", 6, 7);
  ExpectNode(s, "Global colour table", 13, 6);
  ExpectNode(s, "Comment extension", 19, 7);
  ExpectNode(s, "Graphic control extension", 26, 8);
  ExpectNode(s, "Application extension", 34, 19);
  ExpectNode(s, "Image descriptor", 53, 10);
  ExpectNode(s, "Image data", 63, 5);
  ExpectNode(s, "Trailer", 68, 1);
  ExpectRootsTileFile(s, file.size(), "gif");
  EXPECT_EQ(FindNode(s.Roots, "Application identifier")->Value, "NETSCAPE");
  EXPECT_EQ(FindNode(s.Roots, "Disposal method")->Value, "2 (restore to background)");
  EXPECT_EQ(FindNode(s.Roots, "Transparent colour flag")->Value, "1");
  const TStructureNode* comment = FindNode(s.Roots, "Comment extension");
  ASSERT_EQ(comment->Children.size(), 4u);  // introducer, label, one sub-block, terminator
  EXPECT_EQ(comment->Children[2].Offset, 21u);
  EXPECT_EQ(comment->Children[2].Length, 4u);
}

TEST(StructureHandBuilt, JpegSegmentsScanDataAndRestarts) {
  const TBytes file = TByteBuilder().Bytes({0xFF, 0xD8})  // 0 SOI
                          .Bytes({0xFF, 0xE0}).U16(0)  // patched below
                          .Bytes({0xFF, 0xFE, 0, 5, 'h', 'i', '!'})  // 20 COM
                          .Bytes({0xFF, 0xDD, 0, 4, 0, 8})  // 27 DRI
                          .Bytes({0xFF, 0xC0, 0, 11, 8, 0, 2, 0, 3, 1, 1, 0x11, 0})  // 33 SOF0
                          .Bytes({0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0})  // 46 SOS
                          .Bytes({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56})  // 56 scan data
                          .Bytes({0xFF, 0xD9});  // 63 EOI
  TBytes jpeg = file;
  // APP0 of 16 bytes: "JFIF\0" and filler.
  const TBytes app0 = TByteBuilder().Bytes({0xFF, 0xE0, 0, 16}).Text("JFIF").Bytes({0}).Fill(9, 0);
  jpeg.erase(jpeg.begin() + 2, jpeg.begin() + 6);
  jpeg.insert(jpeg.begin() + 2, app0.begin(), app0.end());
  // APP0 is 18 bytes at 2, so COM starts at 20.
  const TFileStructure s = ReadFileStructure(jpeg);
  EXPECT_EQ(s.Format, "JPEG");
  EXPECT_EQ(s.Error, "");
  ExpectNode(s, "SOI", 0, 2);
  ExpectNode(s, "APP0", 2, 18);
  ExpectNode(s, "COM", 20, 7);
  ExpectNode(s, "DRI", 27, 6);
  ExpectNode(s, "SOF0", 33, 13);
  ExpectNode(s, "SOS", 46, 10);
  ExpectNode(s, "Entropy-coded data", 56, 7);
  ExpectNode(s, "EOI", 63, 2);
  ExpectRootsTileFile(s, jpeg.size(), "jpeg");
  EXPECT_EQ(FindNode(s.Roots, "APP0")->Value, "JFIF");
  EXPECT_EQ(FindNode(s.Roots, "COM")->Value, "hi!");
  EXPECT_EQ(FindNode(s.Roots, "Restart interval")->Value, "8");
  EXPECT_EQ(FindNode(s.Roots, "SOF0")->Value, "3 x 2");
  EXPECT_EQ(FindNode(s.Roots, "Entropy-coded data")->Value, "1 restart markers");
}

// ---- Hand-built files for the details each reader could get wrong

struct TExpectedNode {
  std::string name;
  std::size_t offset, length;
};

void ExpectNodes(const TFileStructure& s, const std::vector<TExpectedNode>& nodes, const std::string& what) {
  for (const TExpectedNode& n : nodes) {
    const TStructureNode* found = FindNode(s.Roots, n.name);
    ASSERT_NE(found, nullptr) << what << ": " << n.name << " missing";
    EXPECT_EQ(found->Offset, n.offset) << what << ": " << n.name;
    EXPECT_EQ(found->Length, n.length) << what << ": " << n.name;
  }
}

TEST(StructureDetails, EscapedTextCoversEveryByteOutsidePrintableAscii) {
  const struct {
    std::string bytes, text;
  } rows[] = {
      {" ~", " ~"},            {"\x7F", "\\x7F"},      {"\x1F", "\\x1F"}, {"\x80\xFF", "\\x80\\xFF"},
      {"a\tb\n", "a\\tb\\n"},  {std::string(1, '\0'), "\\0"}, {"\"\\", "\\\"\\\\"},
  };
  for (const auto& row : rows) EXPECT_EQ(EscapeStructureText(row.bytes), row.text) << row.text;
}

TEST(StructureDetails, JpegStandAloneMarkersAndEndsOfFile) {
  const TBytes soi{0xFF, 0xD8}, eoi{0xFF, 0xD9};
  const TBytes com{0xFF, 0xFE, 0, 4, 'h', 'i'};                                    // 6 bytes
  const TBytes sof{0xFF, 0xC0, 0, 11, 8, 0, 2, 0, 3, 1, 1, 0x11, 0};               // 13 bytes
  const TBytes sos{0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0};                        // 10 bytes
  const struct {
    const char* name;
    TBytes file;
    std::vector<TExpectedNode> nodes;
    std::string error;
  } rows[] = {
      {"restart markers between segments",
       TByteBuilder().Bytes(soi).Bytes(com).Bytes({0xFF, 0xD7}).Bytes(com).Bytes({0xFF, 0xD0}).Bytes(eoi),
       {{"RST7", 8, 2}, {"RST0", 16, 2}, {"EOI", 18, 2}},
       ""},
      {"a segment that runs past the end", TByteBuilder().Bytes(soi).Bytes({0xFF, 0xFE, 0, 10, 'a', 'b', 'c'}), {{"COM", 2, 7}},
       "The COM segment at offset 00000002 runs past the end of the file"},
      {"a segment that ends the file", TByteBuilder().Bytes(soi).Bytes(com), {{"COM", 2, 6}}, "The file ends before EOI"},
      {"scan data to the end of the file", TByteBuilder().Bytes(soi).Bytes(sof).Bytes(sos).Bytes({0x12, 0xFF, 0x00, 0x34}),
       {{"SOS", 15, 10}, {"Entropy-coded data", 25, 4}}, "The file ends before EOI"},
      {"scan data ending in a lone 0xFF", TByteBuilder().Bytes(soi).Bytes(sof).Bytes(sos).Bytes({0x12, 0x34, 0xFF}),
       {{"Entropy-coded data", 25, 3}}, "The file ends before EOI"},
  };
  for (const auto& row : rows) {
    const TFileStructure s = ReadFileStructure(row.file);
    EXPECT_EQ(s.Format, "JPEG") << row.name;
    EXPECT_EQ(s.Error, row.error) << row.name;
    ExpectNodes(s, row.nodes, row.name);
    ExpectInsideFile(s, row.file.size(), row.name);
    if (row.error.empty()) ExpectRootsTileFile(s, row.file.size(), row.name);
  }
}

// Two little-endian directories: the first with a width, a DOUBLE entry
// of two values and a RATIONAL, the second with one entry.
TEST(StructureDetails, TiffEntriesOfEveryWidthAndDirectoryNodes) {
  TByteBuilder b;
  b.Text("II").U16(42).U32(8);
  // IFD 0 at 8: 3 entries, 2 + 36 + 4 = 42 bytes, so the values start at 50.
  b.U16(3);
  b.U16(256).U16(4).U32(1).U32(7);      // ImageWidth LONG 7
  b.U16(50000).U16(12).U32(2).U32(50);  // DOUBLE x 2 at 50
  b.U16(282).U16(5).U32(1).U32(66);     // XResolution RATIONAL at 66
  b.U32(74);                            // next IFD
  b.Fill(16, 0x40).U32(300).U32(1);     // 50: doubles, 66: 300/1
  // IFD 1 at 74: one entry, 18 bytes.
  b.U16(1).U16(257).U16(3).U32(1).U32(5).U32(0);
  const TBytes file = std::move(b);
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Format, "TIFF");
  EXPECT_EQ(s.Error, "");
  ExpectNodes(s,
              {{"IFD 0", 8, 42},
               {"Entry count", 8, 2},
               {"ImageWidth", 10, 12},
               {"Tag 50000", 22, 12},
               {"XResolution", 34, 12},
               {"Next IFD offset", 46, 4},
               {"IFD 1", 74, 18}},
              "tiff");
  const TStructureNode* doubles = FindNode(s.Roots, "Tag 50000");
  EXPECT_EQ(doubles->Value, "DOUBLE values");
  EXPECT_EQ(FindNode(doubles->Children, "Type")->Value, "DOUBLE");
  ASSERT_NE(FindNode(doubles->Children, "Values"), nullptr);
  EXPECT_EQ(FindNode(doubles->Children, "Values")->Offset, 50u);
  EXPECT_EQ(FindNode(doubles->Children, "Values")->Length, 16u);
  const TStructureNode* rational = FindNode(s.Roots, "XResolution");
  EXPECT_EQ(rational->Value, "300/1");
  EXPECT_EQ(FindNode(rational->Children, "Values")->Length, 8u);
  EXPECT_EQ(FindNode(s.Roots, "ImageLength")->Value, "5");
  ExpectInsideFile(s, file.size(), "tiff");
}

TEST(StructureDetails, GifBytesAfterTheTrailerAndNoneWithout) {
  const TBytes good = HandGif();
  const TFileStructure clean = ReadFileStructure(good);
  EXPECT_EQ(clean.Error, "");
  EXPECT_EQ(FindNode(clean.Roots, "Data after the trailer"), nullptr);
  EXPECT_EQ(clean.Roots.back().Name, "Trailer");
  const TBytes padded = TByteBuilder().Bytes(good).Bytes({0x1A, 0x1A, 0x1A});
  const TFileStructure s = ReadFileStructure(padded);
  EXPECT_EQ(s.Error, "");
  ExpectNodes(s, {{"Trailer", 68, 1}, {"Data after the trailer", 69, 3}}, "gif");
  ExpectRootsTileFile(s, padded.size(), "gif");
}

// An 8-bit, one-plane 2 x 2 PCX of raw bytes, then the 256-colour palette.
TEST(StructureDetails, PcxPaletteMarkerAndPalette) {
  TBytes file(128, 0);
  file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8;
  file[8] = 1, file[10] = 1;  // xmax, ymax
  file[65] = 1, file[66] = 2;  // one plane, two bytes a line
  TByteBuilder b;
  b.Bytes(file).Bytes({1, 2, 3, 4}).U8(12);
  for (int i = 0; i < 256; ++i) b.Bytes({std::uint8_t(i), std::uint8_t(255 - i), 7});
  file = std::move(b);
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Format, "PCX");
  EXPECT_EQ(s.Error, "");
  ExpectNodes(s, {{"Rows", 128, 4}, {"Row 1", 130, 2}, {"Palette marker", 132, 1}, {"Palette", 133, 768}}, "pcx");
  const TStructureNode* palette = FindNode(s.Roots, "Palette");
  ASSERT_EQ(palette->Children.size(), 256u);
  EXPECT_EQ(palette->Children[1].Offset, 136u);
  EXPECT_EQ(palette->Children[1].Value, "R 1, G 254, B 7");
  EXPECT_EQ(palette->Children[255].Offset, 133u + 765);
  ExpectRootsTileFile(s, file.size(), "pcx");
}

// A segmented executable holding one 16 x 16 monochrome icon, laid out by hand.
TEST(StructureHandBuilt, NeResourceTableDownToTheIcon) {
  TBytes file = TByteBuilder().Text("MZ").PadTo(0x3C).U32(64).Text("NE").PadTo(448);
  Write16At(file, 64 + 0x24, 64);  // resource table at 128
  Write16At(file, 64 + 0x26, 88);  // resident names at 152
  Write16At(file, 128, 4);         // alignment shift
  Write16At(file, 130, 0x8003);    // RT_ICON
  Write16At(file, 132, 1);
  Write16At(file, 138, 256 >> 4);  // the image at 256 ...
  Write16At(file, 140, 176 >> 4);  // ... of 176 bytes
  Write16At(file, 144, 0x8001);    // resource 1
  Write16At(file, 150, 0);         // end of types
  const TBytes dib = TByteBuilder().U32(40).U32(16).U32(32).U16(1).U16(1).Fill(24, 0).Bytes({0, 0, 0, 0, 255, 255, 255, 0});
  std::copy(dib.begin(), dib.end(), file.begin() + 256);
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Format, "NE");
  EXPECT_EQ(s.Error, "");
  ExpectNode(s, "DOS header", 0, 64);
  ExpectNode(s, "NE header", 64, 64);
  ExpectNode(s, "Resource table", 128, 24);
  ExpectNode(s, "Alignment shift", 128, 2);
  ExpectNode(s, "Icon", 130, 20);
  ExpectNode(s, "Resource 1", 138, 12);
  ExpectNode(s, "Icon image", 256, 176);
  ExpectNode(s, "Info header", 256, 40);
  ExpectNode(s, "Colour table", 296, 8);
  ExpectNode(s, "XOR image", 304, 64);
  ExpectNode(s, "AND mask", 368, 64);
  EXPECT_EQ(FindNode(s.Roots, "End of types")->Offset, 150u);

  // The image pointed past the end: what was read, and the reason.
  Write16At(file, 138, 0x100);
  const TFileStructure cut = ReadFileStructure(file);
  EXPECT_NE(cut.Error.find("outside the file"), std::string::npos) << cut.Error;
  EXPECT_NE(FindNode(cut.Roots, "Resource 1"), nullptr);
}

TEST(StructureHandBuilt, WmfAndEmfRecordsByName) {
  // Standard header of 9 words, a LINETO (5 words), EOF (3 words).
  const TBytes wmf = TByteBuilder().U16(1).U16(9).U16(0x300).U32(17).U16(0).U32(5).U16(0).U32(5)
                         .U16(0x0213).U16(10).U16(20).U32(3).U16(0);
  TFileStructure s = ReadFileStructure(wmf);
  EXPECT_EQ(s.Format, "WMF");
  EXPECT_EQ(s.Error, "");
  ExpectNode(s, "Metafile header", 0, 18);
  ExpectNode(s, "META_LINETO", 18, 10);
  ExpectNode(s, "META_EOF", 28, 6);
  ExpectRootsTileFile(s, wmf.size(), "wmf");

  TBytes header = TByteBuilder().U32(1).U32(88).Fill(32, 0).U32(0x464D4520).U32(0x10000).U32(88 + 12 + 20)
                      .U32(3).U16(1).U16(0).U32(0).U32(0).U32(0).Fill(16, 0);
  const TBytes emf = TByteBuilder().Bytes(header).U32(17).U32(12).U32(1).U32(14).U32(20).Fill(12, 0);
  s = ReadFileStructure(emf);
  EXPECT_EQ(s.Format, "EMF");
  EXPECT_EQ(s.Error, "");
  ExpectNode(s, "EMR_HEADER", 0, 88);
  ExpectNode(s, "EMR_SETMAPMODE", 88, 12);
  ExpectNode(s, "EMR_EOF", 100, 20);
  ExpectRootsTileFile(s, emf.size(), "emf");
}

// ---- Damaged and foreign files

struct DamagedCase {
  const char* what;
  TBytes file;
  const char* errorPart;
};

TEST(StructureDamaged, ReadsWhatItCanAndSaysWhereItStops) {
  TBytes gifCut = HandGif();
  gifCut.resize(66);  // inside the image data's sub-block
  TBytes gifNoTrailer = HandGif();
  gifNoTrailer.pop_back();
  TBytes gifUnknown = HandGif();
  gifUnknown.back() = 0x99;
  const DamagedCase cases[] = {
      {"gif cut in a sub-block", gifCut, "runs past the end"},
      {"gif without trailer", gifNoTrailer, "before the trailer"},
      {"gif unknown block", gifUnknown, "Unknown block 0x99"},
      {"jpeg zero segment length", {0xFF, 0xD8, 0xFF, 0xFE, 0, 0, 0xFF, 0xD9}, "impossible length 0"},
      {"jpeg segment past the end", {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0, 1, 2}, "runs past the end"},
      {"jpeg without EOI", {0xFF, 0xD8, 0xFF, 0xFE, 0, 3, 'x'}, "before EOI"},
      {"wmf record of zero size", TByteBuilder().U16(1).U16(9).U16(0x300).U32(12).U16(0).U32(3).U16(0)
                                      .U32(0).U16(0x0213),
       "impossible size of 0"},
      {"emf record of zero size", TByteBuilder().U32(1).U32(88).Fill(32, 0).U32(0x464D4520).Fill(44, 0)
                                      .U32(2).U32(0),
       "impossible size of 0"},
      {"bmp pixels cut short", TByteBuilder().Text("BM").U32(0).U32(0).U32(54).U32(40).U32(100).U32(100)
                                   .U16(1).U16(24).Fill(24, 0).Fill(10, 0),
       "the file holds 10"},
      {"bmp huge width", TByteBuilder().Text("BM").U32(0).U32(0).U32(54).U32(40).U32(0x7FFFFFFF)
                             .U32(0x7FFFFFFF).U16(1).U16(32).Fill(24, 0),
       "the file holds 0"},
      {"ico image outside the file", TByteBuilder().U16(0).U16(1).U16(1).Bytes({16, 16, 0, 0}).U16(1).U16(32)
                                         .U32(1000).U32(22),
       "outside the file"},
      {"pcx cut in the rows", TByteBuilder().Bytes({10, 5, 1, 8}).U16(0).U16(0).U16(9).U16(9).Fill(53, 0).Bytes({1})
                                  .U16(10).Fill(60, 0).Bytes({0xC5, 7}),
       "ends after"},
  };
  for (const DamagedCase& c : cases) {
    const TFileStructure s = ReadFileStructure(c.file);
    EXPECT_FALSE(s.Format.empty()) << c.what;
    EXPECT_NE(s.Error.find(c.errorPart), std::string::npos) << c.what << ": " << s.Error;
    EXPECT_FALSE(s.Roots.empty()) << c.what << " shows what could be read";
    ExpectInsideFile(s, c.file.size(), c.what);
  }
}

TEST(StructureHandBuilt, PngAndWebPArePickedByTheirBytes) {
  // A PNG signature and IEND alone; a RIFF WEBP header with an empty VP8L chunk.
  const TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(ReadFileStructure(png).Format, "PNG");
  EXPECT_EQ(ReadFileStructure(png).Error, "");
  const TBytes webp = TByteBuilder().Text("RIFF").U32(12).Text("WEBPVP8L").U32(0);
  EXPECT_EQ(ReadFileStructure(webp).Format, "WebP");
  EXPECT_EQ(ReadFileStructure(webp).Error, "");
}

TEST(StructureDamaged, ForeignFileHasNoFormat) {
  const TFileStructure s = ReadFileStructure(TBytes(TByteBuilder().Text("hello, world\n")));
  EXPECT_EQ(s.Format, "");
  EXPECT_EQ(s.Error, NoStructureFormatText());
  EXPECT_TRUE(s.Roots.empty());
  EXPECT_EQ(ReadFileStructure(TBytes{}).Format, "");
}

// Thousands of directory entries naming one image cost one reading of it:
// the tree stays in proportion to the file.
TEST(StructureDamaged, SharedIconImagesAreReadOnce) {
  const int count = 4000;
  const std::size_t imageOffset = 6 + 16 * std::size_t(count);
  const TBytes image = TByteBuilder().U32(40).U32(16).U32(32).U16(1).U16(8).Fill(24, 0).Fill(1024, 7)
                           .Fill(256, 1).Fill(64, 0);
  TBytes file = TByteBuilder().U16(0).U16(1).U16(count);
  for (int i = 0; i < count; ++i) {
    file = TByteBuilder().Bytes(file).Bytes({16, 16, 0, 0}).U16(1).U16(8).U32(unsigned(image.size())).U32(unsigned(imageOffset));
  }
  file = TByteBuilder().Bytes(file).Bytes(image);
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Error, "");
  std::size_t nodes = 0;
  test::ForEachNode(s.Roots, [&](const TStructureNode&, int) { ++nodes; });
  EXPECT_LT(nodes, std::size_t(count) * 12 + 400);  // the directory, each image once
  EXPECT_EQ(AllNamed(s.Roots, "Colour table").size(), 1u);
  EXPECT_EQ(FindNode(s.Roots, "Image 3999")->Value, "the same bytes as image 0");
}

TEST(StructureDamaged, TiffDirectoryLoopIsCut) {
  const TBytes file = test::ReadFileBytes(test::TestDataPath("tiff/corpus/ifd_loop.tif"));
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Format, "TIFF");
  EXPECT_NE(s.Error.find("points back"), std::string::npos) << s.Error;
  EXPECT_NE(FindNode(s.Roots, "IFD 0"), nullptr);
}

// Pages sharing one strip table of 16,384 strips: the table is listed once
// (its first 1,000 strips and a node for the rest), later pages name the
// page that showed it, and past a bound the directories are summed up in
// one node, so the tree stays small whatever the file.
TEST(StructureDamaged, TiffSharedStripTablesAreListedOnceInABoundedTree) {
  const TBytes file = hostile::TiffPagesSharingStripTables(1100, 16384);
  const TFileStructure s = ReadFileStructure(file);
  EXPECT_EQ(s.Error, "");
  std::size_t nodes = 0;
  test::ForEachNode(s.Roots, [&](const TStructureNode&, int) { ++nodes; });
  EXPECT_LE(nodes, 50001u);
  const TStructureNode* first = FindNode(s.Roots, "Strips of IFD 0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Value, "16384 strips");
  ASSERT_EQ(first->Children.size(), 1001u);
  EXPECT_EQ(first->Children[999].Name, "Strip 999");
  EXPECT_EQ(first->Children[1000].Name, "\u2026 15384 more");
  EXPECT_EQ(first->Children[1000].Value, "strips");
  EXPECT_EQ(FindNode(s.Roots, "Strips of IFD 7")->Value, "16384 strips, those of IFD 0");
  EXPECT_TRUE(FindNode(s.Roots, "Strips of IFD 7")->Children.empty());
  // Every directory is either shown or counted in the closing node.
  std::size_t shown = 0;
  for (const TStructureNode& n : s.Roots) shown += n.Name.rfind("IFD ", 0) == 0;
  ASSERT_FALSE(s.Roots.empty());
  const TStructureNode& last = s.Roots.back();
  EXPECT_EQ(last.Name, "\u2026 " + std::to_string(1100 - shown) + " more");
  EXPECT_EQ(last.Value, "IFDs with their strips");
  EXPECT_GT(shown, 100u);
  ExpectInsideFile(s, file.size(), "shared strip tables");

  // Tables overlapping entry by entry are each new: reading stops where
  // checking them would cost more than the file can justify.
  const TFileStructure overlapping = ReadFileStructure(hostile::TiffPagesSharingStripTables(1100, 16384, true));
  EXPECT_EQ(overlapping.Error, "IFD 4: the strip tables overlap too often to be checked");
  EXPECT_EQ(FindNode(overlapping.Roots, "Strips of IFD 1")->Value, "16384 strips");
}

TEST(StructureDamaged, PeResourceTreeLoopIsCut) {
  LUMENO_REQUIRE_FIXTURE(path, "pe/winres-vs32-icons.exe");
  TBytes file = test::ReadFileBytes(path);
  const TFileStructure good = ReadFileStructure(file);
  ASSERT_EQ(good.Error, "");
  const TStructureNode* type = FindNode(good.Roots, "Icon");
  ASSERT_NE(type, nullptr);
  // Point the type's first entry (a directory) back at the root directory.
  const TStructureNode* root = FindNode(good.Roots, "Resource directory");
  const std::size_t entry = type->Offset + 16;
  file[entry + 4] = 0;
  file[entry + 5] = 0;
  file[entry + 6] = 0;
  file[entry + 7] = 0x80;
  const TFileStructure looped = ReadFileStructure(file);
  EXPECT_NE(looped.Error.find("loops back"), std::string::npos) << looped.Error;
  EXPECT_NE(FindNode(looped.Roots, "Resource directory"), nullptr);
  EXPECT_EQ(FindNode(looped.Roots, "Resource directory")->Offset, root->Offset);
}

// Every good third-party file, cut anywhere, still reads without leaving the
// bytes it has; the formats whose end is marked say they were cut.
TEST(StructureDamaged, TruncationSweepOverFixtures) {
  const std::string root = test::FixturePath("");
  if (root.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
  int files = 0;
  for (const char* folder : {"gif", "jpeg", "bmp", "tiff", "pcx", "ico", "pe", "wmf", "emf"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / folder)) {
      const TBytes whole = test::ReadFileBytes(entry.path().string());
      const TFileStructure full = ReadFileStructure(whole);
      if (full.Format.empty() || !full.Error.empty()) continue;
      ++files;
      const bool endMarked =
          full.Format == "GIF" || full.Format == "JPEG" || full.Format == "WMF" || full.Format == "EMF";
      for (int k = 1; k < 8; ++k) {
        const std::size_t cut = whole.size() * std::size_t(k) / 8;
        const TBytes part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        const TFileStructure s = ReadFileStructure(part);
        const std::string what = entry.path().filename().string() + " cut at " + std::to_string(cut);
        ExpectInsideFile(s, cut, what);
        if (endMarked && s.Format == full.Format) {
          EXPECT_FALSE(s.Error.empty()) << what;
        }
      }
    }
  }
  EXPECT_GT(files, 50);
}

// Replays the crash files kept for the codecs.
TEST(StructureDamaged, CodecCrashFilesReadCleanly) {
  for (const char* folder : {"gif/bad", "pcx/bad", "tiff/bad"}) {
    for (const std::string& path : test::TestDataFiles(folder)) {
      if (path.size() > 3 && path.substr(path.size() - 3) == ".md") continue;
      const TBytes data = test::ReadFileBytes(path);
      const TFileStructure s = ReadFileStructure(data);
      ExpectInsideFile(s, data.size(), path);
    }
  }
}

// ---- Third-party files against a second reading

// The fixtures that are damaged on purpose, with where their reading stops;
// every other file of the folders compared must read without an error.
const std::map<std::string, std::string>& KnownDamaged() {
  static const std::map<std::string, std::string> files = {
      {"pillow-truncated_jpeg.jpg", "The file ends before EOI"},
      {"wuffs-hippopotamus-bad-comment-length.jpeg", "The COM segment at offset 00000059 has an impossible length 0"},
      {"wuffs-peacock.default.truncated.jpeg", "The file ends before EOI"},
      {"wuffs-peacock.progressive.truncated.jpeg", "The file ends before EOI"},
      {"ifd_loop.tif", "The directory chain points back at IFD offset 12"},
      {"pages-shifted-strip-tables.tif", "IFD 53: the strip tables overlap too often to be checked"},
      {"wuffs-hippopotamus.interlaced.truncated.gif",
       "The data sub-block at offset 00000320 runs past the end of the file"},
      {"256_truncated.pcx", "The file ends after 2 of 4 rows"},
  };
  return files;
}

// Whether the file is to be compared: a known damaged one must stop where
// it is known to; any other must read cleanly (a reader refusing good files
// must not pass by comparing none of them).
bool ReadsAsKnown(const std::string& path, const TFileStructure& s) {
  const std::string name = std::filesystem::path(path).filename().string();
  const auto known = KnownDamaged().find(name);
  if (known == KnownDamaged().end()) {
    EXPECT_EQ(s.Error, "") << path;
    return s.Error.empty();
  }
  EXPECT_EQ(s.Error, known->second) << path;
  return false;
}

std::vector<std::string> Fixtures(const char* folder) {
  std::vector<std::string> files;
  const std::string root = test::FixturePath(folder);
  if (root.empty()) return files;
  for (const auto& e : std::filesystem::directory_iterator(root)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(StructureFixtures, TiffDirectoriesAsTiffdumpReadsThem) {
  if (!test::ToolPresent("tiffdump")) GTEST_SKIP() << "tiffdump (libtiff-tools) is not installed";
  // The count below is of the third-party files with the repository's own.
  if (test::FixturePath("tiff").empty()) GTEST_SKIP() << "../shared/fixtures is absent";
  std::vector<std::string> files = Fixtures("tiff");
  for (const std::string& f : test::TestDataFiles("tiff/corpus")) files.push_back(f);
  if (files.empty()) GTEST_SKIP() << "no TIFF files";
  int compared = 0;
  for (const std::string& path : files) {
    const TBytes data = test::ReadFileBytes(path);
    const TFileStructure s = ReadFileStructure(data);
    if (!ReadsAsKnown(path, s)) continue;  // loops: tested elsewhere
    const std::string dump = test::CommandOutput("tiffdump '" + path + "' 2>/dev/null");
    const std::regex dir("Directory (\\d+): offset (\\d+) \\(0x[0-9a-f]+\\) next (\\d+)");
    std::vector<std::size_t> offsets;
    for (std::sregex_iterator it(dump.begin(), dump.end(), dir), end; it != end; ++it) {
      offsets.push_back(std::stoul((*it)[2]));
    }
    const auto ifds = AllNamed(s.Roots, "IFD ");
    ASSERT_EQ(ifds.size(), offsets.size()) << path;
    for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(ifds[i]->Offset, offsets[i]) << path << " IFD " << i;
    // The first strip offset of the first directory, as tiffdump prints it.
    std::smatch m;
    if (std::regex_search(dump, m, std::regex("StripOffsets \\(273\\) (?:SHORT|LONG) \\(\\d\\) (\\d+)<(\\d+)"))) {
      const TStructureNode* strip = FindNode(s.Roots, "Strip 0");
      ASSERT_NE(strip, nullptr) << path;
      EXPECT_EQ(strip->Offset, std::stoul(m[2])) << path;
    }
    ++compared;
  }
  // The 18 fixtures and 9 of the corpus read cleanly.
  EXPECT_GE(compared, 27);
}

TEST(StructureFixtures, GifImagesAsGiftextReadsThem) {
  if (!test::ToolPresent("giftext")) GTEST_SKIP() << "giftext (giflib-tools) is not installed";
  const std::vector<std::string> files = Fixtures("gif");
  if (files.empty()) GTEST_SKIP() << "no GIF fixtures";
  int compared = 0;
  for (const std::string& path : files) {
    const TBytes data = test::ReadFileBytes(path);
    const TFileStructure s = ReadFileStructure(data);
    if (!ReadsAsKnown(path, s)) continue;
    ++compared;
    // Bytes after the trailer (one fixture is padded to a whole sector) are
    // shown as such; a file that the trailer ends has none.
    const TStructureNode* trailer = FindNode(s.Roots, "Trailer");
    ASSERT_NE(trailer, nullptr) << path;
    const TStructureNode* after = FindNode(s.Roots, "Data after the trailer");
    if (trailer->Offset + 1 == data.size()) {
      EXPECT_EQ(after, nullptr) << path;
    } else {
      ASSERT_NE(after, nullptr) << path;
      EXPECT_EQ(after->Length, data.size() - trailer->Offset - 1) << path;
    }
    ExpectRootsTileFile(s, data.size(), path);
    const std::string text = test::CommandOutput("giftext '" + path + "' 2>/dev/null");
    const std::regex size("Image Size - Left = (\\d+), Top = (\\d+), Width = (\\d+), Height = (\\d+)");
    std::vector<std::string> theirs, ours;
    for (std::sregex_iterator it(text.begin(), text.end(), size), end; it != end; ++it) {
      theirs.push_back((*it)[3].str() + "x" + (*it)[4].str() + "+" + (*it)[1].str() + "+" + (*it)[2].str());
    }
    for (const TStructureNode* d : AllNamed(s.Roots, "Image descriptor")) {
      EXPECT_EQ(data[d->Offset], 0x2C) << path;
      ours.push_back(FindNode(d->Children, "Image width")->Value + "x" + FindNode(d->Children, "Image height")->Value +
                     "+" + FindNode(d->Children, "Image left position")->Value + "+" +
                     FindNode(d->Children, "Image top position")->Value);
    }
    EXPECT_EQ(ours, theirs) << path;
  }
  EXPECT_GE(compared, 20);
}

TEST(StructureFixtures, JpegSegmentsStartWithTheirMarkers) {
  const std::vector<std::string> files = Fixtures("jpeg");
  if (files.empty()) GTEST_SKIP() << "no JPEG fixtures";
  const bool identify = test::ToolPresent("identify");
  int compared = 0;
  for (const std::string& path : files) {
    const TBytes data = test::ReadFileBytes(path);
    const TFileStructure s = ReadFileStructure(data);
    if (!ReadsAsKnown(path, s)) continue;
    ++compared;
    ExpectRootsTileFile(s, data.size(), path);
    for (const TStructureNode& n : s.Roots) {
      if (n.Name == "Entropy-coded data" || n.Name == "Fill bytes" || n.Name == "Data after EOI") continue;
      EXPECT_EQ(data[n.Offset], 0xFF) << path << " " << n.Name;
      EXPECT_EQ(JpegMarkerName(data[n.Offset + 1]), n.Name) << path;
    }
    if (identify) {
      const TStructureNode* sof = FindNode(s.Roots, "SOF", true);
      ASSERT_NE(sof, nullptr) << path;
      const std::string dims = test::CommandOutput("identify -format '%w x %h' '" + path + "' 2>/dev/null");
      if (dims != "0 x 0" && !dims.empty()) {  // not the 12-bit files it cannot read
        EXPECT_EQ(sof->Value, dims) << path;
      }
    }
  }
  EXPECT_GE(compared, 15);
}

TEST(StructureFixtures, IconImagesWhereTheIconReaderFindsThem) {
  if (test::FixturePath("ico").empty()) GTEST_SKIP() << "../shared/fixtures is absent";
  std::vector<std::string> files = Fixtures("ico");
  for (const std::string& f : Fixtures("pe")) files.push_back(f);
  files.push_back(test::TestDataPath("ico/red-blue-32x32.ico"));
  int images = 0;
  for (const std::string& path : files) {
    const TBytes data = test::ReadFileBytes(path);
    std::vector<std::pair<std::size_t, std::size_t>> theirs;
    try {
      const TIconFile icons{TBytes(data)};
      for (int g = 0; g < icons.GroupCount(); ++g) {
        for (const TIconEntryInfo& e : icons.Group(g).Entries) theirs.emplace_back(e.Offset, e.Size);
      }
    } catch (const std::exception&) {
      continue;
    }
    const TFileStructure s = ReadFileStructure(data);
    std::vector<std::pair<std::size_t, std::size_t>> ours;
    for (const char* name : {"Image ", "Icon image"}) {
      for (const TStructureNode* n : AllNamed(s.Roots, name)) ours.emplace_back(n->Offset, n->Length);
    }
    for (const auto& image : theirs) {
      EXPECT_NE(std::find(ours.begin(), ours.end(), image), ours.end())
          << path << ": image at " << image.first << " of " << image.second << " bytes";
      ++images;
    }
  }
  EXPECT_GT(images, 20);
}

TEST(StructureFixtures, MetafileRecordsAddUpToTheHeader) {
  for (const std::string& path : Fixtures("emf")) {
    const TBytes data = test::ReadFileBytes(path);
    const TFileStructure s = ReadFileStructure(data);
    if (!s.Error.empty()) continue;
    const std::size_t declaredRecords = data[52] | (data[53] << 8) | (data[54] << 16) | (std::size_t(data[55]) << 24);
    const std::size_t declaredBytes = data[48] | (data[49] << 8) | (data[50] << 16) | (std::size_t(data[51]) << 24);
    std::size_t records = 0, end = 0;
    for (const TStructureNode& n : s.Roots) {
      if (n.Name.rfind("EMR_", 0) == 0 || n.Name.rfind("Record", 0) == 0) {
        ++records;
        end = n.Offset + n.Length;
      }
    }
    EXPECT_EQ(records, declaredRecords) << path;
    EXPECT_EQ(end, declaredBytes) << path;
  }
  for (const std::string& path : Fixtures("wmf")) {
    const TBytes data = test::ReadFileBytes(path);
    const TFileStructure s = ReadFileStructure(data);
    if (!s.Error.empty()) continue;
    const std::size_t h = FindNode(s.Roots, "Metafile header")->Offset;
    const std::size_t words = data[h + 6] | (data[h + 7] << 8) | (data[h + 8] << 16) | (std::size_t(data[h + 9]) << 24);
    std::size_t end = 0;
    for (const TStructureNode& n : s.Roots) {
      if (n.Name.rfind("META_", 0) == 0 || n.Name.rfind("Record", 0) == 0) end = n.Offset + n.Length;
    }
    // Some writers count the placeable header in the size, most do not.
    EXPECT_TRUE(end - h == 2 * words || end == 2 * words) << path << ": records end at " << end;
    ExpectRootsTileFile(s, data.size(), path);
  }
}

TEST(StructureFixtures, PcxRowsAndPaletteWhereTheHeaderPutsThem) {
  std::vector<std::string> files = Fixtures("pcx");
  for (const std::string& f : test::TestDataFiles("pcx/corpus")) files.push_back(f);
  int compared = 0, palettes = 0;
  for (const std::string& path : files) {
    const TBytes data = test::ReadFileBytes(path);
    const TFileStructure s = ReadFileStructure(data);
    ASSERT_EQ(s.Format, "PCX") << path;
    if (!ReadsAsKnown(path, s)) continue;
    ++compared;
    const std::size_t rows = std::size_t((data[10] | (data[11] << 8)) - (data[6] | (data[7] << 8))) + 1;
    EXPECT_EQ(FindNode(s.Roots, "Rows")->Children.size(), rows) << path;
    EXPECT_EQ(FindNode(s.Roots, "Rows")->Offset, 128u) << path;
    // One plane of 8 bits: the 256-colour palette after a 12 where the file
    // has one, and a word that it is missing where it has not.
    const TStructureNode* marker = FindNode(s.Roots, "Palette marker");
    if (data[3] == 8 && data[65] == 1) {
      const bool hasPalette = data.size() >= 128 + 769 && data[data.size() - 769] == 12;
      if (hasPalette) {
        ++palettes;
        ASSERT_NE(marker, nullptr) << path;
        EXPECT_EQ(marker->Offset, data.size() - 769) << path;
        EXPECT_EQ(marker->Length, 1u) << path;
        EXPECT_EQ(FindNode(s.Roots, "Palette")->Offset, data.size() - 768) << path;
      } else {
        EXPECT_EQ(marker, nullptr) << path;
        EXPECT_NE(FindNode(s.Roots, "Rows")->Value.find("no 256-colour palette"), std::string::npos) << path;
      }
    } else {
      EXPECT_EQ(marker, nullptr) << path;
    }
  }
  EXPECT_GE(compared, 20);
  EXPECT_GE(palettes, 6);
}

TEST(StructureFixtures, BmpPixelsAtTheHeadersOffset) {
  for (const std::string& path : Fixtures("bmp")) {
    const TBytes data = test::ReadFileBytes(path);
    const TFileStructure s = ReadFileStructure(data);
    if (!s.Error.empty()) continue;
    const std::size_t offBits = data[10] | (data[11] << 8) | (data[12] << 16) | (std::size_t(data[13]) << 24);
    EXPECT_EQ(FindNode(s.Roots, "Pixels")->Offset, offBits) << path;
    EXPECT_EQ(FindNode(s.Roots, "Info header") ? FindNode(s.Roots, "Info header")->Offset
                                               : FindNode(s.Roots, "Core header")->Offset,
              14u)
        << path;
  }
}

// ---- The command line

// "--structure FILES" as the program runs it: parsed first, a malformed
// line answered with status 2.
int RunStructure(const std::vector<std::string>& files, std::string& out, std::string& err) {
  RegisterViewingTools();
  std::vector<std::string> args = {"--structure"};
  args.insert(args.end(), files.begin(), files.end());
  const TParsedCommandLine parsed = ParseCommandLine(args);
  std::ostringstream o, e;
  const auto answered = AnswerCommandLine(parsed, o, e);
  const int status = answered ? *answered : RunStructureCommand(parsed.line, o, e);
  out = o.str();
  err = e.str();
  return status;
}

TEST(StructureCommand, PrintsTheTreeOneElementPerLine) {
  test::TempDir dir;
  test::WriteFileBytes(dir.file("a.gif"), HandGif());
  std::string out, err;
  ASSERT_EQ(RunStructure({dir.file("a.gif")}, out, err), 0) << err;
  EXPECT_EQ(err, "");
  std::istringstream lines(out);
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  EXPECT_EQ(first, "00000000: 6 Header: GIF89a");
  EXPECT_EQ(second, "00000006: 7 Logical screen descriptor");
  EXPECT_EQ(third, "00000006: 2   Logical screen width: 1");
  // The comment's line break and its non-ASCII byte are escaped.
  EXPECT_NE(out.find("00000015: 4   Data sub-block: a\\n\\xE9\n"), std::string::npos) << out;
  EXPECT_NE(out.find("00000044: 1 Trailer\n"), std::string::npos);
}

TEST(StructureCommand, DamagedForeignAndMissingFiles) {
  test::TempDir dir;
  TBytes cut = HandGif();
  cut.resize(66);
  test::WriteFileBytes(dir.file("cut.gif"), cut);
  test::WriteFileBytes(dir.file("notes.txt"), TBytes(TByteBuilder().Text("plain text\n")));
  std::string out, err;
  EXPECT_EQ(RunStructure({dir.file("cut.gif")}, out, err), 1);
  EXPECT_NE(out.find("Image descriptor"), std::string::npos) << "what was read is printed";
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("runs past the end of the file"), std::string::npos) << err;

  EXPECT_EQ(RunStructure({dir.file("notes.txt")}, out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find(NoStructureFormatText()), std::string::npos) << err;

  EXPECT_EQ(RunStructure({dir.file("missing.bmp")}, out, err), 1);
  EXPECT_NE(err.find("missing.bmp"), std::string::npos) << err;

  EXPECT_EQ(RunStructure({}, out, err), 2);
  EXPECT_EQ(RunStructure({dir.file("cut.gif"), dir.file("notes.txt")}, out, err), 2);
}

}  // namespace
}  // namespace lumeno
