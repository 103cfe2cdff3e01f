// The GIF LZW encoder: hand-worked streams, the hash table's probe rule, the
// code widths and the clear at 4095 checked by an independent decoder written
// here, and the output read back by giflib (loaded at run time, so only this
// test depends on it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "formats/gif/gifencoder.h"
#include "gif_test_streams.h"

namespace lumeno {
namespace {

using namespace giftest;

using Pixels = std::vector<std::uint8_t>;

struct CodeRead {
  int code;
  int width;
};

// Everything a plain GIF LZW decoder sees in one image data stream.
struct Decoded {
  int minCodeSize = 0;
  std::vector<int> blockSizes;  // every sub-block length, the final 0 included
  std::vector<CodeRead> codes;  // every code read, with the width it was read at
  Pixels pixels;
  int highestEntry = -1;        // highest table entry created
  std::string error;
  std::size_t consumed = 0;     // bytes of the stream used
  int trailingBits = 0;         // bits after the end code in its last byte
};

// Straight from GIF89a, Appendix F: codes LSB first, the width grows when the
// next free entry reaches 2^width (up to 12 bits).
Decoded DecodeStream(const TBytes& data) {
  Decoded d;
  if (data.empty()) {
    d.error = "no data";
    return d;
  }
  d.minCodeSize = data[0];
  TBytes bytes;
  std::size_t pos = 1;
  while (true) {
    if (pos >= data.size()) {
      d.error = "missing block terminator";
      return d;
    }
    const int n = data[pos++];
    d.blockSizes.push_back(n);
    if (n == 0) break;
    if (pos + n > data.size()) {
      d.error = "truncated block";
      return d;
    }
    bytes.insert(bytes.end(), data.begin() + pos, data.begin() + pos + n);
    pos += n;
  }
  d.consumed = pos;
  const int s = d.minCodeSize;
  const int clear = 1 << s, end = clear + 1;
  std::vector<Pixels> table;
  auto reset = [&] {
    table.assign(clear + 2, {});
    for (int i = 0; i < clear; ++i) table[i] = {std::uint8_t(i)};
  };
  reset();
  int width = s + 1;
  std::size_t bitPos = 0;
  int prev = -1;
  while (true) {
    if (bitPos + width > bytes.size() * 8) {
      d.error = "ran out of bits before the end code";
      return d;
    }
    int code = 0;
    for (int i = 0; i < width; ++i, ++bitPos)
      if (bytes[bitPos / 8] & (1 << (bitPos % 8))) code |= 1 << i;
    d.codes.push_back({code, width});
    if (code == clear) {
      reset();
      width = s + 1;
      prev = -1;
      continue;
    }
    if (code == end) {
      d.trailingBits = int(bytes.size() * 8 - bitPos);
      return d;
    }
    Pixels entry;
    if (code < int(table.size()) && (code < clear || code > end)) {
      entry = table[code];
    } else if (code == int(table.size()) && prev >= 0) {
      entry = table[prev];
      entry.push_back(table[prev][0]);
    } else {
      d.error = "code " + std::to_string(code) + " not in table";
      return d;
    }
    d.pixels.insert(d.pixels.end(), entry.begin(), entry.end());
    if (prev >= 0 && table.size() < 4096) {
      Pixels added = table[prev];
      added.push_back(entry[0]);
      table.push_back(added);
      d.highestEntry = std::max(d.highestEntry, int(table.size()) - 1);
    }
    if (int(table.size()) == (1 << width) && width < 12) ++width;
    prev = code;
  }
}

// A dictionary-of-strings LZW coder following the encoder's rules (clear first,
// codes up to 4094, clear when the next code would be 4095): the codes it
// must emit, without widths.
std::vector<int> ReferenceCodes(const Pixels& pixels, int s) {
  const int clear = 1 << s;
  std::map<std::pair<int, int>, int> dict;
  int next = clear + 2;
  std::vector<int> codes{clear};
  if (pixels.empty()) return {clear + 1};
  int prefix = pixels[0];
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const int c = pixels[i];
    auto it = dict.find({prefix, c});
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    const int emitted = prefix;
    codes.push_back(emitted);
    prefix = c;
    if (next < 4095) {
      dict[{emitted, c}] = next++;
    } else {
      codes.push_back(clear);
      dict.clear();
      next = clear + 2;
    }
  }
  codes.push_back(prefix);
  codes.push_back(clear + 1);
  return codes;
}

Pixels RandomPixels(std::size_t n, int colors, unsigned seed) {
  std::mt19937 rng(seed);
  Pixels p(n);
  for (auto& v : p) v = std::uint8_t(rng() % unsigned(colors));
  return p;
}

// Rows of the four interlace passes, from the GIF89a description.
Pixels Interlace(const Pixels& pixels, int width, int height) {
  Pixels out;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass])
      out.insert(out.end(), pixels.begin() + std::size_t(y) * width,
                 pixels.begin() + std::size_t(y + 1) * width);
  return out;
}

