// Metafile structure trees come from the reader's own walk over the records:
// hand-built files give nodes at offsets counted by hand, damaged files stop
// the tree where the reader stops (and the reader refuses exactly the files
// the tree calls broken), and real files' records follow each other as a
// second, independent walk in the test reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/gui/metafile.h"
#include "platform/gui/metafilestructure.h"
#include "metafile_builder.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::Read16At;
using test::Read32At;
using test::TByteBuilder;
using test::TEmfBuilder;
using test::TWmfBuilder;
using test::Write16At;
using test::Write32At;
TBytes cut(const TBytes& b, std::size_t size) { return TBytes(b.begin(), b.begin() + std::ptrdiff_t(size)); }

const TStructureNode* find(const std::vector<TStructureNode>& nodes, const std::string& name) {
  for (const TStructureNode& n : nodes) {
    if (n.Name == name) return &n;
    if (const TStructureNode* inner = find(n.Children, name)) return inner;
  }
  return nullptr;
}

void expectNode(const std::vector<TStructureNode>& nodes, const std::string& name, std::size_t offset,
                std::size_t length, const std::string& value = "-") {
  const TStructureNode* n = find(nodes, name);
  ASSERT_NE(n, nullptr) << name << " missing";
  EXPECT_EQ(n->Offset, offset) << name;
  EXPECT_EQ(n->Length, length) << name;
  if (value != "-") {
    EXPECT_EQ(n->Value, value) << name;
  }
}

std::vector<std::string> rootNames(const TFileStructure& s) {
  std::vector<std::string> names;
  for (const TStructureNode& n : s.Roots) names.push_back(n.Name);
  return names;
}

bool readerRefuses(const TBytes& data) {
  TMetafile m;
  try {
    m.LoadFromStream(data);
  } catch (const EInvalidGraphic&) {
    return true;
  }
  return false;
}

// Offsets, counted by hand:
//   0 placeable header (22)   22 META_HEADER (18)
//  40 SETWINDOWORG (5 words)  50 SETWINDOWEXT (5 words)  60 RECTANGLE (7 words)
//  74 function 0x0999 (4 words)  82 META_EOF (3 words)  88 end
TBytes handWmf() {
  TWmfBuilder w;
  w.Record(0x020B, {0, 0}).Record(0x020C, {50, 100}).Record(0x041B, {40, 80, 10, 20}).Record(0x0999, {0xABCD});
  w.Record(0, {});  // META_EOF
  return TByteBuilder()
      .U32(0x9AC6CDD7).U16(0)
      .U16(0).U16(0).U16(100).U16(50)  // bounds
      .U16(1440).U32(0).U16(0x1234)
      .U16(1).U16(9).U16(0x0300).U32(33).U16(2).U32(7).U16(0)
      .Bytes(w.Records());
}

// 0 EMR_HEADER (96: 88 bytes of fields, the description "Hi" and its
// terminator at 88, 2 bytes of padding)  96 SETMAPMODE (12)
// 108 RECTANGLE (24)  132 type 200 (8)  140 EMR_EOF (20)  160 end
TBytes handEmf() {
  TEmfBuilder e;
  e.Record(17, {1}).Record(43, {10, 10, 40, 30}).Record(200, {}).Record(14, {0, 16, 20});
  return TByteBuilder()
      .U32(1).U32(96)
      .U32(0).U32(0).U32(99).U32(49)      // bounds
      .U32(0).U32(0).U32(2540).U32(1270)  // frame
      .U32(0x464D4520).U32(0x10000).U32(160).U32(5)
      .U16(1).U16(0).U32(3).U32(88).U32(0)
      .U32(1024).U32(768).U32(320).U32(240)
      .U16('H').U16('i').U16(0).U16(0)
      .Bytes(e.Records());
}

