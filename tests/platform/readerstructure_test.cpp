// The BMP and icon structure trees come from the readers themselves: hand-built
// files whose offsets are counted below, and the tree agreeing with the decoder
// (a file the decoder refuses is a tree that stops with an error, and the
// other way round).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bmpstructure.h"
#include "platform/errors.h"
#include "platform/iconfile.h"
#include "platform/iconstructure.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::TByteBuilder;
using test::Write16At;
using test::Write32At;

// The node at a path of names from the roots ("Image 1", "XOR image").
const TStructureNode* At(const std::vector<TStructureNode>& roots, std::initializer_list<std::string> path) {
  const std::vector<TStructureNode>* level = &roots;
  const TStructureNode* node = nullptr;
  for (const std::string& name : path) {
    node = nullptr;
    for (const TStructureNode& n : *level) {
      if (n.Name == name) {
        node = &n;
        break;
      }
    }
    if (!node) return nullptr;
    level = &node->Children;
  }
  return node;
}

void ExpectAt(const TFileStructure& s, std::initializer_list<std::string> path, std::size_t offset, std::size_t length,
              const std::string& value = "\x01") {
  const TStructureNode* n = At(s.Roots, path);
  std::string where;
  for (const std::string& p : path) where += "/" + p;
  ASSERT_NE(n, nullptr) << where << " missing";
  EXPECT_EQ(n->Offset, offset) << where;
  EXPECT_EQ(n->Length, length) << where;
  if (value != "\x01") {
    EXPECT_EQ(n->Value, value) << where;
  }
}

void ForEach(const std::vector<TStructureNode>& nodes, const std::function<void(const TStructureNode&)>& f) {
  for (const TStructureNode& n : nodes) {
    f(n);
    ForEach(n.Children, f);
  }
}

void ExpectInside(const TFileStructure& s, std::size_t size, const std::string& what) {
  ForEach(s.Roots, [&](const TStructureNode& n) {
    EXPECT_LE(n.Offset, size) << what << ": " << n.Name;
    EXPECT_LE(n.Length, size - std::min(n.Offset, size)) << what << ": " << n.Name;
  });
}

bool BitmapDecodes(ByteSpan file) {
  try {
    TBitmap b;
    b.LoadFromStream(file);
    return true;
  } catch (const EInvalidGraphic&) {
    return false;
  }
}

// ---- BMP

TBytes InfoHeader(std::int32_t width, std::int32_t height, unsigned bits, std::uint32_t compression,
                  std::uint32_t colours) {
  return TByteBuilder().U32(40).U32(std::uint32_t(width)).U32(std::uint32_t(height)).U16(1).U16(bits)
             .U32(compression).U32(0).U32(2835).U32(2835).U32(colours).U32(0);
}

// 3 x 2 at 16 bits with 5-6-5 masks after the 40-byte header, rows top-down;
// rows of 8 bytes, the last one without its 2 bytes of padding.
TBytes BitfieldBmp() {
  return TByteBuilder().Bytes({'B', 'M'}).U32(80).U32(0).U32(66).Bytes(InfoHeader(3, -2, 16, 3, 0)).U32(0xF800).U32(0x07E0)
             .U32(0x001F).Fill(8, 0x11).Fill(6, 0x22);
}

// 2 x 2 at 8 bits, three colours, four bytes the reader steps over before the
// pixels at 70.
TBytes TableBmp() {
  return TByteBuilder().Bytes({'B', 'M'}).U32(78).U32(0).U32(70).Bytes(InfoHeader(2, 2, 8, 0, 3))
             .Bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}).Fill(4, 0xEE).Fill(8, 1);
}

TEST(BmpReaderTree, BitfieldsAndRowsWhereTheReaderFindsThem) {
  const TBytes file = BitfieldBmp();
  ASSERT_TRUE(BitmapDecodes(file));
  const TFileStructure s = ReadBmpStructure(file);
  EXPECT_EQ(s.Format, "BMP");
  EXPECT_EQ(s.Error, "");
  ExpectAt(s, {"File header"}, 0, 14);
  ExpectAt(s, {"File header", "bfOffBits"}, 10, 4, "66");
  ExpectAt(s, {"Info header"}, 14, 40);
  ExpectAt(s, {"Info header", "biHeight"}, 22, 4, "-2 (top-down)");
  ExpectAt(s, {"Info header", "biCompression"}, 30, 4, "BI_BITFIELDS");
  ExpectAt(s, {"Colour masks"}, 54, 12);
  ExpectAt(s, {"Colour masks", "Red mask"}, 54, 4, "0x0000F800");
  ExpectAt(s, {"Colour masks", "Blue mask"}, 62, 4, "0x0000001F");
  // The last row may lack its padding: the reader takes it, so does the tree.
  ExpectAt(s, {"Pixels"}, 66, 14, "3 x 2, 16 bits per pixel");
  ExpectAt(s, {"Pixels", "Row 0"}, 66, 8);
  ExpectAt(s, {"Pixels", "Row 1"}, 74, 6);
  EXPECT_EQ(s.Roots.size(), 4u);
}

