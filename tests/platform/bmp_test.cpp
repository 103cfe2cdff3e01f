// BMP file reading and writing: third-party files against ImageMagick, hand-made
// headers for each branch of the reader, hostile headers, and round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "test_support.h"

// The largest single allocation while a load runs, so the hostile-header
// tests can show that a tiny file never makes a large one.
namespace {
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
}  // namespace

void* operator new(std::size_t n) {
  if (gWatching.load(std::memory_order_relaxed) && n > gLargest.load(std::memory_order_relaxed))
    gLargest.store(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace lumeno {
namespace {

struct AllocationWatch {
  AllocationWatch() {
    gLargest = 0;
    gWatching = true;
  }
  ~AllocationWatch() { gWatching = false; }
  std::size_t Largest() const { return gLargest; }
};

// ---------------------------------------------------------------- helpers

using test::Read16At;
using test::Read32At;
using test::TByteBuilder;

// A BMP file made field by field, so each test states only what it changes.
struct BmpSpec {
  std::uint32_t infoSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> masks;       // written after a 40-byte header
  std::vector<TRGBQuad> palette;          // written as quads (triples for the core header)
  TBytes pixels;
  std::int64_t offBits = -1;              // -1: computed
};

TBytes MakeBmp(const BmpSpec& s) {
  TByteBuilder b{'B', 'M'};
  const std::size_t entry = s.infoSize == 12 ? 3 : 4;
  const std::size_t off = 14 + s.infoSize + 4 * s.masks.size() + entry * s.palette.size();
  b.U32(std::uint32_t(off + s.pixels.size())).U32(0);
  b.U32(s.offBits < 0 ? std::uint32_t(off) : std::uint32_t(s.offBits));
  b.U32(s.infoSize);
  if (s.infoSize == 12) {
    b.U16(std::uint32_t(s.width)).U16(std::uint32_t(s.height)).U16(s.planes).U16(s.bitCount);
  } else {
    b.U32(std::uint32_t(s.width)).U32(std::uint32_t(s.height)).U16(s.planes).U16(s.bitCount);
    b.U32(s.compression).U32(std::uint32_t(s.pixels.size())).U32(0).U32(0).U32(s.colorsUsed).U32(0);
    b.PadTo(14 + s.infoSize);
  }
  for (std::uint32_t m : s.masks) b.U32(m);
  for (const TRGBQuad& q : s.palette) {
    b.U8(q.Blue).U8(q.Green).U8(q.Red);
    if (entry == 4) b.U8(0);
  }
  return b.Bytes(s.pixels);
}

TBitmap Load(const TBytes& bytes) {
  TBitmap bmp;
  bmp.LoadFromStream(bytes);
  return bmp;
}

void ExpectRefused(const TBytes& bytes, const std::string& why) {
  TBitmap bmp(3, 3);
  try {
    AllocationWatch watch;
    bmp.LoadFromStream(bytes);
    ADD_FAILURE() << why << ": accepted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), SInvalidBitmap) << why;
  }
  EXPECT_LT(gLargest.load(), 64 * 1024u) << why << ": allocated far more than the file holds";
  // A refused load leaves the bitmap as it was.
  EXPECT_EQ(bmp.Width(), 3) << why;
}

const TPalette kGreys = {RGBQuad(0, 0, 0), RGBQuad(85, 85, 85), RGBQuad(170, 170, 170),
                         RGBQuad(255, 255, 255)};

// ---------------------------------------------------------------- third-party files

// ImageMagick's reading of a file as top-down RGB triples, or empty when it
// is not installed or cannot read the file.
TBytes ReferenceRgb(const std::string& path) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) return {};
  const std::string cmd = "convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  TBytes out;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

enum class Expect { Read, Refuse, Either };

struct FixtureCase {
  const char* file;
  Expect expect;
  int width, height;
  TPixelFormat format;
  // Compare every pixel with ImageMagick; off for damaged files, where two
  // sound readers may differ.
  bool compare;
};

using PF = TPixelFormat;
const FixtureCase kFixtures[] = {
    {"bmpsuite-pal1.bmp", Expect::Read, 127, 64, PF::pf1bit, true},
    {"bmpsuite-pal1bg.bmp", Expect::Read, 127, 64, PF::pf1bit, true},
    {"bmpsuite-pal4.bmp", Expect::Read, 127, 64, PF::pf4bit, true},
    {"bmpsuite-pal4rle.bmp", Expect::Read, 127, 64, PF::pf4bit, true},
    {"bmpsuite-pal4rletrns.bmp", Expect::Read, 127, 64, PF::pf4bit, true},
    {"bmpsuite-pal8.bmp", Expect::Read, 127, 64, PF::pf8bit, true},
    {"bmpsuite-pal8os2.bmp", Expect::Read, 127, 64, PF::pf8bit, true},
    {"bmpsuite-pal8rle.bmp", Expect::Read, 127, 64, PF::pf8bit, true},
    {"bmpsuite-pal8rletrns.bmp", Expect::Read, 127, 64, PF::pf8bit, true},
    {"bmpsuite-pal8topdown.bmp", Expect::Read, 127, 64, PF::pf8bit, true},
    {"bmpsuite-pal8v5.bmp", Expect::Read, 127, 64, PF::pf8bit, true},
    {"bmpsuite-rgb16.bmp", Expect::Read, 127, 64, PF::pf15bit, true},
    {"bmpsuite-rgb16-565.bmp", Expect::Read, 127, 64, PF::pf16bit, true},
    {"bmpsuite-rgb24.bmp", Expect::Read, 127, 64, PF::pf24bit, true},
    {"bmpsuite-rgb32.bmp", Expect::Read, 127, 64, PF::pf32bit, true},
    {"bmpsuite-rgb32bf.bmp", Expect::Read, 127, 64, PF::pf32bit, true},
    {"bmpsuite-rgba32.bmp", Expect::Read, 127, 64, PF::pf32bit, true},
    {"imagers-Info_1_Bit_Top_Down.bmp", Expect::Read, 6, 6, PF::pf1bit, true},
    {"imagers-Info_4_Bit_Top_Down.bmp", Expect::Read, 6, 6, PF::pf4bit, true},
    {"imagers-Info_R8_G8_B8_Top_Down.bmp", Expect::Read, 6, 6, PF::pf24bit, true},
    {"imagers-Info_A8_R8_G8_B8_Top_Down.bmp", Expect::Read, 6, 6, PF::pf32bit, true},
    {"bmpsuite-bad-rletopdown.bmp", Expect::Refuse, 0, 0, PF::pf8bit, false},
    {"bmpsuite-bad-shortfile.bmp", Expect::Refuse, 0, 0, PF::pf1bit, false},
    {"bmpsuite-bad-reallybig.bmp", Expect::Refuse, 0, 0, PF::pf24bit, false},
    {"bmpsuite-bad-badrle.bmp", Expect::Either, 127, 64, PF::pf8bit, false},
    {"imagers-rle_overflow.bmp", Expect::Either, 2, 2, PF::pf8bit, false},
};

class BmpFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(BmpFixture, ReadsLikeTheReferenceOrRefuses) {
  const FixtureCase& c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, std::string("bmp/") + c.file);
  const TBytes bytes = test::ReadFileBytes(path);
  TBitmap bmp;
  bool read = false;
  try {
    bmp.LoadFromStream(bytes);
    read = true;
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(c.expect, Expect::Read) << e.what();
    return;
  }
  EXPECT_NE(c.expect, Expect::Refuse) << "accepted a file that must be refused";
  ASSERT_TRUE(read);
  EXPECT_EQ(bmp.Width(), c.width);
  EXPECT_EQ(bmp.Height(), c.height);
  EXPECT_EQ(bmp.PixelFormat(), c.format);
  if (!c.compare) return;
  const TBytes ref = ReferenceRgb(path);
  if (ref.empty()) GTEST_SKIP() << "ImageMagick convert not available; pixels not compared";
  ASSERT_EQ(ref.size(), std::size_t(c.width) * c.height * 3);
  int mismatches = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const std::size_t at = (std::size_t(y) * c.width + x) * 3;
      const TColor want = RGB(ref[at], ref[at + 1], ref[at + 2]);
      const TColor got = bmp.GetPixel(x, y);
      if (got != want && ++mismatches <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": got " << std::hex << got << " want " << want;
    }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Every prefix of every readable file is read or refused cleanly, never a crash.
TEST(BmpTruncation, EveryPrefixIsReadOrRefused) {
  LUMENO_REQUIRE_FIXTURE(probe, "bmp/bmpsuite-pal8.bmp");
  for (const FixtureCase& c : kFixtures) {
    const std::string path = test::FixturePath(std::string("bmp/") + c.file);
    const TBytes whole = test::ReadFileBytes(path);
    const std::size_t step = whole.size() < 512 ? 1 : whole.size() / 257 + 1;
    for (std::size_t len = 0; len < whole.size(); len += step) {
      const TBytes prefix(whole.begin(), whole.begin() + std::ptrdiff_t(len));
      TBitmap bmp;
      try {
        bmp.LoadFromStream(prefix);
        // What is accepted must be sound.
        EXPECT_EQ(bmp.Pixels().size(), std::size_t(bmp.Stride()) * bmp.Height()) << c.file << " " << len;
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

// Uncompressed pixels that are not all there are refused; only the padding of the last row may be missing.
TEST(BmpTruncation, ShortLastRowPaddingOnly) {
  BmpSpec s;
  s.width = 1;
  s.height = 2;  // 3 bytes of pixel + 1 of padding per row
  s.pixels = {1, 2, 3, 0, 4, 5, 6};
  TBitmap bmp = Load(MakeBmp(s));
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(6, 5, 4));
  EXPECT_EQ(bmp.GetPixel(0, 1), RGB(3, 2, 1));
  s.pixels.pop_back();
  ExpectRefused(MakeBmp(s), "last pixel byte missing");
}

// ---------------------------------------------------------------- reader branches

TEST(BmpRead, IndexedDepthsBottomUpWithPalette) {
  struct Row {
    std::uint16_t bits;
    TBytes pixels;  // 3x2, bottom row first
    int topLeft, topRight, bottomMiddle;
    PF format;
  };
  const Row rows[] = {
      {1, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}, 1, 1, 1, PF::pf1bit},       // top 101, bottom 010
      {4, {0x03, 0x20, 0, 0, 0x12, 0x30, 0, 0}, 1, 3, 3, PF::pf4bit},  // top 1 2 3, bottom 0 3 2
      {8, {0, 3, 2, 0, 1, 2, 3, 0}, 1, 3, 3, PF::pf8bit},
  };
  for (const Row& r : rows) {
    BmpSpec s;
    s.width = 3;
    s.bitCount = r.bits;
    s.palette = TPalette(kGreys.begin(), kGreys.begin() + (r.bits == 1 ? 2 : 4));
    s.colorsUsed = std::uint32_t(s.palette.size());
    s.pixels = r.pixels;
    const TBitmap bmp = Load(MakeBmp(s));
    SCOPED_TRACE(r.bits);
    EXPECT_EQ(bmp.PixelFormat(), r.format);
    EXPECT_EQ(bmp.Palette(), s.palette);
    EXPECT_EQ(bmp.GetIndex(0, 0), r.topLeft);
    EXPECT_EQ(bmp.GetIndex(2, 0), r.topRight);
    EXPECT_EQ(bmp.GetIndex(1, 1), r.bottomMiddle);
  }
}

TEST(BmpRead, ColoursUsedZeroMeansFullTable) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 4;
  for (int i = 0; i < 16; ++i) s.palette.push_back(RGBQuad(std::uint8_t(i * 16), 0, 0));
  s.pixels = {0xF0, 0, 0, 0};
  const TBitmap bmp = Load(MakeBmp(s));
  EXPECT_EQ(bmp.Palette().size(), 16u);
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(240, 0, 0));
}

TEST(BmpRead, CoreHeaderWithTriples) {
  BmpSpec s;
  s.infoSize = 12;
  s.width = 2;
  s.height = 1;
  s.bitCount = 8;
  s.palette.resize(256);
  s.palette[7] = RGBQuad(10, 20, 30);
  s.palette[255] = RGBQuad(1, 2, 3);
  s.pixels = {7, 255, 0, 0};
  const TBitmap bmp = Load(MakeBmp(s));
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(1, 2, 3));

  // A short core table: the offset says where the pixels are.
  BmpSpec shortTable = s;
  shortTable.palette.resize(8);
  const TBitmap cut = Load(MakeBmp(shortTable));
  EXPECT_EQ(cut.Palette().size(), 8u);
  EXPECT_EQ(cut.GetPixel(0, 0), RGB(10, 20, 30));
}

TEST(BmpRead, TopDown24And32) {
  for (std::uint16_t bits : {24, 32}) {
    BmpSpec s;
    s.width = 1;
    s.height = -2;
    s.bitCount = bits;
    s.pixels = bits == 24 ? TBytes{1, 2, 3, 0, 4, 5, 6, 0} : TBytes{1, 2, 3, 0, 4, 5, 6, 0};
    const TBitmap bmp = Load(MakeBmp(s));
    EXPECT_EQ(bmp.Height(), 2);
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(3, 2, 1)) << bits;
    EXPECT_EQ(bmp.GetPixel(0, 1), RGB(6, 5, 4)) << bits;
  }
}

TEST(BmpRead, SixteenBitMasksPickTheDepth) {
  struct Row {
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;
    std::uint16_t pixel;
    PF format;
    TColor color;
  };
  const Row rows[] = {
      {0, {}, 0x7C00 | 0x8000, PF::pf15bit, RGB(255, 0, 0)},       // top bit ignored
      {3, {0x7C00, 0x03E0, 0x001F}, 0x03E0, PF::pf15bit, RGB(0, 255, 0)},
      {3, {0xF800, 0x07E0, 0x001F}, 0x0400, PF::pf16bit, RGB(0, 130, 0)},  // g = 32 of 63
      {3, {0x0F00, 0x00F0, 0x000F}, 0x0F8F, PF::pf24bit, RGB(255, 136, 255)},  // 4-4-4
      {6, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x0100, PF::pf24bit, RGB(17, 0, 0)},
  };
  for (const Row& r : rows) {
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bitCount = 16;
    s.compression = r.compression;
    s.masks = r.masks;
    s.pixels = {std::uint8_t(r.pixel), std::uint8_t(r.pixel >> 8), 0, 0};
    const TBitmap bmp = Load(MakeBmp(s));
    SCOPED_TRACE(r.pixel);
    EXPECT_EQ(bmp.PixelFormat(), r.format);
    EXPECT_EQ(bmp.GetPixel(0, 0), r.color);
  }
}

TEST(BmpRead, ThirtyTwoBitMasksInHeaderAndAfterIt) {
  // 10-10-10 masks in a V4 header, and the same after a 40-byte header.
  const std::uint32_t pixel = (1023u << 20) | (512u << 10) | 0u;
  for (std::uint32_t infoSize : {40u, 108u}) {
    BmpSpec s;
    s.infoSize = infoSize;
    s.width = 1;
    s.height = 1;
    s.bitCount = 32;
    s.compression = 3;
    s.pixels = TByteBuilder().U32(pixel);
    TBytes file;
    if (infoSize == 40) {
      s.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
      file = MakeBmp(s);
    } else {
      file = MakeBmp(s);
      for (int i = 0; i < 3; ++i) {
        const std::uint32_t m = i == 0 ? 0x3FF00000 : i == 1 ? 0x000FFC00 : 0x000003FF;
        test::Write32At(file, 14 + 40 + 4 * std::size_t(i), m);
      }
    }
    const TBitmap bmp = Load(file);
    EXPECT_EQ(bmp.PixelFormat(), PF::pf32bit);
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(255, 128, 0)) << infoSize;
  }
}

