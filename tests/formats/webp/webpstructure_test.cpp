// The RIFF chunk walker for WebP: every chunk of files made by cwebp and
// img2webp lies where the library's own webpinfo says, the fields of a file
// built byte by byte are where they were put, and damage is named.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "../../viewers/structure_support.h"
#include "reference_tools.h"
#include "formats/webp/webpstructure.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::ShellQuote;

TBytes pamOf(int width, int height, unsigned seed) {
  std::ostringstream h;
  h << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const std::string header = h.str();
  TBytes out(header.begin(), header.end());
  for (int i = 0; i < width * height; ++i)
    out.insert(out.end(), {std::uint8_t(i * 3 + seed), std::uint8_t(i * 5), std::uint8_t(seed * 40), std::uint8_t(100 + i % 100)});
  return out;
}

// "name offset length" of every chunk webpinfo lists.
std::set<std::string> webpinfoChunks(const std::string& file) {
  std::set<std::string> chunks;
  const auto out = test::RunCommand("webpinfo " + ShellQuote(file));
  if (!out) return chunks;
  const std::string text(out->begin(), out->end());
  static const std::regex line(R"(Chunk (\S+) *at offset +(\d+), length +(\d+))");
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
    chunks.insert((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  return chunks;
}

std::set<std::string> ourChunks(const TFileStructure& s) {
  std::set<std::string> chunks;
  test::ForEachNode(s.Roots, [&](const TStructureNode& n, int) {
    if (!n.Children.empty() && n.Children.front().Name == "FourCC")
      chunks.insert(n.Name + " " + std::to_string(n.Offset) + " " + std::to_string(n.Length));
  });
  return chunks;
}

TEST(WebPStructure, EveryChunkLiesWhereWebpinfoSays) {
  if (!test::HaveTool("cwebp") || !test::HaveTool("img2webp") || !test::HaveTool("webpinfo"))
    GTEST_SKIP() << "cwebp, img2webp or webpinfo not found (Debian webp)";
  test::TempDir dir;
  test::WriteFileBytes(dir.file("a.pam"), pamOf(13, 7, 1));
  test::WriteFileBytes(dir.file("b.pam"), pamOf(13, 7, 2));
  const std::string a = ShellQuote(dir.file("a.pam")), b = ShellQuote(dir.file("b.pam"));
  const struct {
    const char* name;
    std::string command;
    std::vector<std::string> kinds;  // chunk names that must be there
  } rows[] = {
      {"lossless", "cwebp -quiet -lossless " + a, {"VP8L"}},
      {"lossy with alpha", "cwebp -quiet -q 50 " + a, {"VP8X", "ALPH", "VP8"}},
      {"animation", "img2webp -lossless " + a + " -lossy " + b, {"VP8X", "ANIM", "ANMF", "VP8L", "ALPH", "VP8"}},
  };
  for (const auto& row : rows) {
    const std::string out = dir.file("out.webp");
    ASSERT_TRUE(test::RunCommand(row.command + " -o " + ShellQuote(out))) << row.name;
    const TBytes file = test::ReadFileBytes(out);
    const TFileStructure s = ReadWebPStructure(file);
    EXPECT_EQ(s.Format, "WebP");
    EXPECT_EQ(s.Error, "") << row.name;
    const std::set<std::string> theirs = webpinfoChunks(out);
    ASSERT_FALSE(theirs.empty()) << row.name;
    EXPECT_EQ(ourChunks(s), theirs) << row.name;
    for (const std::string& kind : row.kinds) EXPECT_NE(test::FindNode(s.Roots, kind), nullptr) << row.name << ": " << kind;
  }
}

TBytes fourcc(const char* id, const TBytes& body) {
  test::TByteBuilder out;
  out.Text(std::string_view(id, 4)).U32(std::uint32_t(body.size())).Bytes(body);
  if (body.size() % 2) out.U8(0);
  return out;
}
TBytes riff(const TBytes& chunks) {
  return test::TByteBuilder().Text("RIFF").U32(std::uint32_t(chunks.size() + 4)).Text("WEBP").Bytes(chunks);
}

// VP8X (canvas 640 x 480, alpha and animation), ANIM, one ANMF holding a
// 5-byte VP8L, then an odd-sized EXIF with its padding byte.
TBytes builtFile() {
  const TBytes vp8x = fourcc("VP8X", {0x12, 0, 0, 0, 0x7F, 0x02, 0, 0xDF, 0x01, 0});
  const TBytes anim = fourcc("ANIM", {0xFF, 0xFF, 0xFF, 0xFF, 3, 0});
  const TBytes inner = fourcc("VP8L", {0x2F, 0x09, 0x40, 0x01, 0x10});  // 10 x 6 (width-1 = 9, height-1 = 5)
  TBytes frame = {5, 0, 0, 1, 0, 0, 9, 0, 0, 5, 0, 0, 0x78, 0, 0, 0x03};
  frame.insert(frame.end(), inner.begin(), inner.end());
  return riff(test::TByteBuilder().Bytes(vp8x).Bytes(anim).Bytes(fourcc("ANMF", frame)).Bytes(fourcc("EXIF", {'M', 'M', 0})));
}

TEST(WebPStructure, FieldsOfABuiltFile) {
  const TBytes file = builtFile();
  const TFileStructure s = ReadWebPStructure(file);
  EXPECT_EQ(s.Error, "");
  ASSERT_EQ(s.Roots.size(), 5u);
  EXPECT_EQ(s.Roots[0].Name, "RIFF header");
  EXPECT_EQ(s.Roots[1].Value, "640 x 480; alpha, animation");
  EXPECT_EQ(test::FindNode(s.Roots, "Loop count")->Value, "3");
  const TStructureNode& anmf = s.Roots[3];
  EXPECT_EQ(anmf.Name, "ANMF");
  EXPECT_EQ(anmf.Offset, 44u);
  EXPECT_EQ(anmf.Length, 8u + 16 + 14);
  EXPECT_EQ(anmf.Value, "10 x 6 at 10, 2, 120 ms");
  EXPECT_EQ(test::FindNode(anmf.Children, "Flags")->Value, "no blending, dispose to background");
  const TStructureNode* vp8l = test::FindNode(anmf.Children, "VP8L");
  ASSERT_NE(vp8l, nullptr);
  EXPECT_EQ(vp8l->Offset, 44u + 8 + 16);
  EXPECT_EQ(vp8l->Value, "10 x 6, lossless");
  const TStructureNode& exif = s.Roots[4];
  EXPECT_EQ(exif.Length, 8u + 3 + 1);
  EXPECT_EQ(exif.Children.back().Name, "Padding");
  std::size_t at = 0;
  for (const TStructureNode& n : s.Roots) {
    EXPECT_EQ(n.Offset, at) << n.Name;
    at += n.Length;
  }
  EXPECT_EQ(at, file.size());
}

TEST(WebPStructure, DamageStopsTheWalkWithWhatWasRead) {
  const TBytes good = builtFile();
  TBytes frameTooLong = good;
  frameTooLong[44 + 8 + 16 + 4] = 200;  // the VP8L inside ANMF claims 200 bytes
  TBytes trailing = good;
  trailing.insert(trailing.end(), {1, 2, 3});
  const struct {
    const char* name;
    TBytes file;
    const char* error;
    const char* last;  // the last root
  } rows[] = {
      {"cut inside ANMF", TBytes(good.begin(), good.begin() + 60),
       "The ANMF chunk at offset 0000002C runs past the end of the file", "ANMF"},
      {"cut after a chunk", TBytes(good.begin(), good.begin() + 44),
       "The file ends 50 bytes before the end its RIFF header gives", "ANIM"},
      {"a frame's chunk too long for the frame", frameTooLong,
       "The VP8L chunk at offset 00000044 runs past the end of its frame", "ANMF"},
      {"bytes after the RIFF chunk", trailing, "", "Data after the RIFF chunk"},
  };
  for (const auto& row : rows) {
    const TFileStructure s = ReadWebPStructure(row.file);
    EXPECT_EQ(s.Error, row.error) << row.name;
    ASSERT_FALSE(s.Roots.empty());
    EXPECT_EQ(s.Roots.back().Name, row.last) << row.name;
    test::ForEachNode(s.Roots, [&](const TStructureNode& n, int) {
      EXPECT_LE(n.Offset + n.Length, row.file.size()) << row.name << ": " << n.Name;
    });
  }
}

}  // namespace
}  // namespace lumeno