TEST(BmpReaderTree, ColourTableAndTheBytesBeforeThePixels) {
  const TBytes file = TableBmp();
  ASSERT_TRUE(BitmapDecodes(file));
  const TFileStructure s = ReadBmpStructure(file);
  EXPECT_EQ(s.Error, "");
  ExpectAt(s, {"Colour table"}, 54, 12, "3 entries");
  ExpectAt(s, {"Colour table", "Colour 0"}, 54, 4, "R 255, G 0, B 0");
  ExpectAt(s, {"Colour table", "Colour 2"}, 62, 4, "R 0, G 0, B 255");
  ExpectAt(s, {"Bytes before the pixels"}, 66, 4);
  ExpectAt(s, {"Pixels"}, 70, 8, "2 x 2, 8 bits per pixel");
  ExpectAt(s, {"Pixels", "Row 1"}, 74, 4);
  std::size_t at = 0;
  for (const TStructureNode& n : s.Roots) {
    EXPECT_EQ(n.Offset, at) << n.Name;
    at = n.Offset + n.Length;
  }
  EXPECT_EQ(at, file.size());
}

struct BmpCase {
  const char* what;
  TBytes file;
  const char* errorPart;  // "" when the reader takes the file
};

// Each file is decided by the decoder; the tree says the same, and where it stops.
TEST(BmpReaderTree, StopsWhereTheDecoderRefuses) {
  TBytes rows = BitfieldBmp();
  rows.resize(rows.size() - 1);  // the last row loses a pixel byte, not padding
  TBytes planes = TableBmp();
  Write16At(planes, 26, 2);
  TBytes depth = TableBmp();
  Write16At(depth, 28, 7);
  TBytes manyColours = TableBmp();
  Write32At(manyColours, 46, 300);
  TBytes rleTopDown = TableBmp();
  Write32At(rleTopDown, 30, 1);
  Write32At(rleTopDown, 22, std::uint32_t(-2));
  TBytes offsetPast = TableBmp();
  Write32At(offsetPast, 10, 500);
  TBytes jpeg = TableBmp();
  Write32At(jpeg, 30, 4);
  TBytes masksCut = BitfieldBmp();
  masksCut.resize(60);
  TBytes os2Huffman = TByteBuilder().Bytes({'B', 'M'}).U32(0).U32(0).U32(30).U32(16).U32(1).U32(1).U16(1).U16(1)
                          .Fill(16, 0);
  Write32At(os2Huffman, 14, 20);
  Write32At(os2Huffman, 30, 3);
  TBytes os2Short = TByteBuilder().Bytes({'B', 'M'}).U32(0).U32(0).U32(38).U32(16).U32(2).U32(1).U16(1).U16(8)
                        .Bytes({1, 2, 3, 0, 4, 5, 6, 0}).Fill(4, 0);
  const BmpCase cases[] = {
      {"bitfields", BitfieldBmp(), ""},
      {"colour table", TableBmp(), ""},
      {"OS/2 header of 16 bytes", os2Short, ""},
      {"last row short of a pixel", rows, "The pixels need 14 bytes, the file holds 13"},
      {"two planes", planes, "2 planes"},
      {"7 bits", depth, "7 bits per pixel"},
      {"300 colours", manyColours, "300 entries"},
      {"RLE top-down", rleTopDown, "top-down"},
      {"pixels past the end", offsetPast, "offset 500 lies past the end"},
      {"JPEG inside", jpeg, "BI_JPEG is not read"},
      {"masks cut", masksCut, "The colour masks at offset 00000036 runs past the end"},
      {"OS/2 Huffman", os2Huffman, "of an OS/2 header is not read"},
      {"header cut", TBytes{'B', 'M', 1, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, "information header at offset 0000000E"},
      {"unknown header size", TByteBuilder().Bytes({'B', 'M'}).Fill(12, 0).U32(70).Fill(70, 0), "size 70 is not a known kind"},
  };
  for (const BmpCase& c : cases) {
    const bool decodes = BitmapDecodes(c.file);
    const TFileStructure s = ReadBmpStructure(c.file);
    EXPECT_EQ(decodes, s.Error.empty()) << c.what << ": " << s.Error;
    if (*c.errorPart) {
      EXPECT_NE(s.Error.find(c.errorPart), std::string::npos) << c.what << ": " << s.Error;
    }
    EXPECT_FALSE(s.Roots.empty()) << c.what;
    ExpectInside(s, c.file.size(), c.what);
  }
}

// Every cut of every third-party bitmap: the decoder and the tree agree on
// whether the file can be read.
TEST(BmpReaderTree, AgreesWithTheDecoderOnEveryCutOfTheFixtures) {
  const std::string folder = test::FixturePath("bmp");
  if (folder.empty()) GTEST_SKIP() << "shared fixtures bmp/ not found (../shared/fixtures is absent)";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const TBytes whole = test::ReadFileBytes(entry.path().string());
    ++files;
    for (int k = 1; k <= 16; ++k) {
      const TBytes part(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * std::size_t(k) / 16));
      const TFileStructure s = ReadBmpStructure(part);
      const std::string what = entry.path().filename().string() + " cut to " + std::to_string(part.size());
      EXPECT_EQ(BitmapDecodes(part), s.Error.empty()) << what << ": " << s.Error;
      ExpectInside(s, part.size(), what);
    }
  }
  EXPECT_GT(files, 10);
}