// RLE8 and RLE4 codes: encoded runs, absolute runs with padding, delta, end of line.
TEST(BmpRead, RunLengthCodes) {
  struct Row {
    std::uint16_t bits;
    std::uint32_t compression;
    TBytes data;
    std::vector<std::vector<int>> expected;  // top row first
  };
  const Row rows[] = {
      // 4x3 RLE8: bottom row "run 2 of 1, absolute 3 2"; next row delta (2,1) skips into the top row.
      {8, 1, {2, 1, 0, 3, 3, 2, 1, 0, 0, 0, 0, 2, 2, 1, 1, 3, 0, 1},
       {{0, 0, 3, 0}, {0, 0, 0, 0}, {1, 1, 3, 2}}},
      // The absolute run "3 2 1" is padded with one byte before the next code.
      {8, 1, {0, 3, 3, 2, 1, 0, 1, 1, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 2, 1, 1}}},
      // 4x3 RLE4: a run alternates the two nibbles; absolute nibbles are padded to a word.
      {4, 2, {3, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 0, 4, 0x33, 0, 1},
       {{3, 3, 3, 3}, {3, 1, 2, 0}, {1, 2, 1, 0}}},
  };
  for (const Row& r : rows) {
    BmpSpec s;
    s.width = 4;
    s.height = 3;
    s.bitCount = r.bits;
    s.compression = r.compression;
    s.palette = kGreys;
    s.colorsUsed = 4;
    s.pixels = r.data;
    const TBitmap bmp = Load(MakeBmp(s));
    SCOPED_TRACE(r.bits);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.GetIndex(x, y), r.expected[y][x]) << x << "," << y;
  }
}

