// PNG reading and writing. Files of every colour type and depth are made here
// by netpbm's PNG writer from pictures built in the test, so the expected
// pixels are the ones put in; libpng's own tool (pngtopam) reads what we
// write. Hostile files are built byte by byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "png_builder.h"
#include "formats/png/pngimage.h"
#include "reference_tools.h"
#include "platform/decodelimits.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::HaveTool;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

constexpr int kWidth = 37, kHeight = 23;

// A picture as 16-bit samples, `channels` per pixel (grey, grey + alpha,
// RGB or RGBA), with `maxval` as netpbm writes it.
struct TSource {
  int channels = 3;
  unsigned maxval = 255;
  std::vector<unsigned> samples;  // kWidth * kHeight * channels
  unsigned At(int x, int y, int c) const { return samples[(std::size_t(y) * kWidth + std::size_t(x)) * channels + c]; }
};

TSource makeSource(int channels, unsigned maxval, unsigned seed = 0) {
  TSource s;
  s.channels = channels;
  s.maxval = maxval;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < channels; ++c) {
        std::uint64_t v = std::uint64_t(x) * 2654435761u + std::uint64_t(y) * 40503u + std::uint64_t(c) * 977u + seed;
        v ^= v >> 13;
        s.samples.push_back(unsigned(v % (std::uint64_t(maxval) + 1)));
      }
  if (maxval == 65535) {
    // Where rounding and truncation to 8 bits part: 511 -> 2 (not 1), 65024 -> 253 (not 254).
    s.samples[0] = 511;
    s.samples[1] = 65024;
  }
  return s;
}

// The picture limited to a few colours (for palette files).
TSource makeFewColours(int channels) {
  TSource s = makeSource(channels, 255);
  for (std::size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = (s.samples[i] / 64) * 85 % 256;
  return s;
}

// The samples of some channels as a netpbm file (P5 for one channel, P6 for three).
TBytes netpbm(const TSource& s, int first, int count) {
  std::ostringstream header;
  header << (count == 1 ? "P5" : "P6") << "\n" << kWidth << " " << kHeight << "\n" << s.maxval << "\n";
  test::TByteBuilder out;
  out.Text(header.str());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = first; c < first + count; ++c) {
        const unsigned v = s.At(x, y, c);
        if (s.maxval > 255) out.Be16(v);
        else out.U8(v);
      }
  return out;
}

// A sample scaled to 8 bits by rounding.
unsigned to8(unsigned v, unsigned maxval) { return (v * 255 + maxval / 2) / maxval; }

struct TRgba {
  unsigned r, g, b, a;
};

TRgba pixelOf(const TBitmap& bitmap, int x, int y) {
  const std::uint8_t* row = bitmap.ScanLine(y);
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf8bit: {
      const TRGBQuad q = bitmap.Palette()[row[x]];
      return {q.Red, q.Green, q.Blue, 255};
    }
    case TPixelFormat::pf24bit: return {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
    case TPixelFormat::pf32bit: return {row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]};
    default: ADD_FAILURE() << "unexpected depth"; return {};
  }
}

TRgba expectedOf(const TSource& s, int x, int y) {
  const auto v = [&](int c) { return to8(s.At(x, y, c), s.maxval); };
  switch (s.channels) {
    case 1: return {v(0), v(0), v(0), 255};
    case 2: return {v(0), v(0), v(0), v(1)};
    case 3: return {v(0), v(1), v(2), 255};
    default: return {v(0), v(1), v(2), v(3)};
  }
}

void expectPixels(const TBitmap& bitmap, const std::function<TRgba(int, int)>& expected, const std::string& what) {
  ASSERT_EQ(bitmap.Width(), kWidth) << what;
  ASSERT_EQ(bitmap.Height(), kHeight) << what;
  int wrong = 0;
  for (int y = 0; y < kHeight && wrong < 5; ++y)
    for (int x = 0; x < kWidth && wrong < 5; ++x) {
      const TRgba got = pixelOf(bitmap, x, y), want = expected(x, y);
      if (got.r != want.r || got.g != want.g || got.b != want.b || got.a != want.a) {
        ++wrong;
        ADD_FAILURE() << what << " at " << x << "," << y << ": got " << got.r << " " << got.g << " " << got.b << " "
                      << got.a << ", want " << want.r << " " << want.g << " " << want.b << " " << want.a;
      }
    }
}