// ---- ICO

// A 2 x 2 one-bit image (header 40, table 8, XOR 8, mask 8) and a 1 x 1
// 32-bit one (header 40, XOR 4, mask 4).
TBytes MonoImage() {
  return TByteBuilder().Bytes(InfoHeader(2, 4, 1, 0, 2)).Bytes({0, 0, 0, 0, 255, 255, 255, 0}).Fill(8, 0x40).Fill(8, 0);
}
TBytes ArgbImage() { return TByteBuilder().Bytes(InfoHeader(1, 2, 32, 0, 0)).Bytes({1, 2, 3, 255}).Fill(4, 0); }

TBytes Ico(const std::vector<TBytes>& images) {
  TBytes out = TByteBuilder().U16(0).U16(1).U16(unsigned(images.size()));
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  for (const TBytes& image : images) {
    out = TByteBuilder().Bytes(out).Bytes({16, 16, 0, 0}).U16(1).U16(32).U32(std::uint32_t(image.size())).U32(offset);
    offset += std::uint32_t(image.size());
  }
  for (const TBytes& image : images) out = TByteBuilder().Bytes(out).Bytes(image);
  return out;
}

TEST(IcoReaderTree, DirectoryAndBothImagesAtTheirOffsets) {
  const TBytes file = Ico({MonoImage(), ArgbImage()});
  ASSERT_EQ(file.size(), 150u);
  const TFileStructure s = ReadIcoStructure(file);
  EXPECT_EQ(s.Format, "ICO");
  EXPECT_EQ(s.Error, "");
  ExpectAt(s, {"Icon directory"}, 0, 38);
  ExpectAt(s, {"Icon directory", "Count"}, 4, 2, "2");
  ExpectAt(s, {"Icon directory", "Directory entry 1"}, 22, 16);
  ExpectAt(s, {"Icon directory", "Directory entry 1", "Image offset"}, 34, 4, "102");
  ExpectAt(s, {"Image 0"}, 38, 64);
  ExpectAt(s, {"Image 0", "Info header"}, 38, 40);
  ExpectAt(s, {"Image 0", "Info header", "biHeight"}, 46, 4, "4");
  ExpectAt(s, {"Image 0", "Colour table"}, 78, 8, "2 entries");
  ExpectAt(s, {"Image 0", "XOR image"}, 86, 8, "2 x 2");
  ExpectAt(s, {"Image 0", "AND mask"}, 94, 8, "");
  ExpectAt(s, {"Image 1"}, 102, 48);
  ExpectAt(s, {"Image 1", "XOR image"}, 142, 4, "1 x 1");
  ExpectAt(s, {"Image 1", "AND mask"}, 146, 4);

  // The icon reader finds the same images, and decodes each.
  const TIconFile icons{TBytes(file)};
  ASSERT_EQ(icons.GroupCount(), 1);
  const TIconGroupInfo group = icons.Group(0);
  ASSERT_EQ(group.Entries.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const TStructureNode* image = At(s.Roots, {"Image " + std::to_string(i)});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(group.Entries[i].Offset, image->Offset);
    EXPECT_EQ(group.Entries[i].Size, image->Length);
    EXPECT_NO_THROW(DecodeIconBitmap(icons.EntryData(group.Entries[i])));
  }
}