TEST(LZWEncodeTest, HandWorkedStreams) {
  struct Case {
    const char* name;
    Pixels pixels;
    int width, height, colors, bits;
    TBytes expected;
  };
  const Case cases[] = {
      // s = 2 (a 1-bit table still uses code size 2): clear 4, end 5, 3 bits.
      // Codes 4, 0, 6 (=0,0), 1 at 3 bits; inserting code 7 makes the free code
      // 8 > 7, so the end code 5 goes at 4 bits:
      // 100 000 110 001 0101 (LSB first) = 0x5384.
      {"two colours", {0, 0, 0, 1}, 4, 1, 2, 1, {0x02, 0x02, 0x84, 0x53, 0x00}},
      // One pixel: clear 4, 3, end 5 at 3 bits: 100 011 101 -> 0x15C.
      {"one pixel", {3}, 1, 1, 4, 2, {0x02, 0x02, 0x5C, 0x01, 0x00}},
      // An empty frame is the end code alone: 257 at 9 bits.
      {"empty 8-bit", {}, 0, 0, 256, 8, {0x08, 0x02, 0x01, 0x01, 0x00}},
      {"zero height", {}, 5, 0, 2, 1, {0x02, 0x01, 0x05, 0x00}},
      // 8 bits: clear 256, 7, then 258 (= 7,7, made by the second pixel), end
      // 257, all at 9 bits (packed below).
      {"8-bit run of 3", {7, 7, 7}, 3, 1, 256, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes out;
    WriteLZWImageData(out, c.pixels.data(), c.width, c.height, c.colors, c.bits);
    TBytes expected = c.expected;
    if (expected.empty()) {
      // 256 + (7 << 9) + (258 << 18) + (257 << 27), packed into 36 bits = 5 bytes.
      const std::uint64_t v = 256ull | (7ull << 9) | (258ull << 18) | (257ull << 27);
      expected = {0x08, 0x05};
      for (int i = 0; i < 5; ++i) expected.push_back(std::uint8_t(v >> (8 * i)));
      expected.push_back(0);
    }
    EXPECT_EQ(out, expected);
  }
}

TEST(LZWEncodeTest, MinimumCodeSizeAndFirstAndLastCodes) {
  for (int bits = 0; bits <= 8; ++bits) {
    SCOPED_TRACE(bits);
    const int colors = 1 << bits;
    const Pixels pixels = RandomPixels(37 * 11, colors, 5u + unsigned(bits));
    TBytes out;
    WriteLZWImageData(out, pixels.data(), 37, 11, colors, bits);
    const Decoded d = DecodeStream(out);
    ASSERT_EQ(d.error, "");
    const int s = bits < 2 ? 2 : bits;
    EXPECT_EQ(d.minCodeSize, s);
    ASSERT_GE(d.codes.size(), 2u);
    EXPECT_EQ(d.codes.front().code, 1 << s);
    EXPECT_EQ(d.codes.front().width, s + 1);
    EXPECT_EQ(d.codes.back().code, (1 << s) + 1);
    EXPECT_EQ(d.consumed, out.size());
    EXPECT_LT(d.trailingBits, 8);  // the end code's byte is the last one written
    EXPECT_EQ(d.pixels, pixels);
  }
}

TEST(LZWEncodeTest, SubBlocksAreFull255ByteBlocksThenTheRestThenZero) {
  const Pixels pixels = RandomPixels(4000, 256, 11);  // about 4.4 KB of codes
  TBytes out;
  WriteLZWImageData(out, pixels.data(), 100, 40, 256, 8);
  const Decoded d = DecodeStream(out);
  ASSERT_EQ(d.error, "");
  ASSERT_GE(d.blockSizes.size(), 3u);
  for (std::size_t i = 0; i + 2 < d.blockSizes.size(); ++i) EXPECT_EQ(d.blockSizes[i], 255);
  EXPECT_GT(d.blockSizes[d.blockSizes.size() - 2], 0);
  EXPECT_LE(d.blockSizes[d.blockSizes.size() - 2], 255);
  EXPECT_EQ(d.blockSizes.back(), 0);
  EXPECT_EQ(d.pixels, pixels);
}

TEST(LZWEncodeTest, ExactlyFullBlockHasNoEmptyBlockBeforeTheTerminator) {
  // Find an input whose code bytes fill whole blocks: then the stream must end
  // ... 255 <255 bytes> 0, with no extra zero-length block in between.
  for (int n = 1; n < 2000; ++n) {
    const Pixels pixels = RandomPixels(std::size_t(n), 256, 3);
    TBytes out;
    WriteLZWImageData(out, pixels.data(), n, 1, 256, 8);
    const Decoded d = DecodeStream(out);
    ASSERT_EQ(d.error, "");
    if (d.blockSizes.size() == 2 && d.blockSizes[0] == 255) {
      EXPECT_EQ(out.size(), 1u + 256u + 1u);
      EXPECT_EQ(d.pixels, pixels);
      return;
    }
  }
  FAIL() << "no input filled exactly one block";
}

TEST(LZWEncodeTest, CodesMatchAnIndependentDictionaryCoder) {
  struct Case {
    int width, height, colors, bits;
    unsigned seed;
    bool runs;
  };
  const Case cases[] = {
      {64, 64, 2, 1, 1, false},   {64, 64, 4, 2, 2, true},  {300, 200, 16, 4, 3, false},
      {300, 200, 256, 8, 4, false}, {512, 512, 256, 8, 5, true}, {1000, 90, 3, 2, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " colours " << c.colors);
    Pixels pixels = RandomPixels(std::size_t(c.width) * c.height, c.colors, c.seed);
    if (c.runs)  // long runs and repeats exercise the KwKwK case and deep strings
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = pixels[(i / 37) % 50];
    TBytes out;
    WriteLZWImageData(out, pixels.data(), c.width, c.height, c.colors, c.bits);
    const Decoded d = DecodeStream(out);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.pixels, pixels);
    std::vector<int> codes;
    for (const CodeRead& r : d.codes) codes.push_back(r.code);
    EXPECT_EQ(codes, ReferenceCodes(pixels, c.bits < 2 ? 2 : c.bits));
  }
}