// Runs and deltas that reach past the row or the image are dropped, never
// written outside the buffer, and never wrap into the next row.
TEST(BmpRead, RunLengthOverrunsAreClamped) {
  struct Row {
    const char* what;
    TBytes data;
    std::vector<std::vector<int>> expected;  // 3x2, top row first
  };
  const Row rows[] = {
      {"encoded run longer than the row", {200, 1, 0, 0, 1, 2, 0, 1}, {{2, 0, 0}, {1, 1, 1}}},
      {"absolute run longer than the row", {0, 5, 1, 2, 3, 1, 2, 0, 0, 0, 1, 3}, {{3, 0, 0}, {1, 2, 3}}},
      {"delta past the right edge", {0, 2, 250, 0, 1, 2, 0, 0, 1, 3}, {{3, 0, 0}, {0, 0, 0}}},
      {"delta past the top", {1, 1, 0, 2, 0, 200, 1, 2, 0, 1}, {{0, 0, 0}, {1, 0, 0}}},
      {"rows past the top", {0, 0, 0, 0, 0, 0, 0, 0, 3, 1}, {{0, 0, 0}, {0, 0, 0}}},
      {"data ends inside an absolute run", {1, 2, 0, 9, 3}, {{0, 0, 0}, {2, 3, 0}}},
      {"no end of bitmap", {3, 1}, {{0, 0, 0}, {1, 1, 1}}},
  };
  for (const Row& r : rows) {
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.bitCount = 8;
    s.compression = 1;
    s.palette = kGreys;
    s.colorsUsed = 4;
    s.pixels = r.data;
    const TBitmap bmp = Load(MakeBmp(s));
    SCOPED_TRACE(r.what);
    ASSERT_EQ(bmp.Pixels().size(), 8u);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.GetIndex(x, y), r.expected[y][x]) << x << "," << y;
    // The row padding stays clear.
    EXPECT_EQ(bmp.ScanLine(0)[3], 0);
    EXPECT_EQ(bmp.ScanLine(1)[3], 0);
  }
}