struct IcoCase {
  const char* what;
  TBytes file;
  const char* errorPart;
};

// A file whose image the decoder refuses stops the tree in that image, with
// the reason; entries the reader leaves out are said to be, and the error
// names the first.
TEST(IcoReaderTree, StopsWhereTheImageDecoderStops) {
  TBytes depth = Ico({MonoImage(), ArgbImage()});
  Write16At(depth, 102 + 14, 7);
  TBytes cut = Ico({MonoImage(), ArgbImage()});
  Write32At(cut, 22 + 8, 43);  // the second image's size leaves a byte of its pixels out
  TBytes outside = Ico({MonoImage(), ArgbImage()});
  Write32At(outside, 22 + 12, 4000);
  TBytes cursor = Ico({MonoImage()});
  Write16At(cursor, 2, 2);
  TBytes rle = Ico({MonoImage()});
  Write32At(rle, 22 + 16, 2);  // the only image follows a directory of one entry
  Write16At(rle, 22 + 14, 4);
  const IcoCase cases[] = {
      {"7-bit image", depth, "7 bits per pixel"},
      {"XOR image cut", cut, "The XOR image at offset 0000008E runs past the end of the image"},
      {"image outside", outside, "Image 1 lies outside the file"},
      {"cursor", cursor, "Cursors are not read"},
      {"run-length icon", rle, "Run-length encoded icon images are not read"},
  };
  for (const IcoCase& c : cases) {
    const TFileStructure s = ReadIcoStructure(c.file);
    EXPECT_NE(s.Error.find(c.errorPart), std::string::npos) << c.what << ": " << s.Error;
    EXPECT_FALSE(s.Roots.empty()) << c.what;
    ExpectInside(s, c.file.size(), c.what);
    // The decoder's view: the file, or one of its images, is refused or left out.
    bool refused = false;
    try {
      const TIconFile icons{TBytes(c.file)};
      const TIconGroupInfo group = icons.Group(0);
      refused = group.Entries.size() < 2 && c.file[4] == 2;
      for (const TIconEntryInfo& e : group.Entries) {
        try {
          DecodeIconBitmap(icons.EntryData(e));
        } catch (const EInvalidGraphic&) {
          refused = true;
        }
      }
    } catch (const EInvalidGraphic&) {
      refused = true;
    }
    EXPECT_TRUE(refused) << c.what;
  }
  // The image left out is shown in its directory entry, and the one before it whole.
  const TFileStructure s = ReadIcoStructure(outside);
  EXPECT_EQ(At(s.Roots, {"Icon directory", "Directory entry 1"})->Value, "left out: image 1 lies outside the file");
  ExpectAt(s, {"Image 0", "AND mask"}, 94, 8);
  EXPECT_EQ(At(s.Roots, {"Image 1"}), nullptr);
}

// Every cut of every third-party icon: the tree has an error exactly when the
// reader leaves an entry out or the decoder refuses an image.
TEST(IcoReaderTree, AgreesWithTheDecoderOnEveryCutOfTheFixtures) {
  const std::string folder = test::FixturePath("ico");
  if (folder.empty()) GTEST_SKIP() << "shared fixtures ico/ not found (../shared/fixtures is absent)";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const TBytes whole = test::ReadFileBytes(entry.path().string());
    ++files;
    for (int k = 1; k <= 16; ++k) {
      const TBytes part(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * std::size_t(k) / 16));
      const std::string what = entry.path().filename().string() + " cut to " + std::to_string(part.size());
      bool readable = true;
      try {
        const TIconFile icons{TBytes(part)};
        readable = icons.GroupCount() == 1;
        if (readable) {
          const TIconGroupInfo group = icons.Group(0);
          readable = group.Entries.size() == std::size_t(part[4] | (part[5] << 8));
          for (const TIconEntryInfo& e : group.Entries) {
            if (e.Png) continue;
            try {
              DecodeIconBitmap(icons.EntryData(e));
            } catch (const EInvalidGraphic&) {
              readable = false;
            }
          }
        }
      } catch (const EInvalidGraphic&) {
        readable = false;
      }
      const TFileStructure s = ReadIcoStructure(part);
      EXPECT_EQ(readable, s.Error.empty()) << what << ": " << s.Error;
      ExpectInside(s, part.size(), what);
    }
  }
  EXPECT_GT(files, 10);
}