// The colour type byte of IHDR, to be sure a row tests the kind it names.
int colourTypeOf(const TBytes& png) { return png.size() > 25 ? png[25] : -1; }
int bitDepthOf(const TBytes& png) { return png.size() > 24 ? png[24] : -1; }
int interlaceOf(const TBytes& png) { return png.size() > 28 ? png[28] : -1; }

struct TDecodeCase {
  const char* name;
  int channels;        // of the source picture
  unsigned maxval;
  bool fewColours;     // the picture has at most 256 colours
  const char* options; // for pnmtopng
  bool alphaFile;      // the last channel goes in as -alpha
  int colourType, bitDepth;
  TPixelFormat format;
};

const TDecodeCase kDecodeCases[] = {
    {"rgb8", 3, 255, false, "", false, 2, 8, TPixelFormat::pf24bit},
    {"rgb8_interlaced", 3, 255, false, "-interlace", false, 2, 8, TPixelFormat::pf24bit},
    {"rgb16_rounded", 3, 65535, false, "", false, 2, 16, TPixelFormat::pf24bit},
    {"grey8", 1, 255, false, "", false, 0, 8, TPixelFormat::pf8bit},
    {"grey4", 1, 15, false, "", false, 0, 4, TPixelFormat::pf8bit},
    {"grey2_interlaced", 1, 3, false, "-interlace", false, 0, 2, TPixelFormat::pf8bit},
    {"grey1", 1, 1, false, "", false, 0, 1, TPixelFormat::pf8bit},
    {"grey16_rounded", 1, 65535, false, "", false, 0, 16, TPixelFormat::pf8bit},
    {"palette", 3, 255, true, "", false, 3, 8, TPixelFormat::pf8bit},
    {"grey_alpha8", 2, 255, false, "", true, 4, 8, TPixelFormat::pf32bit},
    {"rgba8", 4, 255, false, "", true, 6, 8, TPixelFormat::pf32bit},
    {"rgba8_interlaced", 4, 255, false, "-interlace", true, 6, 8, TPixelFormat::pf32bit},
    {"rgba16_rounded", 4, 65535, false, "", true, 6, 16, TPixelFormat::pf32bit},
};

class PNGDecode : public testing::TestWithParam<TDecodeCase> {};

TEST_P(PNGDecode, GivesThePixelsPutIn) {
  const TDecodeCase& row = GetParam();
  if (!HaveTool("pnmtopng")) GTEST_SKIP() << "pnmtopng not found (Debian netpbm)";
  const TSource source = row.fewColours ? makeFewColours(row.channels) : makeSource(row.channels, row.maxval);
  TempDir dir;
  const int colour = row.alphaFile ? row.channels - 1 : row.channels;
  test::WriteFileBytes(dir.file("in.pnm"), netpbm(source, 0, colour));
  // -force keeps the tool from choosing a palette or another depth itself.
  std::string command = std::string("pnmtopng ") + (row.fewColours ? "" : "-force ") + row.options + " ";
  if (row.alphaFile) {
    test::WriteFileBytes(dir.file("alpha.pgm"), netpbm(source, colour, 1));
    command += "-alpha=" + ShellQuote(dir.file("alpha.pgm")) + " ";
  }
  const auto png = RunCommand(command + ShellQuote(dir.file("in.pnm")));
  ASSERT_TRUE(png) << command;
  ASSERT_EQ(colourTypeOf(*png), row.colourType) << "the tool wrote another kind";
  ASSERT_EQ(bitDepthOf(*png), row.bitDepth) << "the tool wrote another depth";
  ASSERT_EQ(interlaceOf(*png), std::strstr(row.options, "interlace") ? 1 : 0);

  const TPNGDecoded decoded = DecodePNG(*png);
  EXPECT_EQ(decoded.Bitmap.PixelFormat(), row.format);
  EXPECT_EQ(decoded.HasAlpha, row.format == TPixelFormat::pf32bit);
  expectPixels(decoded.Bitmap, [&](int x, int y) { return expectedOf(source, x, y); }, row.name);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PNGDecode, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<TDecodeCase>& info) { return std::string(info.param.name); });