TEST(BmpRead, LenientOffsets) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 8;
  s.palette = kGreys;
  s.colorsUsed = 4;
  s.pixels = {2, 0, 0, 0};
  for (std::int64_t off : {0, 14, 54}) {  // before the table: the pixels follow the table
    s.offBits = off;
    EXPECT_EQ(Load(MakeBmp(s)).GetIndex(0, 0), 2) << off;
  }
  // An offset past the table wins: bytes in between are skipped.
  BmpSpec gap = s;
  gap.pixels = {9, 9, 3, 0, 0, 0};
  gap.offBits = 14 + 40 + 16 + 2;
  EXPECT_EQ(Load(MakeBmp(gap)).GetIndex(0, 0), 3);
}

// ---------------------------------------------------------------- refusals

TEST(BmpRead, HostileHeadersAreRefused) {
  struct Row {
    const char* what;
    BmpSpec spec;
  };
  auto base = [] {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.pixels = TBytes(16, 0);
    return s;
  };
  std::vector<Row> rows;
  auto add = [&](const char* what, auto change) {
    BmpSpec s = base();
    change(s);
    rows.push_back({what, s});
  };
  add("huge 24-bit image in a tiny file", [](BmpSpec& s) { s.width = 100000; s.height = 100000; });
  add("huge width, one row", [](BmpSpec& s) { s.width = 0x7FFFFFFF; s.height = 1; });
  add("huge height", [](BmpSpec& s) { s.height = -0x7FFFFFFF; });
  add("huge RLE8 image from a few bytes", [](BmpSpec& s) {
    s.width = 60000; s.height = 60000; s.bitCount = 8; s.compression = 1; s.palette = kGreys;
    s.colorsUsed = 4; s.pixels = {0, 1};
  });
  add("planes 0", [](BmpSpec& s) { s.planes = 0; });
  add("planes 2", [](BmpSpec& s) { s.planes = 2; });
  add("palette count 1000", [](BmpSpec& s) {
    s.bitCount = 8; s.colorsUsed = 1000; s.palette.resize(1000);
  });
  add("palette past the end of the file", [](BmpSpec& s) {
    s.bitCount = 8; s.colorsUsed = 200; s.pixels.clear(); s.offBits = 0;
  });
  add("offset past the end", [](BmpSpec& s) { s.offBits = 100000; });
  add("offset at the end", [](BmpSpec& s) { s.offBits = 14 + 40 + 16; });
  add("width 0", [](BmpSpec& s) { s.width = 0; });
  add("height 0", [](BmpSpec& s) { s.height = 0; });
  add("negative width", [](BmpSpec& s) { s.width = -2; });
  add("2 bits per pixel", [](BmpSpec& s) { s.bitCount = 2; s.palette = kGreys; });
  add("0 bits per pixel", [](BmpSpec& s) { s.bitCount = 0; });
  add("JPEG compression", [](BmpSpec& s) { s.compression = 4; });
  add("RLE8 at 4 bits", [](BmpSpec& s) { s.bitCount = 4; s.compression = 1; s.palette = kGreys; });
  add("RLE4 at 8 bits", [](BmpSpec& s) { s.bitCount = 8; s.compression = 2; s.palette = kGreys; });
  add("RLE top-down", [](BmpSpec& s) {
    s.bitCount = 8; s.compression = 1; s.height = -2; s.palette = kGreys; s.pixels = {0, 1};
  });
  add("bit fields at 24 bits", [](BmpSpec& s) { s.compression = 3; s.masks = {0xFF, 0xFF00, 0xFF0000}; });
  add("bit fields missing their masks", [](BmpSpec& s) {
    s.bitCount = 16; s.compression = 3; s.pixels = {0, 0}; s.offBits = 0;
  });
  add("OS/2 Huffman", [](BmpSpec& s) { s.infoSize = 64; s.bitCount = 1; s.compression = 3; s.palette = kGreys; });
  add("unknown header size", [](BmpSpec& s) { s.infoSize = 99; });
  for (const Row& r : rows) ExpectRefused(MakeBmp(r.spec), r.what);

  BmpSpec v5 = base();
  v5.infoSize = 124;
  TBytes cutHeader = MakeBmp(v5);
  cutHeader.resize(14 + 100);
  ExpectRefused(cutHeader, "header size past the end");

  TBytes notBmp = MakeBmp(base());
  notBmp[1] = 'A';
  ExpectRefused(notBmp, "signature");
  ExpectRefused(TBytes{'B', 'M'}, "file header only");
  ExpectRefused(TBytes{}, "nothing");
}