// ---- PE

// A PE32 image with one section holding the resource tree: one icon (1 x 1,
// 32 bits) and one group naming it. Offsets, from the section at 512:
//   root directory 512 (types 3 and 14), icon names 544, group names 568,
//   the icon's languages 592, the group's 616, data entries 640 and 656,
//   the image 672 (48 bytes), the group directory 720 (20 bytes).
TBytes HandPe() {
  TBytes f(752, 0);
  f[0] = 'M';
  f[1] = 'Z';
  Write32At(f, 0x3C, 0x40);
  f[0x40] = 'P';
  f[0x41] = 'E';
  Write16At(f, 0x44, 0x14C);
  Write16At(f, 0x46, 1);    // sections
  Write16At(f, 0x54, 120);  // optional header: 96 bytes and three data directories
  Write16At(f, 0x58, 0x10B);
  Write32At(f, 0x58 + 92, 3);
  Write32At(f, 0x58 + 96 + 16, 0x1000);  // resource table RVA ...
  Write32At(f, 0x58 + 96 + 20, 228);     // ... and size
  const std::size_t sec = 0x58 + 120;
  std::copy_n(".rsrc", 5, f.begin() + std::ptrdiff_t(sec));
  Write32At(f, sec + 8, 240);      // virtual size
  Write32At(f, sec + 12, 0x1000);  // RVA
  Write32At(f, sec + 16, 240);     // raw size
  Write32At(f, sec + 20, 512);     // raw pointer
  const std::size_t r = 512;
  auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
    Write16At(f, r + at + 14, 1);
    Write32At(f, r + at + 16, id);
    Write32At(f, r + at + 20, target);
  };
  Write16At(f, r + 14, 2);
  Write32At(f, r + 16, 3);
  Write32At(f, r + 20, 0x80000000u | 32);
  Write32At(f, r + 24, 14);
  Write32At(f, r + 28, 0x80000000u | 56);
  directory(32, 1, 0x80000000u | 80);   // icon 1
  directory(56, 1, 0x80000000u | 104);  // group 1
  directory(80, 1033, 128);
  directory(104, 1033, 144);
  Write32At(f, r + 128, 0x1000 + 160);
  Write32At(f, r + 132, 48);
  Write32At(f, r + 144, 0x1000 + 208);
  Write32At(f, r + 148, 20);
  const TBytes image = ArgbImage();
  std::copy(image.begin(), image.end(), f.begin() + std::ptrdiff_t(r + 160));
  const TBytes group = TByteBuilder().U16(0).U16(1).U16(1).Bytes({1, 1, 0, 0}).U16(1).U16(32).U32(48).U16(1);
  std::copy(group.begin(), group.end(), f.begin() + std::ptrdiff_t(r + 208));
  return f;
}