TEST(LZWEncodeTest, ClearComesAt4095At12BitsThen9BitCodesFrom258) {
  // Noise of 256 colours makes a new string at almost every pixel, so the
  // table fills several times over.
  const Pixels pixels = RandomPixels(200 * 100, 256, 7);
  TBytes out;
  WriteLZWImageData(out, pixels.data(), 200, 100, 256, 8);
  const Decoded d = DecodeStream(out);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.pixels, pixels);
  EXPECT_EQ(d.highestEntry, 4094);
  // Walk the codes the way the encoder assigns them: each data code after the
  // first of a run creates the next entry.
  int clears = 0;
  int nextEntry = 258;
  bool first = true;
  for (std::size_t i = 0; i < d.codes.size(); ++i) {
    const CodeRead& r = d.codes[i];
    if (r.code == 256) {
      ++clears;
      if (i > 0) {
        EXPECT_EQ(nextEntry, 4095) << "clear before the table was full";
        EXPECT_EQ(r.width, 12);
        ASSERT_LT(i + 1, d.codes.size());
        EXPECT_EQ(d.codes[i + 1].width, 9);
      }
      nextEntry = 258;
      first = true;
      continue;
    }
    if (r.code == 257) break;
    EXPECT_LE(r.code, 4094);
    if (!first) ++nextEntry;
    first = false;
  }
  EXPECT_GE(clears, 3);
  // The widths reach 12 bits before each refill.
  int maxWidth = 0;
  for (const CodeRead& r : d.codes) maxWidth = std::max(maxWidth, r.width);
  EXPECT_EQ(maxWidth, 12);
}