TEST(MetafileStructure, WmfHeadersAndRecordsAtTheirOffsets) {
  TBytes file = handWmf();
  ASSERT_EQ(file.size(), 88u);
  ASSERT_FALSE(readerRefuses(file));
  file.insert(file.end(), {1, 2, 3, 4});
  const TFileStructure s = ReadWmfStructure(file);
  EXPECT_EQ(s.Format, "WMF");
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(rootNames(s), (std::vector<std::string>{"Placeable header", "Metafile header", "META_SETWINDOWORG",
                                                    "META_SETWINDOWEXT", "META_RECTANGLE", "Record 0x0999",
                                                    "META_EOF", "Data after META_EOF"}));
  expectNode(s.Roots, "Placeable header", 0, 22);
  expectNode(s.Roots, "Bounds", 6, 8, "0, 0, 100, 50");
  expectNode(s.Roots, "Units per inch", 14, 2, "1440");
  expectNode(s.Roots, "Checksum", 20, 2, "0x1234");
  expectNode(s.Roots, "Metafile header", 22, 18);
  expectNode(s.Roots, "Header size", 24, 2, "9 words");
  expectNode(s.Roots, "Version", 26, 2, "0x0300");
  expectNode(s.Roots, "Number of objects", 32, 2, "2");
  expectNode(s.Roots, "Largest record", 34, 4, "7 words");
  expectNode(s.Roots, "META_SETWINDOWEXT", 50, 10);
  expectNode(s.Roots, "META_RECTANGLE", 60, 14);
  expectNode(s.Roots, "Record 0x0999", 74, 8);
  expectNode(s.Roots, "META_EOF", 82, 6);
  expectNode(s.Roots, "Data after META_EOF", 88, 4);

  // Every record tells its size, function and parameters.
  const TStructureNode& rect = s.Roots[4];
  ASSERT_EQ(rect.Children.size(), 3u);
  expectNode(rect.Children, "Size", 60, 4, "7 words");
  expectNode(rect.Children, "Function", 64, 2, "0x041B");
  expectNode(rect.Children, "Parameters", 66, 8);
  const TStructureNode& eof = s.Roots[6];
  ASSERT_EQ(eof.Children.size(), 2u) << "META_EOF has no parameters";
  expectNode(eof.Children, "Function", 86, 2, "0x0000");
}

TEST(MetafileStructure, EmfHeaderAndRecordsAtTheirOffsets) {
  TBytes file = handEmf();
  ASSERT_EQ(file.size(), 160u);
  ASSERT_FALSE(readerRefuses(file));
  file.insert(file.end(), {14, 0, 0, 0, 8, 0, 0, 0, 9});  // after the end: not read as a record
  const TFileStructure s = ReadEmfStructure(file);
  EXPECT_EQ(s.Format, "EMF");
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(rootNames(s), (std::vector<std::string>{"EMR_HEADER", "EMR_SETMAPMODE", "EMR_RECTANGLE",
                                                    "Record type 200", "EMR_EOF", "Data after EMR_EOF"}));
  expectNode(s.Roots, "Data after EMR_EOF", 160, 9);
  const TStructureNode& header = s.Roots[0];
  EXPECT_EQ(header.Offset, 0u);
  EXPECT_EQ(header.Length, 96u);
  expectNode(header.Children, "Size", 4, 4, "96");
  expectNode(header.Children, "Frame", 24, 16, "0, 0, 2540, 1270");
  expectNode(header.Children, "Signature", 40, 4, " EMF");
  expectNode(header.Children, "Records", 52, 4, "5");
  expectNode(header.Children, "Handles", 56, 2, "1");
  expectNode(header.Children, "Device size", 72, 8, "1024 x 768 pixels");
  expectNode(header.Children, "Device size in millimetres", 80, 8, "320 x 240");
  expectNode(header.Children, "Description", 88, 6, "Hi|");
  expectNode(s.Roots, "EMR_SETMAPMODE", 96, 12);
  expectNode(s.Roots[1].Children, "Type", 96, 4, "17");
  expectNode(s.Roots[1].Children, "Size", 100, 4, "12");
  expectNode(s.Roots[1].Children, "Parameters", 104, 4);
  expectNode(s.Roots, "EMR_RECTANGLE", 108, 24);
  expectNode(s.Roots, "Record type 200", 132, 8);
  EXPECT_EQ(s.Roots[3].Children.size(), 2u) << "a record of 8 bytes has no parameters";
  expectNode(s.Roots, "EMR_EOF", 140, 20);
}