TEST(PeReaderTree, ResourceTreeDownToTheIconAndItsGroup) {
  const TBytes file = HandPe();
  const TFileStructure s = ReadExecutableStructure(file);
  EXPECT_EQ(s.Format, "PE");
  EXPECT_EQ(s.Error, "");
  ExpectAt(s, {"DOS header"}, 0, 64);
  ExpectAt(s, {"PE signature"}, 64, 4);
  ExpectAt(s, {"COFF header", "Number of sections"}, 70, 2, "1");
  ExpectAt(s, {"Optional header"}, 88, 120);
  ExpectAt(s, {"Optional header", "Magic"}, 88, 2, "PE32");
  ExpectAt(s, {"Optional header", "Resource table"}, 200, 8, "RVA 0x00001000, 228 bytes");
  ExpectAt(s, {"Section table", "Section 0"}, 208, 40, ".rsrc: RVA 0x00001000, 240 bytes at file offset 512");
  ExpectAt(s, {"Section data 0"}, 512, 240);
  ExpectAt(s, {"Resource directory"}, 512, 32);
  ExpectAt(s, {"Resource directory", "Icon"}, 544, 24);
  ExpectAt(s, {"Resource directory", "Icon", "Resource 1"}, 592, 24);
  ExpectAt(s, {"Resource directory", "Icon", "Resource 1", "Language 1033"}, 640, 16, "data entry");
  ExpectAt(s, {"Resource directory", "Icon", "Resource 1", "Language 1033", "Data RVA"}, 640, 4, "0x000010A0");
  const std::initializer_list<std::string> image = {"Resource directory", "Icon", "Resource 1", "Language 1033",
                                                    "Icon image"};
  ExpectAt(s, image, 672, 48);
  ExpectAt(s, {"Resource directory", "Icon", "Resource 1", "Language 1033", "Icon image", "Info header"}, 672, 40);
  ExpectAt(s, {"Resource directory", "Icon", "Resource 1", "Language 1033", "Icon image", "XOR image"}, 712, 4);
  ExpectAt(s, {"Resource directory", "Icon", "Resource 1", "Language 1033", "Icon image", "AND mask"}, 716, 4);
  ExpectAt(s, {"Resource directory", "Group icon"}, 568, 24);
  ExpectAt(s, {"Resource directory", "Group icon", "Resource 1", "Language 1033"}, 656, 16);
  ExpectAt(s, {"Resource directory", "Group icon", "Resource 1", "Language 1033", "Icon group"}, 720, 20);
  ExpectAt(s, {"Icon group 0"}, 720, 20);
  ExpectAt(s, {"Icon group 0", "Group header"}, 720, 6, "1 images");
  ExpectAt(s, {"Icon group 0", "Group entry 0"}, 726, 14, "1 x 1, 32 bits, icon 1");

  // The icon reader's group holds that image.
  const TIconFile icons{TBytes(file)};
  ASSERT_EQ(icons.GroupCount(), 1);
  const TIconGroupInfo group = icons.Group(0);
  ASSERT_EQ(group.Entries.size(), 1u);
  EXPECT_EQ(group.Entries[0].Offset, 672u);
  EXPECT_EQ(group.Entries[0].Size, 48u);
}

TEST(PeReaderTree, WhatTheReaderLeavesOutOrStopsAt) {
  // The group names icon 2, which the file does not hold: the reader's group
  // is empty, and the tree says why.
  TBytes missing = HandPe();
  Write16At(missing, 720 + 6 + 12, 2);
  const TFileStructure s = ReadExecutableStructure(missing);
  EXPECT_NE(s.Error.find("names icon 2, which the file does not hold"), std::string::npos) << s.Error;
  EXPECT_NE(At(s.Roots, {"Icon group 0", "Group entry 0"})->Value.find("left out"), std::string::npos);
  EXPECT_TRUE(TIconFile{TBytes(missing)}.Group(0).Entries.empty());

  // The icon's data entry points past the section: the icon is left out.
  TBytes dataOutside = HandPe();
  Write32At(dataOutside, 512 + 128, 0x9000);
  const TFileStructure d = ReadExecutableStructure(dataOutside);
  EXPECT_NE(d.Error.find("Resource data at RVA 0x00009000 lies outside the file"), std::string::npos) << d.Error;
  EXPECT_EQ(At(d.Roots, {"Resource directory", "Icon", "Resource 1", "Language 1033", "Icon image"}), nullptr);

  // A resource table the sections do not map: the reader has no icons at all.
  TBytes unmapped = HandPe();
  Write32At(unmapped, 0x58 + 96 + 16, 0x5000);
  const TFileStructure u = ReadExecutableStructure(unmapped);
  EXPECT_EQ(u.Error, "The resource table lies outside the file");
  EXPECT_NE(At(u.Roots, {"Section table"}), nullptr);
  EXPECT_EQ(TIconFile{TBytes(unmapped)}.GroupCount(), 0);

  // Cut inside the optional header.
  TBytes cut = HandPe();
  cut.resize(150);
  const TFileStructure c = ReadExecutableStructure(cut);
  EXPECT_EQ(c.Error, "The optional header at offset 00000058 runs past the end of the file");
  ExpectAt(c, {"COFF header"}, 68, 20);
  ExpectInside(c, cut.size(), "cut");

  // A bad image stops the tree inside it, as the decoder stops.
  TBytes badImage = HandPe();
  Write16At(badImage, 672 + 14, 3);
  const TFileStructure b = ReadExecutableStructure(badImage);
  EXPECT_NE(b.Error.find("3 bits per pixel"), std::string::npos) << b.Error;
  const TIconFile icons{TBytes(badImage)};
  EXPECT_THROW(DecodeIconBitmap(icons.EntryData(icons.Group(0).Entries.at(0))), EInvalidGraphic);
}