// ---- Byte-level builders for the cases no tool writes

using test::PngChunk;
const TBytes& kSignature = test::kPngSignature;

TBytes ihdr(std::uint32_t width, std::uint32_t height, int depth, int colour) {
  TBytes d = test::TByteBuilder().Be32(width).Be32(height);
  d.insert(d.end(), {std::uint8_t(depth), std::uint8_t(colour), 0, 0, 0});
  return PngChunk("IHDR", d);
}

TBytes deflate(const TBytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  TBytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// A small RGB picture with each row filtered "none".
TBytes rgbPng(int width, int height, const std::function<std::uint8_t(int, int, int)>& sample,
              const std::vector<TBytes>& beforeIdat = {}, const std::vector<TBytes>& afterIdat = {}) {
  TBytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) raw.push_back(sample(x, y, c));
  }
  TBytes file = test::TByteBuilder().Bytes(kSignature).Bytes(ihdr(std::uint32_t(width), std::uint32_t(height), 8, 2));
  for (const TBytes& b : beforeIdat) file.insert(file.end(), b.begin(), b.end());
  const TBytes idat = PngChunk("IDAT", deflate(raw));
  file.insert(file.end(), idat.begin(), idat.end());
  for (const TBytes& a : afterIdat) file.insert(file.end(), a.begin(), a.end());
  const TBytes iend = PngChunk("IEND", {});
  file.insert(file.end(), iend.begin(), iend.end());
  return file;
}

TEST(PNGDecode, PaletteWithTransparencyGivesAlpha) {
  // A 2 x 1 palette picture: index 0 half transparent red, index 1 opaque blue.
  TBytes file = test::TByteBuilder().Bytes(kSignature).Bytes(ihdr(2, 1, 8, 3)).Bytes(PngChunk("PLTE", {255, 0, 0, 0, 0, 255}))
                          .Bytes(PngChunk("tRNS", {128})).Bytes(PngChunk("IDAT", deflate({0, 0, 1}))).Bytes(PngChunk("IEND", {}));
  const TPNGDecoded d = DecodePNG(file);
  ASSERT_EQ(d.Bitmap.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_TRUE(d.HasAlpha);
  const TRgba a = pixelOf(d.Bitmap, 0, 0), b = pixelOf(d.Bitmap, 1, 0);
  EXPECT_EQ(std::vector<unsigned>({a.r, a.g, a.b, a.a}), std::vector<unsigned>({255, 0, 0, 128}));
  EXPECT_EQ(std::vector<unsigned>({b.r, b.g, b.b, b.a}), std::vector<unsigned>({0, 0, 255, 255}));
}

TEST(PNGDecode, AnimatedPngGivesItsDefaultImage) {
  // acTL and fcTL before IDAT, a second frame (fcTL + fdAT of other pixels) after it.
  const auto grey = [](int x, int y, int) { return std::uint8_t(10 * x + y); };
  TBytes actl = PngChunk("acTL", test::TByteBuilder().Be32(2).Be32(0));
  TBytes fctl0 = PngChunk("fcTL", test::TByteBuilder().Be32(0).Be32(4).Be32(3).Be32(0).Be32(0).Bytes({0, 1, 0, 10, 0, 0}));
  TBytes raw;
  for (int y = 0; y < 3; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), 12, 0xEE);
  }
  TBytes fctl1 = PngChunk("fcTL", test::TByteBuilder().Be32(1).Be32(4).Be32(3).Be32(0).Be32(0).Bytes({0, 1, 0, 10, 0, 0}));
  TBytes fdat = PngChunk("fdAT", test::TByteBuilder().Be32(2).Bytes(deflate(raw)));
  const TPNGDecoded d = DecodePNG(rgbPng(4, 3, grey, {actl, fctl0}, {fctl1, fdat}));
  ASSERT_EQ(d.Bitmap.Width(), 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelOf(d.Bitmap, x, y).r, unsigned(10 * x + y));
}