TEST(LZWEncodeTest, InterlacedFrameTakesRowsInTheFourPasses) {
  for (int height : {1, 2, 3, 4, 5, 8, 9, 13, 16, 17}) {
    SCOPED_TRACE(height);
    const int width = 7;
    const Pixels pixels = RandomPixels(std::size_t(width) * height, 16, unsigned(height));
    TBytes out;
    WriteLZWImageData(out, pixels.data(), width, height, 16, 4, true);
    const Decoded d = DecodeStream(out);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.pixels, Interlace(pixels, width, height));
  }
}

TEST(LZWEncodeTest, PixelOutsideTheColourTableFailsAndLeavesOutputAlone) {
  struct Case {
    Pixels pixels;
    int colors, bits;
  };
  const Case cases[] = {
      {{0, 1, 2}, 2, 1},       // 2 in a 2-entry table
      {{5}, 5, 3},             // the first pixel is checked too
      {{0, 0, 0, 216}, 216, 8},  // a Netscape table written with 8 bits
      {{1}, 0, 0},
      {{4}, 256, 2},  // fits the caller's count but not 2 bits: it would read as a clear code
  };
  for (const Case& c : cases) {
    TBytes out{0xAA, 0xBB};
    try {
      WriteLZWImageData(out, c.pixels.data(), int(c.pixels.size()), 1, c.colors, c.bits);
      ADD_FAILURE() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
    EXPECT_EQ(out, (TBytes{0xAA, 0xBB}));
  }
  // The last allowed index passes.
  TBytes out;
  const Pixels ok{215, 0, 215};
  EXPECT_NO_THROW(WriteLZWImageData(out, ok.data(), 3, 1, 216, 8));
}

TEST(LZWEncodeTest, SpanOverloadRefusesShortPixelData) {
  const Pixels pixels(11, 0);
  TBytes out;
  EXPECT_THROW(WriteLZWImageData(out, ByteSpan(pixels), 4, 3, 2, 1), GIFException);
  EXPECT_TRUE(out.empty());
  EXPECT_NO_THROW(WriteLZWImageData(out, ByteSpan(pixels), 11, 1, 2, 1));
  EXPECT_THROW(WriteLZWImageData(out, ByteSpan(pixels), 11, 1, 2, 9), GIFException);
}

TEST(LZWEncodeTest, ColorTableBits) {
  const std::pair<int, int> cases[] = {{0, 0},   {1, 1},   {2, 1},   {3, 2},   {4, 2},
                                       {5, 3},   {16, 4},  {17, 5},  {128, 7}, {129, 8},
                                       {216, 8}, {256, 8}, {257, 9}};
  for (auto [n, bits] : cases) EXPECT_EQ(ColorTableBits(n), bits) << n;
}

TEST(LZWHashTableTest, HashAndProbeRule) {
  // ((key >> 4) xor key) mod 8009.
  const std::pair<std::uint32_t, int> hashes[] = {
      {0, 0}, {1, 1}, {16, 17}, {0x12345, int((0x1234u ^ 0x12345u) % 8009u)}, {8009, 8009 ^ 500}};
  for (auto [key, slot] : hashes) EXPECT_EQ(THashTable::Hash(key), slot % 8009) << key;
  // i - (8009 - i), or i - 1 at 0, plus 8009 when negative.
  const std::pair<int, int> probes[] = {{0, 8008}, {1, 2},       {4004, 8008},
                                        {4005, 1}, {8008, 8007}, {100, 200}};
  for (auto [from, to] : probes) EXPECT_EQ(THashTable::NextSlot(from), to) << from;
}

TEST(LZWHashTableTest, CollidingKeysFollowTheProbePath) {
  THashTable table;
  for (int i = 0; i < THashTable::HashSize; ++i) ASSERT_EQ(table.Slot(i), 0xFFFFFFFFu);
  // Keys 0 and 8009 * 17 ^ ... : find three keys with the same hash.
  std::vector<std::uint32_t> keys;
  const int target = THashTable::Hash(0x100);
  for (std::uint32_t k = 0; keys.size() < 3 && k < (1u << 20); ++k)
    if (THashTable::Hash(k) == target) keys.push_back(k);
  ASSERT_EQ(keys.size(), 3u);
  table.Insert(keys[0], 300);
  table.Insert(keys[1], 301);
  table.Insert(keys[2], 302);
  int slot = target;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.Slot(slot), (keys[i] << 12) | std::uint32_t(300 + i)) << i;
    slot = THashTable::NextSlot(slot);
  }
  EXPECT_EQ(table.Lookup(keys[0]), 300);
  EXPECT_EQ(table.Lookup(keys[2]), 302);
  EXPECT_EQ(table.Lookup(keys[2] ^ 0x1), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(keys[0]), -1);
  EXPECT_EQ(table.Slot(target), 0xFFFFFFFFu);
}