// Thousands of group names sharing one language directory of thousands of
// entries, none of them data: the directory is read once, in the tree as in
// the reader, and every group is left out.
TEST(PeReaderTree, NamesSharingOneLanguageDirectoryAreReadOnce) {
  const std::uint32_t names = 3000, languages = 4000;
  const std::uint32_t namesAt = 32, languagesAt = namesAt + 16 + 8 * names;
  const std::uint32_t size = languagesAt + 16 + 8 * languages;
  TBytes f = HandPe();
  f.resize(512 + size);
  std::fill(f.begin() + 512, f.end(), 0);
  Write32At(f, 0x58 + 96 + 20, size);
  Write32At(f, 0x58 + 120 + 8, size);
  Write32At(f, 0x58 + 120 + 16, size);
  Write16At(f, 512 + 14, 1);
  Write32At(f, 512 + 16, 14);
  Write32At(f, 512 + 20, 0x80000000u | namesAt);
  Write16At(f, 512 + namesAt + 14, names);
  for (std::uint32_t i = 0; i < names; ++i) {
    Write32At(f, 512 + namesAt + 16 + 8 * i, i + 1);
    Write32At(f, 512 + namesAt + 20 + 8 * i, 0x80000000u | languagesAt);
  }
  Write16At(f, 512 + languagesAt + 14, languages);
  for (std::uint32_t i = 0; i < languages; ++i) {
    Write32At(f, 512 + languagesAt + 16 + 8 * i, i);
    Write32At(f, 512 + languagesAt + 20 + 8 * i, 0x80000000u | languagesAt);
  }
  const TFileStructure s = ReadExecutableStructure(f);
  EXPECT_EQ(s.Error, "No language of Resource 1 has a data entry");
  std::size_t nodes = 0, languageNodes = 0;
  ForEach(s.Roots, [&](const TStructureNode& n) {
    ++nodes;
    if (n.Name.rfind("Language ", 0) == 0) ++languageNodes;
  });
  EXPECT_EQ(languageNodes, languages);
  EXPECT_LT(nodes, std::size_t(names + languages + 64));
  ExpectAt(s, {"Resource directory", "Group icon", "Resource 1"}, 512 + languagesAt, 16 + 8 * languages);
  EXPECT_EQ(At(s.Roots, {"Resource directory", "Group icon", "Resource 2"})->Value,
            "left out: no language of Resource 2 has a data entry");
  EXPECT_EQ(TIconFile{TBytes(f)}.GroupCount(), 0);
}

// ---- NE