TEST(PNGDecode, TextChunksAreReadInFileOrder) {
  if (!HaveTool("pnmtopng")) GTEST_SKIP() << "pnmtopng not found (Debian netpbm)";
  TempDir dir;
  test::WriteFileBytes(dir.file("in.ppm"), netpbm(makeSource(3, 255), 0, 3));
  const std::string plain = "Title Lake at dawn\nAuthor Somebody\n";
  const std::string compressed = "Comment " + std::string(3000, 'z') + "\n";
  test::WriteFileBytes(dir.file("plain.txt"), ByteSpan(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  test::WriteFileBytes(dir.file("z.txt"),
                       ByteSpan(reinterpret_cast<const std::uint8_t*>(compressed.data()), compressed.size()));
  // The tool writes one kind per file: tEXt with -text, zTXt with -ztxt.
  const auto plainPng = RunCommand("pnmtopng -text " + ShellQuote(dir.file("plain.txt")) + " " + ShellQuote(dir.file("in.ppm")));
  const auto zPng = RunCommand("pnmtopng -ztxt " + ShellQuote(dir.file("z.txt")) + " " + ShellQuote(dir.file("in.ppm")));
  ASSERT_TRUE(plainPng && zPng);
  EXPECT_EQ(DecodePNG(*plainPng).Texts, (std::vector<TPNGText>{{"Title", "Lake at dawn"}, {"Author", "Somebody"}}));
  const std::string zBytes(zPng->begin(), zPng->end());
  ASSERT_NE(zBytes.find("zTXtComment"), std::string::npos);
  EXPECT_EQ(DecodePNG(*zPng).Texts, (std::vector<TPNGText>{{"Comment", std::string(3000, 'z')}}));
}

TEST(PNGDecode, Latin1TextBecomesUtf8AndITXtStaysUtf8) {
  const auto flat = [](int, int, int) { return std::uint8_t(7); };
  TBytes text = {'N', 'o', 't', 'e', 0, 'c', 'a', 'f', 0xE9};  // "café" in Latin-1
  TBytes itxt = {'W', 'h', 'o', 0, 0, 0, 0, 0};
  for (const char c : std::string("\xC3\xA9t\xC3\xA9")) itxt.push_back(std::uint8_t(c));  // "été" in UTF-8
  const TPNGDecoded d = DecodePNG(rgbPng(2, 2, flat, {PngChunk("tEXt", text)}, {PngChunk("iTXt", itxt)}));
  ASSERT_EQ(d.Texts.size(), 2u);
  EXPECT_EQ(d.Texts[0], (TPNGText{"Note", "caf\xC3\xA9"}));
  EXPECT_EQ(d.Texts[1], (TPNGText{"Who", "\xC3\xA9t\xC3\xA9"}));
}

TEST(PNGDecode, AResolutionInMetresIsKept) {
  const auto flat = [](int, int, int) { return std::uint8_t(7); };
  const TPNGDecoded d = DecodePNG(rgbPng(2, 2, flat, {PngChunk("pHYs", test::TByteBuilder().Be32(3780).Be32(2835).Bytes({1}))}));
  EXPECT_EQ(d.Bitmap.XPelsPerMeter(), 3780);
  EXPECT_EQ(d.Bitmap.YPelsPerMeter(), 2835);
}

// ---- Hostile and damaged files: one clear line, nothing allocated in vain

std::string refusal(const TBytes& file, const TDecodeLimits& limits = {}) {
  try {
    DecodePNG(file, limits);
  } catch (const EPNGError& e) {
    return e.what();
  }
  return "(read)";
}

TEST(PNGHostile, EachDamageGivesOneClearLine) {
  const auto pattern = [](int x, int y, int c) { return std::uint8_t(x * 3 + y * 5 + c); };
  const TBytes good = rgbPng(40, 30, pattern);
  const std::size_t idatAt = 8 + 25;

  const std::size_t idatLength = test::ReadBe32At(good, idatAt);
  TBytes badCrc = good;
  badCrc[idatAt + 8 + idatLength] ^= 0x55;
  TBytes badHeaderCrc = good;
  badHeaderCrc[8 + 8 + 3] ^= 1;  // the width, inside IHDR

  // 20000 x 20000 is 400 megapixels, over the default limit.
  TBytes huge = test::TByteBuilder().Bytes(kSignature).Bytes(ihdr(20000, 20000, 8, 2)).Bytes(PngChunk("IDAT", deflate({0, 0, 0, 0}))).Bytes(PngChunk("IEND", {}));
  // Within the limit, but 12 MB of pixels from a 60-byte file.
  TBytes bomb = test::TByteBuilder().Bytes(kSignature).Bytes(ihdr(2000, 2000, 8, 2)).Bytes(PngChunk("IDAT", deflate({0, 1, 2}))).Bytes(PngChunk("IEND", {}));
  // An ancillary chunk that claims 2 GB.
  TBytes claim = test::TByteBuilder().Bytes(kSignature).Bytes(ihdr(2, 2, 8, 2));
  const TBytes claimHeader = test::TByteBuilder().Be32(0x7FFFFFF0).Bytes({'t', 'E', 'X', 't'});
  claim.insert(claim.end(), claimHeader.begin(), claimHeader.end());
  claim.resize(claim.size() + 100, 'a');
  TBytes lengthPast = claim;
  test::Write32At(lengthPast, 33, 0xFFFFFFFF);

  const struct {
    const char* name;
    TBytes file;
    const char* message;
  } rows[] = {
      {"empty", {}, "PNG image is not valid: the file does not start with the PNG signature"},
      {"not png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "PNG image is not valid: the file does not start with the PNG signature"},
      {"cut in the header", TBytes(good.begin(), good.begin() + 20),
       "PNG image is not valid: the IHDR chunk at offset 00000008 runs past the end of the file"},
      {"cut in the image data", TBytes(good.begin(), good.begin() + std::ptrdiff_t(idatAt + 40)),
       "PNG image is not valid: the file ends early"},
      {"bad IDAT CRC", badCrc, "PNG image is not valid: iDAT: CRC error"},
      {"bad IHDR CRC", badHeaderCrc, "PNG image is not valid: iHDR: CRC error"},
      {"over the limit", huge, "Picture too large: 20000 x 20000 pixels (400 megapixels) is more than the limit of 178 megapixels"},
      {"more pixels than the file can hold", bomb,
       "PNG image is not valid: the file is too small to hold a picture of 2000 x 2000 pixels"},
      {"a chunk of 2 GB", claim, "PNG image is not valid: the tEXt chunk at offset 00000021 runs past the end of the file"},
      {"a length past 2^31", lengthPast, "PNG image is not valid: the chunk at offset 00000021 has an impossible length 4294967295"},
  };
  for (const auto& row : rows) EXPECT_EQ(refusal(row.file), row.message) << row.name;
  EXPECT_EQ(refusal(good, TDecodeLimits{0}),
            "Picture too large: 40 x 30 pixels (0 megapixels) is more than the limit of 0 megapixels");
}

TEST(PNGHostile, ATextBombIsDroppedAndThePictureShows) {
  // 40 MB of text deflated to some 40 KB: more than a chunk may inflate to.
  const auto flat = [](int, int, int) { return std::uint8_t(9); };
  TBytes ztxt = {'B', 'o', 'm', 'b', 0, 0};
  const TBytes packed = deflate(TBytes(40u << 20, 'x'));
  ztxt.insert(ztxt.end(), packed.begin(), packed.end());
  const TPNGDecoded d = DecodePNG(rgbPng(3, 3, flat, {PngChunk("zTXt", ztxt), PngChunk("tEXt", {'K', 0, 'v'})}));
  EXPECT_EQ(d.Bitmap.Width(), 3);
  ASSERT_EQ(d.Texts.size(), 1u);
  EXPECT_EQ(d.Texts[0], (TPNGText{"K", "v"}));
}

TEST(PNGHostile, AFileCutAfterItsImageDataStillShows) {
  const auto pattern = [](int x, int y, int c) { return std::uint8_t(x + y + c); };
  TBytes file = rgbPng(5, 4, pattern);
  file.resize(file.size() - 12);  // IEND gone
  EXPECT_EQ(pixelOf(DecodePNG(file).Bitmap, 4, 3).b, 9u);
  // A text chunk after the image data that claims more than the file holds.
  TBytes claim = rgbPng(5, 4, pattern, {}, {PngChunk("tEXt", TBytes(50, 'a'))});
  claim.resize(claim.size() - 12 - 40);
  EXPECT_EQ(pixelOf(DecodePNG(claim).Bitmap, 4, 3).b, 9u);
}

TEST(PNGHostile, EveryTruncationIsRefusedCleanly) {
  const auto pattern = [](int x, int y, int c) { return std::uint8_t(x * 31 + y * 7 + c); };
  const TBytes good = rgbPng(16, 9, pattern, {PngChunk("tEXt", {'a', 0, 'b'})});
  for (std::size_t n = 0; n + 12 < good.size(); ++n) {
    const TBytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_NE(refusal(cut), "(read)") << n;
  }
}

// ---- Writing, read back by libpng's own tool and by our reader

// The picture as pngtopam gives it: 8-bit samples, RGB (P6) or RGBA (P7).
std::optional<TBytes> pngtopam(const std::string& file, bool alpha, int& depth) {
  const auto pam = RunCommand(std::string("pngtopam ") + (alpha ? "-alphapam " : "") + ShellQuote(file));
  if (!pam) return std::nullopt;
  const std::string text(pam->begin(), pam->end());
  std::size_t start = 0;
  if (text.rfind("P7", 0) == 0) {
    const std::size_t end = text.find("ENDHDR\n");
    const std::size_t d = text.find("DEPTH ");
    if (end == std::string::npos || d == std::string::npos) return std::nullopt;
    depth = std::atoi(text.c_str() + d + 6);
    start = end + 7;
  } else if (text.rfind("P6", 0) == 0) {
    int width = 0, height = 0, maxval = 0, used = 0;
    if (std::sscanf(text.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3) return std::nullopt;
    start = std::size_t(used) + 1;  // one white-space byte ends the header
    depth = 3;
  } else {
    return std::nullopt;
  }
  return TBytes(pam->begin() + std::ptrdiff_t(start), pam->end());
}

TBitmap sampleBitmap(TPixelFormat format) {
  TBitmap b(kWidth, kHeight, format);
  if (b.IsIndexed()) {
    TPalette palette;
    for (int i = 0; i < (1 << b.BitsPerPixel()); ++i)
      palette.push_back(RGBQuad(std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5)));
    b.SetPalette(palette);
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (b.IsIndexed()) {
        b.SetIndex(x, y, (x + 3 * y) % (1 << b.BitsPerPixel()));
      } else {
        b.SetPixel(x, y, RGB(std::uint8_t(x * 6), std::uint8_t(y * 11), std::uint8_t(x * y)));
        if (format == TPixelFormat::pf32bit) b.ScanLine(y)[4 * x + 3] = std::uint8_t((x * 7 + y) % 256);
      }
    }
  return b;
}

TEST(PNGWrite, EveryDepthReadsBackExactlyInLibpngsTool) {
  if (!HaveTool("pngtopam")) GTEST_SKIP() << "pngtopam not found (Debian netpbm)";
  for (const TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                    TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                    TPixelFormat::pf32bit}) {
    const TBitmap bitmap = sampleBitmap(format);
    TBytes png;
    EncodePNG(bitmap, {}, png);
    TempDir dir;
    test::WriteFileBytes(dir.file("out.png"), png);
    const bool alpha = format == TPixelFormat::pf32bit;
    int depth = 0;
    const auto samples = pngtopam(dir.file("out.png"), alpha, depth);
    ASSERT_TRUE(samples) << BitsPerPixel(format);
    ASSERT_EQ(depth, alpha ? 4 : 3) << BitsPerPixel(format);
    ASSERT_EQ(samples->size(), std::size_t(kWidth * kHeight * depth));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* s = samples->data() + (std::size_t(y) * kWidth + std::size_t(x)) * std::size_t(depth);
        const TColor c = bitmap.GetPixel(x, y);
        ASSERT_EQ(s[0], GetRValue(c)) << BitsPerPixel(format) << " at " << x << "," << y;
        ASSERT_EQ(s[1], GetGValue(c));
        ASSERT_EQ(s[2], GetBValue(c));
        if (alpha) ASSERT_EQ(s[3], bitmap.ScanLine(y)[4 * x + 3]);
      }
    // And our reader gives the written picture back.
    const TPNGDecoded back = DecodePNG(png);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(back.Bitmap.GetPixel(x, y), bitmap.GetPixel(x, y));
    if (bitmap.IsIndexed()) {
      EXPECT_EQ(colourTypeOf(png), 3);
      EXPECT_EQ(bitDepthOf(png), bitmap.BitsPerPixel());
    }
  }
}

TEST(PNGWrite, A32BitBitmapWithoutAlphaIsWrittenOpaque) {
  // Every fourth byte 0: a drawn bitmap, not a transparent one.
  TBitmap drawn = sampleBitmap(TPixelFormat::pf24bit);
  drawn.SetPixelFormat(TPixelFormat::pf32bit);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) drawn.ScanLine(y)[4 * x + 3] = 0;
  TBytes png;
  EncodePNG(drawn, {}, png);
  EXPECT_EQ(colourTypeOf(png), 2);
  const TPNGDecoded back = DecodePNG(png);
  EXPECT_FALSE(back.HasAlpha);
  EXPECT_EQ(back.Bitmap.GetPixel(5, 6), drawn.GetPixel(5, 6));
}