// A minimal GIF around our image data: a grey global table of 2^bits entries.
TBytes WrapInGif(const TBytes& imageData, int width, int height, int bits, bool interlaced) {
  const int b = bits < 1 ? 1 : bits;
  test::TByteBuilder f;
  f.Text("GIF87a").U16(unsigned(width)).U16(unsigned(height)).U8(unsigned(0x80 | ((b - 1) << 4) | (b - 1))).U8(0).U8(0);
  for (int i = 0; i < (1 << b); ++i) f.U8(unsigned(i)).U8(unsigned(i)).U8(unsigned(i));
  f.U8(0x2C).U16(0).U16(0).U16(unsigned(width)).U16(unsigned(height)).U8(interlaced ? 0x40 : 0x00);
  return f.Bytes(imageData).U8(0x3B);
}

TEST(LZWEncodeTest, GiflibReadsBackTheSameIndices) {
  static GifLib lib;
  if (!lib.ok()) GTEST_SKIP() << "libgif.so.7 not available";
  struct Case {
    int width, height, colors, bits;
    bool interlaced;
  };
  const Case cases[] = {{1, 1, 2, 1, false},      {17, 9, 2, 1, false},   {40, 30, 4, 2, true},
                        {255, 3, 8, 3, false},    {123, 77, 16, 4, true}, {200, 150, 256, 8, false},
                        {640, 480, 256, 8, true}, {500, 400, 200, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bits " << c.bits
                                    << (c.interlaced ? " interlaced" : ""));
    Pixels pixels = RandomPixels(std::size_t(c.width) * c.height, c.colors, unsigned(c.width));
    // Half noise, half smooth: long strings as well as table refills.
    for (std::size_t i = pixels.size() / 2; i < pixels.size(); ++i)
      pixels[i] = std::uint8_t((i / 13) % unsigned(c.colors));
    TBytes data;
    WriteLZWImageData(data, pixels.data(), c.width, c.height, c.colors, c.bits, c.interlaced);
    const TBytes file = WrapInGif(data, c.width, c.height, c.bits, c.interlaced);
    MemoryReader reader{&file};
    int error = 0;
    GifFileType* gif = lib.open(&reader, ReadMemory, &error);
    ASSERT_NE(gif, nullptr) << error;
    ASSERT_EQ(lib.slurp(gif), GIF_OK) << gif->Error;
    ASSERT_EQ(gif->ImageCount, 1);
    const SavedImage& image = gif->SavedImages[0];
    ASSERT_EQ(image.ImageDesc.Width, c.width);
    ASSERT_EQ(image.ImageDesc.Height, c.height);
    const Pixels read(image.RasterBits, image.RasterBits + pixels.size());
    EXPECT_EQ(read, pixels);
    lib.close(gif, &error);
  }
}

// ---------------------------------------------------------------- run-length

TEST(RLEEncodeTest, HandWorkedRun) {
  // Six pixels of colour 0, code size 2 (clear 4, end 5): 0 (one pixel, first
  // after the clear, adds nothing); then 6, the entry the decoder is about to
  // make (0 0); then 7, again the next entry (0 0 0). Making entry 7 brings the
  // free code to 8, so the end code takes 4 bits:
  // 100 000 110 111 0101 (LSB first) = 0x5F84.
  const Pixels pixels(6, 0);
  TBytes out;
  WriteRLEImageData(out, pixels.data(), 6, 1, 2, 1);
  EXPECT_EQ(out, (TBytes{0x02, 0x02, 0x84, 0x5F, 0x00}));
  const Decoded d = DecodeStream(out);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.pixels, pixels);
}