// ---------------------------------------------------------------- writing

TBitmap Patterned(PF format, int w, int h) {
  TBitmap bmp(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bmp.IsIndexed())
        bmp.SetIndex(x, y, (x * 7 + y * 3) % int(bmp.Palette().size()));
      else
        bmp.SetPixel(x, y, RGB(std::uint8_t(x * 40), std::uint8_t(y * 50), std::uint8_t(x * y * 9)));
    }
  return bmp;
}

TEST(BmpWrite, RoundTripEveryDepth) {
  for (PF f : {PF::pf1bit, PF::pf4bit, PF::pf8bit, PF::pf15bit, PF::pf16bit, PF::pf24bit, PF::pf32bit}) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{13, 4}}) {
      const TBitmap src = Patterned(f, w, h);
      TBytes bytes;
      src.SaveToStream(bytes);
      const TBitmap back = Load(bytes);
      EXPECT_TRUE(back == src) << BitsPerPixel(f) << " bits " << w << "x" << h;
      EXPECT_EQ(back.PixelFormat(), f);
    }
  }
}

TEST(BmpWrite, ShortPaletteIsWrittenAsItsOwnSize) {
  TBitmap src(2, 1, PF::pf8bit);
  src.SetPalette({RGBQuad(1, 2, 3), RGBQuad(4, 5, 6), RGBQuad(7, 8, 9)});
  src.SetIndex(1, 0, 2);
  TBytes bytes;
  src.SaveToStream(bytes);
  EXPECT_EQ(Read32At(bytes, 46), 3u);  // biClrUsed
  EXPECT_EQ(Read32At(bytes, 10), 14u + 40 + 12);
  const TBitmap back = Load(bytes);
  EXPECT_TRUE(back == src);
}