// A segmented executable whose icon group comes before the icon it names:
// resource table at 128 (group record 138, icon record 158, end 170), the
// image at 256 (176 bytes), the group's directory at 432 (32 bytes).
TEST(NeReaderTree, GroupBeforeItsIconIsReadWithIt) {
  TBytes f(480, 0);
  f[0] = 'M';
  f[1] = 'Z';
  Write32At(f, 0x3C, 64);
  f[64] = 'N';
  f[65] = 'E';
  Write16At(f, 64 + 0x24, 64);   // resource table at 128
  Write16At(f, 64 + 0x26, 108);  // resident names at 172
  Write16At(f, 128, 4);          // alignment shift
  Write16At(f, 130, 0x800E);
  Write16At(f, 132, 1);
  Write16At(f, 138, 432 >> 4);
  Write16At(f, 140, 32 >> 4);
  Write16At(f, 144, 0x8001);
  Write16At(f, 150, 0x8003);
  Write16At(f, 152, 1);
  Write16At(f, 158, 256 >> 4);
  Write16At(f, 160, 176 >> 4);
  Write16At(f, 164, 0x8001);
  const TBytes dib = TByteBuilder().Bytes(InfoHeader(16, 32, 1, 0, 0)).Bytes({0, 0, 0, 0, 255, 255, 255, 0}).Fill(128, 0);
  std::copy(dib.begin(), dib.end(), f.begin() + 256);
  const TBytes group = TByteBuilder().U16(0).U16(1).U16(1).Bytes({16, 16, 0, 0}).U16(1).U16(1).U32(176).U16(1);
  std::copy(group.begin(), group.end(), f.begin() + 432);

  const TFileStructure s = ReadExecutableStructure(f);
  EXPECT_EQ(s.Format, "NE");
  EXPECT_EQ(s.Error, "");
  ExpectAt(s, {"Resource table"}, 128, 44);
  ExpectAt(s, {"Resource table", "Group icon"}, 130, 20, "1 resources");
  ExpectAt(s, {"Resource table", "Group icon", "Resource 1"}, 138, 12, "32 bytes at 432");
  ExpectAt(s, {"Resource table", "Group icon", "Resource 1", "Icon group"}, 432, 32);
  ExpectAt(s, {"Resource table", "Icon", "Resource 1", "Icon image"}, 256, 176);
  ExpectAt(s, {"Resource table", "Icon", "Resource 1", "Icon image", "XOR image"}, 304, 64, "16 x 16");
  ExpectAt(s, {"Resource table", "End of types"}, 170, 2);
  ExpectAt(s, {"Icon group 0", "Group entry 0"}, 438, 14, "16 x 16, 1 bits, icon 1");

  const TIconFile icons{TBytes(f)};
  ASSERT_EQ(icons.GroupCount(), 1);
  ASSERT_EQ(icons.Group(0).Entries.size(), 1u);
  EXPECT_EQ(icons.Group(0).Entries[0].Offset, 256u);

  // An alignment shift the reader refuses: the table stops at it.
  Write16At(f, 128, 25);
  const TFileStructure shifted = ReadExecutableStructure(f);
  EXPECT_EQ(shifted.Error, "The resource alignment shift 25 is impossible");
  ExpectAt(shifted, {"Resource table", "Alignment shift"}, 128, 2, "25");
  EXPECT_EQ(TIconFile{TBytes(f)}.GroupCount(), 0);
}

// Names whose language directories overlap: each starts one entry after the
// last, so every directory is new to the reader but its entries are not.
// Reading them must stay in proportion to the file, for the decoder and for
// the tree alike.
TEST(PeReaderTree, OverlappingLanguageDirectoriesStayInProportion) {
  const std::uint32_t names = 6000, languages = 6000;
  const std::uint32_t namesAt = 32, languagesAt = namesAt + 16 + 8 * names;
  const std::uint32_t size = languagesAt + 16 + 8 * (languages + names);
  TBytes f = HandPe();
  f.resize(512 + size);
  std::fill(f.begin() + 512, f.end(), 0);
  Write32At(f, 0x58 + 96 + 20, size);
  Write32At(f, 0x58 + 120 + 8, size);
  Write32At(f, 0x58 + 120 + 16, size);
  Write16At(f, 512 + 14, 1);
  Write32At(f, 512 + 16, 3);  // icons
  Write32At(f, 512 + 20, 0x80000000u | namesAt);
  Write16At(f, 512 + namesAt + 14, names);
  for (std::uint32_t i = 0; i < names; ++i) {
    Write32At(f, 512 + namesAt + 16 + 8 * i, i + 1);
    Write32At(f, 512 + namesAt + 20 + 8 * i, 0x80000000u | (languagesAt + 8 * i));
  }
  // Every entry's target is a subdirectory whose low half, read as the next
  // directory's header, counts `languages` entries by number.
  Write16At(f, 512 + languagesAt + 14, languages);
  for (std::uint32_t i = 0; i < languages + names; ++i) {
    Write32At(f, 512 + languagesAt + 16 + 8 * i, i);
    Write32At(f, 512 + languagesAt + 20 + 8 * i, 0x80000000u | (languages << 16));
  }
  const TIconFile icons{TBytes(f)};
  EXPECT_EQ(icons.GroupCount(), 0);
  const TFileStructure s = ReadExecutableStructure(f);
  EXPECT_EQ(s.Error, "No language of Resource 1 has a data entry");  // the first damage
  std::size_t nodes = 0;
  bool toldWhereItStopped = false;
  ForEach(s.Roots, [&](const TStructureNode& n) {
    ++nodes;
    toldWhereItStopped |= n.Value.find("resource directories overlap over and over") != std::string::npos;
  });
  EXPECT_TRUE(toldWhereItStopped);
  // The section holds names + 2 * languages + ... entries' room; the tree
  // shows at most that many entries and a few nodes for each name.
  EXPECT_LT(nodes, std::size_t(8 * (names + languages)));
  ExpectInside(s, f.size(), "overlapping directories");
}

}  // namespace
}  // namespace lumeno