TEST(RLEEncodeTest, RunsCostAboutTheSquareRootOfTheirLength) {
  // 1 + 2 + ... + 141 = 10011 >= 10000: at most 141 data codes.
  const Pixels pixels(10000, 3);
  TBytes out;
  WriteRLEImageData(out, pixels.data(), 100, 100, 4, 2);
  const Decoded d = DecodeStream(out);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.pixels, pixels);
  EXPECT_LE(d.codes.size(), 141u + 2u);
}

TEST(RLEEncodeTest, DecodesToTheSameIndicesAndClearsAt4095) {
  struct Case {
    int width, height, colors, bits;
    bool interlaced;
    int runLength;  // 1: noise
  };
  const Case cases[] = {{1, 1, 2, 1, false, 1},    {64, 64, 2, 1, false, 1},  {64, 64, 4, 2, false, 9},
                        {300, 200, 16, 4, true, 5}, {300, 200, 256, 8, false, 1},
                        {512, 300, 256, 8, false, 40}, {37, 11, 200, 8, true, 3}};
  static GifLib lib;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " colours " << c.colors
                                    << " runs " << c.runLength);
    const std::size_t n = std::size_t(c.width) * c.height;
    Pixels pixels = RandomPixels(n, c.colors, unsigned(c.width + c.runLength));
    for (std::size_t i = 0; i < n; ++i) pixels[i] = pixels[i / std::size_t(c.runLength)];
    TBytes out;
    WriteRLEImageData(out, pixels.data(), c.width, c.height, c.colors, c.bits, c.interlaced);
    const Decoded d = DecodeStream(out);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.pixels, c.interlaced ? Interlace(pixels, c.width, c.height) : pixels);
    EXPECT_LE(d.highestEntry, 4094);
    for (std::size_t i = 1; i < d.codes.size(); ++i)
      if (d.codes[i].code == (1 << (c.bits < 2 ? 2 : c.bits)) && d.highestEntry == 4094) {
        EXPECT_EQ(d.codes[i].width, 12);
      }
    if (lib.ok()) {
      const TBytes file = WrapInGif(out, c.width, c.height, c.bits, c.interlaced);
      MemoryReader reader{&file};
      int error = 0;
      GifFileType* gif = lib.open(&reader, ReadMemory, &error);
      ASSERT_NE(gif, nullptr);
      ASSERT_EQ(lib.slurp(gif), GIF_OK) << gif->Error;
      const SavedImage& image = gif->SavedImages[0];
      EXPECT_EQ(Pixels(image.RasterBits, image.RasterBits + n), pixels);
      lib.close(gif, &error);
    }
  }
  // Noise makes one entry per pixel, so a 300x200 frame refills the table.
  const Pixels noise = RandomPixels(300 * 200, 256, 1);
  TBytes out;
  WriteRLEImageData(out, noise.data(), 300, 200, 256, 8);
  const Decoded d = DecodeStream(out);
  EXPECT_EQ(d.highestEntry, 4094);
  int clears = 0;
  for (std::size_t i = 1; i < d.codes.size(); ++i)
    if (d.codes[i].code == 256) {
      ++clears;
      EXPECT_EQ(d.codes[i].width, 12);
      EXPECT_EQ(d.codes[i + 1].width, 9);
    }
  EXPECT_GE(clears, 10);
}

TEST(RLEEncodeTest, SharesTheFrameRules) {
  TBytes out;
  WriteRLEImageData(out, nullptr, 0, 3, 256, 8);
  EXPECT_EQ(out, (TBytes{0x08, 0x02, 0x01, 0x01, 0x00}));  // the end code alone
  const Pixels bad{0, 1, 2};
  TBytes kept{1};
  EXPECT_THROW(WriteRLEImageData(kept, bad.data(), 3, 1, 2, 1), GIFException);
  EXPECT_EQ(kept, TBytes{1});
}

}  // namespace
}  // namespace lumeno