TEST(BmpWrite, HeaderFieldsAreExact) {
  struct Row {
    PF format;
    std::uint16_t bits;
    std::uint32_t compression;
    std::uint32_t tableBytes;  // masks or palette between header and pixels
    std::uint32_t clrUsed;
  };
  const Row rows[] = {
      {PF::pf1bit, 1, 0, 8, 2},     {PF::pf4bit, 4, 0, 64, 16},   {PF::pf8bit, 8, 0, 1024, 256},
      {PF::pf15bit, 16, 0, 0, 0},   {PF::pf16bit, 16, 3, 12, 0},  {PF::pf24bit, 24, 0, 0, 0},
      {PF::pf32bit, 32, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const TBitmap src = Patterned(r.format, 5, 3);
    TBytes b{0xEE};  // appended after what is there
    src.SaveToStream(b);
    b.erase(b.begin());
    SCOPED_TRACE(r.bits);
    const std::uint32_t stride = std::uint32_t(RowBytes(5, r.bits));
    const std::uint32_t off = 14 + 40 + r.tableBytes;
    ASSERT_EQ(b.size(), off + stride * 3);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Read32At(b, 2), b.size());    // bfSize
    EXPECT_EQ(Read32At(b, 6), 0u);          // reserved
    EXPECT_EQ(Read32At(b, 10), off);        // bfOffBits
    EXPECT_EQ(Read32At(b, 14), 40u);        // biSize
    EXPECT_EQ(Read32At(b, 18), 5u);         // biWidth
    EXPECT_EQ(Read32At(b, 22), 3u);         // biHeight, positive: bottom-up
    EXPECT_EQ(Read16At(b, 26), 1);          // biPlanes
    EXPECT_EQ(Read16At(b, 28), r.bits);     // biBitCount
    EXPECT_EQ(Read32At(b, 30), r.compression);
    EXPECT_EQ(Read32At(b, 34), stride * 3); // biSizeImage
    EXPECT_EQ(Read32At(b, 38), 0u);         // resolution
    EXPECT_EQ(Read32At(b, 42), 0u);
    EXPECT_EQ(Read32At(b, 46), r.clrUsed);
    EXPECT_EQ(Read32At(b, 50), 0u);
    if (r.compression == 3) {
      EXPECT_EQ(Read32At(b, 54), 0xF800u);
      EXPECT_EQ(Read32At(b, 58), 0x07E0u);
      EXPECT_EQ(Read32At(b, 62), 0x001Fu);
    }
    // First stored row is the bottom one.
    EXPECT_TRUE(std::equal(src.ScanLine(2), src.ScanLine(2) + stride, b.begin() + off));
    EXPECT_TRUE(std::equal(src.ScanLine(0), src.ScanLine(0) + stride, b.end() - stride));
  }
}

TEST(BmpWrite, EmptyBitmapIsRefused) {
  TBytes out;
  EXPECT_THROW(TBitmap().SaveToStream(out), EInvalidGraphic);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace lumeno