struct Damage {
  const char* what;
  TBytes file;
  bool refused;           // the reader will not open it
  const char* lastRoot;   // the tree's last top-level node
  std::size_t lastOffset;
  const char* error;      // part of the tree's error
};

void expectAgreement(const Damage& c, TFileStructure (*read)(ByteSpan)) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(readerRefuses(c.file), c.refused);
  const TFileStructure s = read(c.file);
  EXPECT_NE(s.Error.find(c.error), std::string::npos) << s.Error;
  ASSERT_FALSE(s.Roots.empty());
  EXPECT_EQ(s.Roots.back().Name, c.lastRoot);
  EXPECT_EQ(s.Roots.back().Offset, c.lastOffset);
  for (const TStructureNode& n : s.Roots) {
    EXPECT_LE(n.Offset + n.Length, c.file.size()) << n.Name;
  }
}

TEST(MetafileStructure, WmfTreeStopsWhereTheReaderStops) {
  const TBytes good = handWmf();
  const auto with16 = [&](std::size_t at, unsigned v) { TBytes b = good; Write16At(b, at, v); return b; };
  const auto with32 = [&](std::size_t at, std::uint32_t v) { TBytes b = good; Write32At(b, at, v); return b; };
  TBytes junk = cut(good, 82);
  junk.insert(junk.end(), {0, 0, 0});
  const Damage cases[] = {
      {"record of no size", with32(60, 0), true, "META_RECTANGLE", 60, "record at offset 0000003C has an impossible size of 0 words"},
      {"record of 2 words", with32(60, 2), true, "META_RECTANGLE", 60, "impossible size of 2 words"},
      {"record past the end", with32(60, 0x7FFFFFFF), true, "META_RECTANGLE", 60,
       "The META_RECTANGLE record at offset 0000003C runs past the end of the file"},
      {"cut inside a record", cut(good, 66), true, "META_RECTANGLE", 60, "runs past the end"},
      {"units per inch 0", with16(14, 0), true, "Placeable header", 0, "units per inch is 0"},
      {"header type 7", with16(22, 7), true, "Metafile header", 22, "type is 7"},
      {"header of 10 words", with16(24, 10), true, "Metafile header", 22, "size is 10 words, not 9"},
      {"header version 0x0200", with16(26, 0x0200), true, "Metafile header", 22, "version is 0x0200"},
      {"cut inside the header", cut(good, 30), true, "Metafile header", 22,
       "The metafile header at offset 00000016 runs past the end of the file"},
      {"cut inside the placeable header", cut(good, 10), true, "Placeable header", 0,
       "The placeable header at offset 00000000 runs past"},
      // The reader plays what there is; the tree says the end is missing.
      {"no META_EOF", cut(good, 82), false, "Record 0x0999", 74, "The file ends before META_EOF"},
      {"bytes too few for a record", junk, false, "Data after the last record", 82, "ends before META_EOF"},
      {"cut inside META_EOF", cut(good, 86), false, "Data after the last record", 82, "ends before META_EOF"},
  };
  for (const Damage& c : cases) expectAgreement(c, &ReadWmfStructure);

  // What was read before the stop is all there, in full.
  const TFileStructure s = ReadWmfStructure(with32(60, 0x7FFFFFFF));
  expectNode(s.Roots, "META_SETWINDOWEXT", 50, 10);
  expectNode(s.Roots, "META_RECTANGLE", 60, 28, "cut short");
  expectNode(s.Roots.back().Children, "Parameters", 66, 22);
}