TEST(PNGWrite, TextChunksGoOutAndComeBack) {
  TPNGEncodeOptions options;
  options.Texts = {{"Thumb::URI", "file:///home/a/photo.jpg"}, {"Thumb::MTime", "1700000000"}, {"Title", "Gr\xC3\xBC\xC3\x9F"}};
  TBytes png;
  EncodePNG(sampleBitmap(TPixelFormat::pf24bit), options, png);
  EXPECT_EQ(DecodePNG(png).Texts, options.Texts);
  // The ASCII ones as tEXt, the other as iTXt.
  const std::string bytes(png.begin(), png.end());
  EXPECT_NE(bytes.find("tEXtThumb::URI"), std::string::npos);
  EXPECT_NE(bytes.find("iTXtTitle"), std::string::npos);
  if (HaveTool("pngtopam")) {
    TempDir dir;
    test::WriteFileBytes(dir.file("t.png"), png);
    const auto listed = RunCommand("pngtopam -text " + ShellQuote(dir.file("t.txt")) + " " + ShellQuote(dir.file("t.png")));
    ASSERT_TRUE(listed);
    const TBytes listing = test::ReadFileBytes(dir.file("t.txt"));
    const std::string text(listing.begin(), listing.end());
    EXPECT_NE(text.find("Thumb::MTime"), std::string::npos) << text;
    EXPECT_NE(text.find("1700000000"), std::string::npos) << text;
  }
}

TEST(PNGWrite, BadKeywordsAndEmptyPicturesAreRefused) {
  for (const std::string& keyword : std::vector<std::string>{"", " lead", "trail ", "two  spaces", std::string(80, 'k'), "tab\there"}) {
    TPNGEncodeOptions options;
    options.Texts = {{keyword, "x"}};
    TBytes out = {1, 2};
    EXPECT_THROW(EncodePNG(sampleBitmap(TPixelFormat::pf24bit), options, out), EPNGError) << keyword;
    EXPECT_EQ(out, (TBytes{1, 2})) << "nothing appended";
  }
  TBytes out;
  EXPECT_THROW(EncodePNG(TBitmap(), {}, out), EPNGError);
}

TEST(PNGWrite, AResolutionGoesOutAsPHYs) {
  TBitmap b = sampleBitmap(TPixelFormat::pf24bit);
  b.SetResolution(11811, 11811);  // 300 dpi
  TBytes png;
  EncodePNG(b, {}, png);
  EXPECT_EQ(DecodePNG(png).Bitmap.XPelsPerMeter(), 11811);
}

TEST(PNGImage, LoadsKeepingItsLimitsAndSavesItsTexts) {
  TPNGImage image;
  image.SetDecodeLimits(TDecodeLimits{1});
  TPNGEncodeOptions options;
  options.Texts = {{"Software", "test"}};
  TBytes png;
  EncodePNG(sampleBitmap(TPixelFormat::pf32bit), options, png);
  image.LoadFromStream(png);
  EXPECT_EQ(image.DecodeLimits().MaxMegapixels, 1);
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.Texts(), options.Texts);
  TBytes again;
  image.SaveToStream(again);
  EXPECT_EQ(DecodePNG(again).Texts, options.Texts);
  // A failed load leaves the picture as it was.
  EXPECT_THROW(image.LoadFromStream(TBytes(png.begin(), png.begin() + 30)), EPNGError);
  EXPECT_EQ(image.Width(), kWidth);
}

}  // namespace
}  // namespace lumeno