TEST(MetafileStructure, EmfTreeStopsWhereTheReaderStops) {
  const TBytes good = handEmf();
  const auto with32 = [&](std::size_t at, std::uint32_t v) { TBytes b = good; Write32At(b, at, v); return b; };
  const Damage cases[] = {
      {"record of no size", with32(112, 0), true, "EMR_RECTANGLE", 108, "record at offset 0000006C has an impossible size of 0 bytes"},
      {"record size not a multiple of 4", with32(112, 13), true, "EMR_RECTANGLE", 108, "impossible size of 13 bytes"},
      {"record past the end", with32(112, 0x7FFFFFF0), true, "EMR_RECTANGLE", 108,
       "The EMR_RECTANGLE record at offset 0000006C runs past the end of the file"},
      {"cut inside EMR_EOF", cut(good, 150), true, "EMR_EOF", 140, "The EMR_EOF record at offset 0000008C runs past"},
      {"header of 80 bytes", with32(4, 80), true, "EMR_HEADER", 0, "EMR_HEADER record at offset 00000000 has an impossible size of 80"},
      {"header past the end", with32(4, 1000), true, "EMR_HEADER", 0, "The EMR_HEADER record at offset 00000000 runs past"},
      {"bad signature", with32(40, 0x12345678), true, "EMR_HEADER", 0, "signature is 0x12345678"},
      {"no EMR_EOF", cut(good, 140), false, "Record type 200", 132, "The file ends before EMR_EOF"},
  };
  for (const Damage& c : cases) expectAgreement(c, &ReadEmfStructure);
}

// A second walk over real files' records, done here: each record starts
// where the one before ends, and the tree has one node for each.
struct Walked {
  std::vector<std::size_t> records;  // offsets of the records stepped over
  bool broken = false;               // a size breaks the framing
};

Walked walkByHand(const TBytes& b, bool enhanced) {
  Walked w;
  std::size_t at = 0;
  if (enhanced) {
    at = Read32At(b, 4);
  } else {
    at = Read32At(b, 0) == 0x9AC6CDD7 ? 22 + 18 : 18;
  }
  const std::size_t head = enhanced ? 8 : 6;
  while (at + head <= b.size()) {
    const std::uint64_t size = enhanced ? Read32At(b, at + 4) : std::uint64_t(Read32At(b, at)) * 2;
    if (size < head || (enhanced && size % 4) || size > b.size() - at) {
      w.broken = true;
      w.records.push_back(at);
      return w;
    }
    w.records.push_back(at);
    const unsigned kind = enhanced ? Read32At(b, at) : unsigned(Read16At(b, at + 4));
    at += std::size_t(size);
    if (kind == (enhanced ? 14u : 0u)) break;
  }
  return w;
}

TEST(MetafileStructure, RealFilesRecordByRecordAndCutAnywhere) {
  int files = 0;
  for (const char* folder : {"wmf", "emf"}) {
    const std::string root = test::FixturePath(folder);
    if (root.empty()) GTEST_SKIP() << "shared fixtures " << folder << " not found (../shared/fixtures is absent)";
    const bool enhanced = std::string(folder) == "emf";
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      const TBytes whole = test::ReadFileBytes(entry.path().string());
      const bool good = !readerRefuses(whole);
      const std::size_t headers = enhanced ? Read32At(whole, 4) : Read32At(whole, 0) == 0x9AC6CDD7 ? 22 + 18 : 18;
      const std::vector<std::size_t> cuts = {whole.size(), whole.size() / 3, whole.size() / 2,
                                             whole.size() * 7 / 8, whole.size() - 1};
      for (std::size_t size : cuts) {
        const TBytes data = cut(whole, size);
        const std::string what = entry.path().filename().string() + " cut at " + std::to_string(size);
        const TFileStructure s = enhanced ? ReadEmfStructure(data) : ReadWmfStructure(data);
        const bool refused = readerRefuses(data);
        // The reader refuses exactly the files whose tree stops with an
        // error other than a missing end record.
        const bool missingEnd = s.Error.rfind("The file ends before", 0) == 0;
        EXPECT_EQ(refused, !s.Error.empty() && !missingEnd) << what << ": " << s.Error;
        if (!good || size < headers) continue;
        const Walked w = walkByHand(data, enhanced);
        std::vector<std::size_t> ours;
        for (const TStructureNode& n : s.Roots)
          if (n.Name.rfind(enhanced ? "EMR_" : "META_", 0) == 0 || n.Name.rfind("Record", 0) == 0) ours.push_back(n.Offset);
        if (enhanced) ours.erase(ours.begin());  // the header record
        EXPECT_EQ(ours, w.records) << what;
        EXPECT_EQ(w.broken, refused) << what;
      }
      ++files;
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace lumeno
