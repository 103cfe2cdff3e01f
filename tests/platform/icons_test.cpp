// Icon containers: .ico images against ImageMagick, PE resources from real
// executables and from DLLs linked in the set-up, NE resources from a file
// built byte by byte, and hostile directories.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/gui/icons.h"
#include "platform/iconfile.h"
#include "../data/hostile_files.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::FixturePath;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// ---------------------------------------------------------------- helpers

std::string runCommand(const std::string& command, bool* ok = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (ok) *ok = false;
    return out;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (ok) *ok = status == 0;
  return out;
}

bool haveTool(const std::string& name) {
  bool ok = false;
  runCommand("command -v " + name + " >/dev/null 2>&1", &ok);
  return ok;
}

// ImageMagick's reading of one image of an .ico file as RGBA bytes.
bool magickRgba(const std::string& file, int index, int& width, int& height, std::string& rgba) {
  bool ok = false;
  const std::string spec = "'" + file + "[" + std::to_string(index) + "]'";
  const std::string size = runCommand("convert " + spec + " -format '%w %h' info: 2>/dev/null", &ok);
  if (!ok || std::sscanf(size.c_str(), "%d %d", &width, &height) != 2) return false;
  rgba = runCommand("convert " + spec + " -depth 8 rgba:- 2>/dev/null", &ok);
  return ok && rgba.size() == std::size_t(width) * std::size_t(height) * 4;
}

// Pixels equal; where both are fully transparent the colour does not show and
// is not compared.
::testing::AssertionResult sameIcon(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull()) return ::testing::AssertionFailure() << "null image";
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << a.width() << "x" << a.height() << " vs " << b.width() << "x"
                                         << b.height();
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
      if (p != q)
        return ::testing::AssertionFailure() << "pixel (" << col << "," << row << ") " << std::hex << p
                                             << " vs " << q;
    }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- .ico files

struct IcoCase {
  const char* file;
  int entries;
  int bestWidth;  // size of the image chosen for the 32 x 32 system size
  int bestHeight;
};

const IcoCase kIcoCases[] = {
    {"pillow-black_and_white.ico", 1, 16, 16},
    {"imagers-smile.ico", 2, 32, 32},
    {"pillow-hopper.ico", 1, 16, 16},
    {"imagers-bmp-24bpp-mask.ico", 1, 32, 32},
    {"imagers-bmp-32bpp-alpha.ico", 1, 32, 32},
    {"pillow-python.ico", 3, 32, 32},
    {"winres-en.ico", 3, 32, 32},
    {"imagers-multiple_entries_with_different_bit_depth.ico", 9, 32, 32},
    {"winres-icon.ico", 12, 32, 32},
    {"pillow-pillow.ico", 5, 32, 32},
    {"imagers-png-32bpp-alpha.ico", 1, 32, 32},
    {"imagers-png_l8.ico", 1, 32, 32},
    {"pillow-hopper_draw.ico", 1, 16, 16},
    {"wuffs-hippopotamus.regular.ico", 1, 36, 28},
    {"sdl-sample.ico", 1, 23, 42},
};

class IcoFixture : public ::testing::TestWithParam<IcoCase> {};

TEST_P(IcoFixture, EveryImageMatchesImageMagickAndTheFileIsOneIcon) {
  const IcoCase c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, std::string("ico/") + c.file);
  const TIconFile file = TIconFile::FromFile(path);
  EXPECT_EQ(file.Kind(), TIconContainerKind::Ico);
  ASSERT_EQ(file.GroupCount(), 1);
  EXPECT_EQ(IconCount(path), 1);
  ASSERT_EQ(int(file.Group(0).Entries.size()), c.entries);
  const QImage best = ExtractIcon(path, 0);
  EXPECT_EQ(best.width(), c.bestWidth);
  EXPECT_EQ(best.height(), c.bestHeight);
  EXPECT_TRUE(ExtractIcon(path, 1).isNull()) << "an .ico holds one icon";

  if (!haveTool("convert")) GTEST_SKIP() << "ImageMagick convert not found; pixels not compared";
  for (int i = 0; i < c.entries; ++i) {
    int w = 0, h = 0;
    std::string rgba;
    ASSERT_TRUE(magickRgba(path, i, w, h, rgba)) << "ImageMagick could not read entry " << i;
    QImage expected(reinterpret_cast<const uchar*>(rgba.data()), w, h, w * 4, QImage::Format_RGBA8888);
    EXPECT_TRUE(sameIcon(DecodeIconEntry(file, 0, i), expected.copy())) << c.file << " entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, IcoFixture, ::testing::ValuesIn(kIcoCases),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });


// ---------------------------------------------------------------- icon bitmaps built here

using test::TByteBuilder;
using test::Write16At;
using test::Write32At;

// The bitmap kind of icon image for top-down ARGB pixels: BITMAPINFOHEADER
// with the doubled height, a colour table for indexed depths (the distinct
// colours in order of appearance), the XOR rows bottom-up, then the AND mask
// (1 where alpha is 0). `zeroAlpha` writes 32-bit pixels with alpha 0 so only
// the mask tells transparency.
TBytes iconBitmap(int w, int h, int bpp, const std::vector<std::uint32_t>& px, bool zeroAlpha = false) {
  std::vector<std::uint32_t> palette;
  if (bpp <= 8)
    for (std::uint32_t p : px)
      if (std::find(palette.begin(), palette.end(), p | 0xFF000000u) == palette.end())
        palette.push_back(p | 0xFF000000u);
  TByteBuilder b;
  b.U32(40).U32(std::uint32_t(w)).U32(std::uint32_t(2 * h)).U16(1).U16(unsigned(bpp));
  b.U32(0).U32(0).U32(0).U32(0).U32(std::uint32_t(palette.size())).U32(0);
  for (std::uint32_t p : palette) b.U8(p & 0xFF).U8((p >> 8) & 0xFF).U8((p >> 16) & 0xFF).U8(0);
  const int stride = ((w * bpp + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    TBytes row(std::size_t(stride), 0);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = px[std::size_t(y * w + x)];
      const unsigned index = bpp <= 8 ? unsigned(std::find(palette.begin(), palette.end(), p | 0xFF000000u) - palette.begin()) : 0;
      switch (bpp) {
        case 1: row[x / 8] |= std::uint8_t(index << (7 - x % 8)); break;
        case 4: row[x / 2] |= std::uint8_t(index << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = std::uint8_t(index); break;
        case 16: {
          const unsigned v = (((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31);
          row[2 * x] = std::uint8_t(v); row[2 * x + 1] = std::uint8_t(v >> 8); break;
        }
        case 24: row[3 * x] = p & 0xFF; row[3 * x + 1] = (p >> 8) & 0xFF; row[3 * x + 2] = (p >> 16) & 0xFF; break;
        case 32: row[4 * x] = p & 0xFF; row[4 * x + 1] = (p >> 8) & 0xFF; row[4 * x + 2] = (p >> 16) & 0xFF;
                 row[4 * x + 3] = zeroAlpha ? 0 : std::uint8_t(p >> 24); break;
      }
    }
    b.Bytes(row);
  }
  const int maskStride = ((w + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    TBytes row(std::size_t(maskStride), 0);
    for (int x = 0; x < w; ++x)
      if ((px[std::size_t(y * w + x)] >> 24) == 0) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    b.Bytes(row);
  }
  return b;
}

// An .ico file image holding the given images (each with its width and height).
TBytes icoFile(const std::vector<std::tuple<int, int, TBytes>>& images) {
  TByteBuilder b;
  b.U16(0).U16(1).U16(unsigned(images.size()));
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  for (const auto& [w, h, data] : images) {
    b.U8(std::uint8_t(w)).U8(std::uint8_t(h)).U8(0).U8(0);
    b.U16(1).U16(0).U32(std::uint32_t(data.size())).U32(offset);
    offset += std::uint32_t(data.size());
  }
  for (const auto& image : images) b.Bytes(std::get<2>(image));
  return b;
}

// 5 x 3 pixels, odd width so row padding and bit order show; alpha 0 marks the mask.
const std::vector<std::uint32_t> kSmall = {
    0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF, 0xFF000000,
    0xFF000000, 0x00000000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00,
    0xFFFFFFFF, 0xFF0000FF, 0xFF000000, 0xFF00FF00, 0x00000000,
};
const std::vector<std::uint32_t> kTwoColours = {
    0xFF000000, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0xFF000000,
    0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
    0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0x00000000,
};
const std::vector<std::uint32_t> kAlpha = {
    0x80FF0000, 0xFF00FF00, 0x000000FF, 0x40FFFFFF, 0xFF000000,
    0xFF000000, 0x01000000, 0xFFFF0000, 0x7FFF0000, 0xFF00FF00,
    0xFFFFFFFF, 0xC00000FF, 0xFF000000, 0xFF00FF00, 0x00000000,
};

struct BitmapCase {
  const char* name;
  int bpp;
  const std::vector<std::uint32_t>* pixels;
  bool zeroAlpha;
};

class IconBitmapDepth : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(IconBitmapDepth, XorImageAndMaskGiveThePixels) {
  const BitmapCase c = GetParam();
  const TArgbImage image = DecodeIconBitmap(iconBitmap(5, 3, c.bpp, *c.pixels, c.zeroAlpha));
  ASSERT_EQ(image.Width, 5);
  ASSERT_EQ(image.Height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      std::uint32_t want = (*c.pixels)[std::size_t(y * 5 + x)];
      // Without an alpha channel a pixel is either opaque or masked out.
      if (c.bpp != 32 || c.zeroAlpha) want = (want >> 24) ? (want | 0xFF000000u) : (want & 0xFFFFFFu);
      EXPECT_EQ(image.Pixel(x, y), want) << c.name << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, IconBitmapDepth,
                         ::testing::Values(BitmapCase{"b1", 1, &kTwoColours, false},
                                           BitmapCase{"b4", 4, &kSmall, false},
                                           BitmapCase{"b8", 8, &kSmall, false},
                                           BitmapCase{"b24", 24, &kSmall, false},
                                           BitmapCase{"b32alpha", 32, &kAlpha, false},
                                           BitmapCase{"b32zeroalpha", 32, &kSmall, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconBitmap, RefusesHeadersThatCannotBeRight) {
  TBytes good = iconBitmap(5, 3, 24, kSmall);
  struct Case { const char* name; std::size_t at; std::uint32_t value; bool word; };
  const Case cases[] = {
      {"header size 8", 0, 8, false},       {"header larger than data", 0, 100000, false},
      {"width 0", 4, 0, false},             {"negative width", 4, 0xFFFFFFFB, false},
      {"height 0", 8, 0, false},            {"height 1 (no rows)", 8, 1, false},
      {"absurd width", 4, 0x7FFFFFFF, false}, {"absurd height", 8, 0x7FFFFFFE, false},
      {"depth 7", 14, 7, true},             {"RLE compression", 16, 1, false},
      {"more rows than bytes", 8, 400, false},
  };
  for (const Case& c : cases) {
    TBytes bad = good;
    if (c.word) Write16At(bad, c.at, c.value); else Write32At(bad, c.at, c.value);
    EXPECT_THROW(DecodeIconBitmap(bad), EInvalidGraphic) << c.name;
  }
  // A missing mask is no reason to refuse: the pixels stay opaque.
  TBytes noMask(good.begin(), good.end() - 12);
  const TArgbImage image = DecodeIconBitmap(noMask);
  EXPECT_EQ(image.Pixel(3, 0), 0xFFFFFFFFu);
}

TEST(IcoFile, CountAndExtractionFromABuiltFile) {
  TempDir dir;
  const std::string path = dir.file("two.ico");
  // 16 x 16 and 32 x 32 images: the 32 x 32 one is chosen wherever it is.
  std::vector<std::uint32_t> big(32 * 32, 0xFF00FF00), little(16 * 16, 0xFFFF0000);
  big[0] = 0;
  WriteFileBytes(path, icoFile({{16, 16, iconBitmap(16, 16, 8, little)}, {32, 32, iconBitmap(32, 32, 24, big)}}));
  EXPECT_EQ(IconCount(path), 1);
  const QImage image = ExtractIcon(path, 0);
  ASSERT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(image.pixel(5, 5), 0xFF00FF00u);
  EXPECT_TRUE(ExtractIcon(path, -1).isNull());

  // The same file grown past the size from which files are mapped rather
  // than read (the tail is a hole in the file, so this costs no disk).
  const std::string grown = dir.file("grown.ico");
  std::filesystem::copy_file(path, grown);
  std::filesystem::resize_file(grown, std::uintmax_t(40) << 20);
  EXPECT_EQ(IconCount(grown), 1);
  EXPECT_TRUE(sameIcon(ExtractIcon(grown, 0), image));
  // Copies share the mapping, which lives as long as any of them.
  const TIconFile kept = TIconFile::FromFile(grown);
  const TIconFile copy = kept;
  EXPECT_TRUE(sameIcon(ExtractIcon(copy, 0), image));
}

TEST(IcoFile, TheImageNearestTheSystemSizeIsChosen) {
  struct Image { int size, bpp; };
  struct Case {
    const char* name;
    std::vector<Image> images;
    int chosen;  // index into images
  };
  const Case cases[] = {
      {"exact size over first", {{16, 32}, {32, 8}, {48, 32}}, 1},
      {"deeper of two exact sizes", {{32, 4}, {32, 24}, {32, 8}}, 1},
      {"larger of two equally near", {{16, 32}, {48, 8}}, 1},
      {"nearer small over far large", {{24, 8}, {64, 32}}, 0},
      {"single image of any size", {{20, 1}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::tuple<int, int, TBytes>> images;
    for (const Image& i : c.images) {
      std::vector<std::uint32_t> px(std::size_t(i.size * i.size), 0xFF000000u | std::uint32_t(i.size));
      images.emplace_back(i.size, i.size, iconBitmap(i.size, i.size, i.bpp, px));
    }
    const TIconFile file{icoFile(images)};
    EXPECT_EQ(file.BestEntry(0), c.chosen) << c.name;
    const QImage icon = ExtractIcon(file, 0);
    EXPECT_EQ(icon.width(), c.images[std::size_t(c.chosen)].size) << c.name;
  }
}

// ---------------------------------------------------------------- hostile .ico directories

TEST(IcoFile, HostileDirectoriesGiveNoIconAndNoCrash) {
  TempDir dir;
  const TBytes image = iconBitmap(5, 3, 24, kSmall);
  struct Case { const char* name; int expectedCount; TBytes data; };
  std::vector<Case> cases;
  cases.push_back({"count 0", 0, icoFile({})});
  TBytes offsetPast = icoFile({{5, 3, image}});
  Write32At(offsetPast, 6 + 12, 1u << 30);
  cases.push_back({"offset past the end", 0, offsetPast});
  TBytes sizePast = icoFile({{5, 3, image}});
  Write32At(sizePast, 6 + 8, 0xFFFFFFFFu);
  cases.push_back({"size past the end (image still whole)", 1, sizePast});
  TBytes countHigh = icoFile({{5, 3, image}});
  Write16At(countHigh, 4, 65535);
  cases.push_back({"count beyond the directory", 1, countHigh});
  TBytes cut = icoFile({{5, 3, image}});
  cut.resize(cut.size() - 40);
  cases.push_back({"pixels cut short", 1, cut});
  cases.push_back({"header only", 0, TBytes{0, 0, 1, 0}});
  cases.push_back({"not an icon", 0, TBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}});
  for (const Case& c : cases) {
    const std::string path = dir.file("bad.ico");
    WriteFileBytes(path, c.data);
    EXPECT_EQ(IconCount(path), c.expectedCount) << c.name;
    (void)ExtractIcon(path, 0);  // must return, whatever it holds
  }
  EXPECT_EQ(IconCount(dir.file("missing.ico")), 0);
  EXPECT_TRUE(ExtractIcon(dir.file("missing.ico"), 0).isNull());
}

TEST(IcoFile, EveryTruncationOfRealFilesFailsCleanly) {
  for (const char* name : {"imagers-smile.ico", "pillow-python.ico", "imagers-png-32bpp-alpha.ico"}) {
    LUMENO_REQUIRE_FIXTURE(path, std::string("ico/") + name);
    const TBytes whole = ReadFileBytes(path);
    for (std::size_t n = 0; n < whole.size(); n += 1 + n / 64) {
      try {
        const TIconFile file{TBytes(whole.begin(), whole.begin() + std::ptrdiff_t(n))};
        for (int g = 0; g < file.GroupCount(); ++g) {
          const TIconGroupInfo group = file.Group(g);
          for (std::size_t e = 0; e < group.Entries.size(); ++e) {
            const auto& info = group.Entries[e];
            ASSERT_LE(info.Offset + info.Size, n) << name << " cut at " << n;
            (void)DecodeIconEntry(file, g, int(e));
          }
        }
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

TEST(IcoFile, EdgeFixturesDecodeOrFailCleanly) {
  // The lenient directory depth and the short mask still give a picture; a
  // wrong size field must not crash whatever it gives.
  for (const char* name : {"imagers-lenient-bpp.ico", "imagers-truncated_mask_32bpp.ico"}) {
    LUMENO_REQUIRE_FIXTURE(path, std::string("ico/") + name);
    EXPECT_FALSE(ExtractIcon(path, 0).isNull()) << name;
  }
  LUMENO_REQUIRE_FIXTURE(bad, "ico/imagers-bad-smile-incorrect-image-length.ico");
  EXPECT_EQ(IconCount(bad), 1);
  (void)ExtractIcon(bad, 0);
}

// ---------------------------------------------------------------- PE files

struct PeCase {
  const char* file;
  int groups;
  int width, height;  // of icon 0, 0 when there is none
};

const PeCase kPeCases[] = {
    {"winres-vs32-icons.exe", 1, 32, 32},   {"winres-vs64-icons.exe", 2, 32, 32},
    {"pelite-Demo.dll", 1, 48, 48},          {"pelite-Demo64.dll", 1, 48, 48},
    {"winres-notend-icons.exe", 1, 32, 32}, {"winres-signed-icons.exe", 1, 32, 32},
    {"winres-vs32-noicons.exe", 0, 0, 0},
};

class PeFixture : public ::testing::TestWithParam<PeCase> {};

TEST_P(PeFixture, GroupsAreCountedAndTheirBestImageExtracted) {
  const PeCase c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, std::string("pe/") + c.file);
  EXPECT_EQ(TIconFile::FromFile(path).Kind(), TIconContainerKind::Pe);
  EXPECT_EQ(IconCount(path), c.groups);
  const QImage icon = ExtractIcon(path, 0);
  EXPECT_EQ(icon.width(), c.width);
  EXPECT_EQ(icon.height(), c.height);
  EXPECT_TRUE(ExtractIcon(path, c.groups).isNull());
}

INSTANTIATE_TEST_SUITE_P(Files, PeFixture, ::testing::ValuesIn(kPeCases), [](const auto& info) {
  std::string n = info.param.file;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(PeFile, ResourceImagesAreTheBytesOfTheSourceIcon) {
  // These executables were made from the same icon as winres-icon.ico: every
  // image found through RT_GROUP_ICON -> RT_ICON must be one of its images.
  LUMENO_REQUIRE_FIXTURE(icoPath, "ico/winres-icon.ico");
  const TIconFile ico = TIconFile::FromFile(icoPath);
  for (const char* name : {"winres-vs32-icons.exe", "winres-vs64-icons.exe", "winres-notend-icons.exe",
                           "winres-signed-icons.exe"}) {
    LUMENO_REQUIRE_FIXTURE(path, std::string("pe/") + name);
    const TIconFile pe = TIconFile::FromFile(path);
    ASSERT_GE(pe.GroupCount(), 1);
    const auto& entries = pe.Group(0).Entries;
    ASSERT_EQ(entries.size(), ico.Group(0).Entries.size()) << name;
    for (const auto& e : entries) {
      const ByteSpan bytes = pe.EntryData(e);
      bool found = false;
      for (const auto& source : ico.Group(0).Entries) {
        const ByteSpan s = ico.EntryData(source);
        found = found || std::equal(bytes.begin(), bytes.end(), s.begin(), s.end());
      }
      EXPECT_TRUE(found) << name << ": a " << e.Width << "x" << e.Height << " image is not the source's";
    }
    // The extracted icon is the source's 32 x 32 32-bit image, pixel for pixel.
    EXPECT_TRUE(sameIcon(ExtractIcon(pe, 0), ExtractIcon(ico, 0))) << name;
  }
}

TEST(PeFile, MalformedResourceDirectoryFailsCleanly) {
  LUMENO_REQUIRE_FIXTURE(path, "pe/winres-invalid_rsrc.exe");
  const int count = IconCount(path);
  EXPECT_LE(count, 1);
  for (int i = 0; i < count; ++i) (void)ExtractIcon(path, i);
}

// Links a DLL with mingw-w64: one group per .ico given, in that order.
bool linkIconDll(const TempDir& dir, const std::vector<std::string>& icons, const std::string& arch,
                 const std::string& out) {
  if (!haveTool(arch + "-w64-mingw32-windres") || !haveTool(arch + "-w64-mingw32-ld")) return false;
  std::ofstream rc(dir.file("icons.rc"));
  for (std::size_t i = 0; i < icons.size(); ++i) rc << (i + 1) << " ICON \"" << icons[i] << "\"\n";
  rc.close();
  bool ok = false;
  runCommand("cd '" + dir.path().string() + "' && " + arch + "-w64-mingw32-windres icons.rc -O coff -o icons.o && " +
                 arch + "-w64-mingw32-ld --dll -e 0 -o '" + out + "' icons.o",
             &ok);
  return ok;
}

// The .rsrc section's file offset in a linked DLL (read independently of the
// reader under test: DOS header, COFF header, section table).
std::size_t rsrcOffset(const TBytes& pe) {
  const std::size_t header = test::Read32At(pe, 0x3C);
  const std::size_t sections = header + 24 + test::Read16At(pe, header + 20);
  for (unsigned i = 0; i < test::Read16At(pe, header + 6); ++i)
    if (std::memcmp(&pe[sections + 40 * i], ".rsrc", 5) == 0) return test::Read32At(pe, sections + 40 * i + 20);
  return 0;
}

class LinkedDll : public ::testing::TestWithParam<const char*> {};

TEST_P(LinkedDll, GroupsComeInResourceOrderWithTheirOwnImages) {
  TempDir dir;
  std::vector<std::string> names;
  std::vector<std::uint32_t> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    std::vector<std::uint32_t> px(32 * 32, colours[i]), little(16 * 16, 0xFF000000);
    px[std::size_t(i)] = 0;  // a masked pixel whose place tells the icons apart
    names.push_back("icon" + std::to_string(i) + ".ico");
    WriteFileBytes(dir.file(names.back()),
                   icoFile({{16, 16, iconBitmap(16, 16, 4, little)}, {32, 32, iconBitmap(32, 32, 8, px)}}));
  }
  const std::string dll = dir.file("icons.dll");
  if (!linkIconDll(dir, names, GetParam(), dll))
    GTEST_SKIP() << GetParam() << "-w64-mingw32 windres/ld not found (Debian mingw-w64); DLL not built";
  EXPECT_EQ(TIconFile::FromFile(dll).Kind(), TIconContainerKind::Pe);
  ASSERT_EQ(IconCount(dll), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(sameIcon(ExtractIcon(dll, i), ExtractIcon(dir.file(names[std::size_t(i)]), 0))) << i;
    EXPECT_EQ(qAlpha(ExtractIcon(dll, i).pixel(i, 0)), 0);
  }

  // Damage the resource tree: aim every directory entry at the root (a loop),
  // or every data entry past the end of the file. Nothing may hang or crash.
  const TBytes whole = ReadFileBytes(dll);
  const std::size_t root = rsrcOffset(whole);
  ASSERT_GT(root, 0u);
  TBytes loop = whole;
  for (std::size_t o = root + 16; o + 8 <= root + 16 + 8 * 2; o += 8) Write32At(loop, o + 4, 0x80000000u);
  WriteFileBytes(dir.file("loop.dll"), loop);
  EXPECT_EQ(IconCount(dir.file("loop.dll")), 0);
  TBytes farData = whole;
  for (std::size_t o = root; o + 16 <= whole.size() && o < root + 4096; o += 4)
    if (farData[o + 3] == 0 && farData[o + 7] == 0 && farData[o] == 0 && farData[o + 1] == 0x10) Write32At(farData, o, 0x7FFFFFF0u);
  WriteFileBytes(dir.file("far.dll"), farData);
  for (int i = 0; i < IconCount(dir.file("far.dll")); ++i) (void)ExtractIcon(dir.file("far.dll"), i);
  // Every prefix of the file.
  for (std::size_t n = 0; n < whole.size(); n += 1 + n / 32) {
    try {
      const TIconFile cut{TBytes(whole.begin(), whole.begin() + std::ptrdiff_t(n))};
      for (int g = 0; g < cut.GroupCount(); ++g) (void)ExtractIcon(cut, g);
    } catch (const EInvalidGraphic&) {
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Arch, LinkedDll, ::testing::Values("i686", "x86_64"));

// ---------------------------------------------------------------- NE files (.icl)

// A minimal NE image with icon resources, from the public NE layout:
//   0x00 DOS header: "MZ", e_lfanew (0x3C) = 0x40
//   0x40 NE header (64 bytes): "NE"; word at 0x24 = offset of the resource
//        table from the NE header (0x40, so the table is at 0x80); word at
//        0x26 = offset of the resident-name table (just past the resources)
//   0x80 resource table: alignment shift 4 (16-byte units), then
//        TYPEINFO { type 0x8003 RT_ICON, count, reserved dword } + NAMEINFO[]
//        TYPEINFO { type 0x800E RT_GROUP_ICON, count, reserved } + NAMEINFO[]
//        NAMEINFO = { offset, length (both in units), flags 0x1C30,
//                     id (0x8000 | n), handle 0, usage 0 }
//        type 0 ends the table, then an empty name list (one 0 byte)
//   data  each resource at a 16-byte boundary; a group is a GRPICONDIR
//        (reserved 0, type 1, count) with 14-byte entries ending in the icon id
TBytes neFile(const std::vector<TBytes>& icons, const std::vector<std::vector<int>>& groups) {
  TByteBuilder b;
  b.Text("MZ").PadTo(0x3C).U32(0x40).Text("NE").PadTo(0x80);
  Write16At(b.Data(), 0x40 + 0x24, 0x40);
  b.U16(4);
  const std::size_t iconType = b.Size();
  b.U16(0x8003).U16(unsigned(icons.size())).U32(0).Fill(12 * icons.size());
  const std::size_t groupType = b.Size();
  b.U16(0x800E).U16(unsigned(groups.size())).U32(0).Fill(12 * groups.size());
  b.U16(0).U8(0);
  Write16At(b.Data(), 0x40 + 0x26, unsigned(b.Size() - 0x40));
  const auto place = [&](std::size_t nameInfo, const TBytes& data, unsigned id) {
    b.PadTo((b.Size() + 15) & ~std::size_t(15));
    Write16At(b.Data(), nameInfo, unsigned(b.Size() >> 4));
    Write16At(b.Data(), nameInfo + 2, unsigned((data.size() + 15) >> 4));
    Write16At(b.Data(), nameInfo + 4, 0x1C30);
    Write16At(b.Data(), nameInfo + 6, 0x8000 | id);
    b.Bytes(data);
  };
  for (std::size_t i = 0; i < icons.size(); ++i) place(iconType + 8 + 12 * i, icons[i], unsigned(i + 1));
  for (std::size_t g = 0; g < groups.size(); ++g) {
    TByteBuilder dir;
    dir.U16(0).U16(1).U16(unsigned(groups[g].size()));
    for (int id : groups[g]) {
      // An id with no icon (to build a broken library) is listed as 32 x 32.
      const bool present = id >= 1 && std::size_t(id) <= icons.size();
      const TArgbImage probe = present ? DecodeIconBitmap(icons[std::size_t(id - 1)]) : TArgbImage{32, 32, {}};
      dir.U8(std::uint8_t(probe.Width)).U8(std::uint8_t(probe.Height)).U8(0).U8(0);
      dir.U16(1).U16(0).U32(present ? std::uint32_t(icons[std::size_t(id - 1)].size()) : 100u);
      dir.U16(unsigned(id));
    }
    place(groupType + 8 + 12 * g, dir, unsigned(g + 1));
  }
  return b;
}

// Many thousand group names aimed at one 256-entry directory: the groups are
// counted from the table, and only the one asked for is read.
TEST(IconContainers, ManyGroupsNamingOneDirectoryAreReadWhenAskedFor) {
  const struct {
    const char* name;
    TBytes bytes;
    TIconContainerKind kind;
    int groups;
  } rows[] = {
      {"PE", hostile::PeManyIconGroups(), TIconContainerKind::Pe, 131070},
      {"NE", hostile::NeManyIconGroups(), TIconContainerKind::Ne, 120000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TIconFile file{row.bytes};
    EXPECT_EQ(file.Kind(), row.kind);
    ASSERT_EQ(file.GroupCount(), row.groups);
    for (int g : {0, row.groups / 2, row.groups - 1}) {
      const TIconGroupInfo group = file.Group(g);
      ASSERT_EQ(group.Entries.size(), 256u) << g;
      EXPECT_EQ(group.Entries[255].Width, 1);
      EXPECT_EQ(group.Entries[255].BitCount, 32);
    }
    EXPECT_THROW(file.Group(row.groups), std::out_of_range);
    const QImage icon = ExtractIcon(file, row.groups - 1);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(1, 1));
    EXPECT_EQ(icon.pixel(0, 0), qRgba(0, 0, 255, 255));
  }
}

TEST(IconBitmap, TheDecodedSizeLimitReachesTheImageDecoder) {
  // A 4000 x 4000 32-bit icon image: 16 megapixels, all its bytes present.
  const TBytes image =
      TByteBuilder().U32(40).U32(4000).U32(8000).U16(1).U16(32).Fill(24).Fill(std::size_t(4000) * 4000 * 4, 0xFF);
  TDecodeLimits limits;
  limits.MaxMegapixels = 15;
  try {
    (void)DecodeIconBitmap(image, limits);
    ADD_FAILURE() << "decoded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Picture too large: 4000 x 4000 pixels (16 megapixels) is more than the limit of 15 megapixels");
  }
  EXPECT_EQ(DecodeIconBitmap(image).Width, 4000);
}

TEST(NeFile, IconGroupsOfAnIconLibrary) {
  TempDir dir;
  std::vector<std::uint32_t> red(32 * 32, 0xFFFF0000), green(16 * 16, 0xFF00FF00), blue(32 * 32, 0xFF0000FF);
  red[33] = 0;
  const std::vector<TBytes> icons = {iconBitmap(32, 32, 4, red), iconBitmap(16, 16, 1, green),
                                     iconBitmap(32, 32, 32, blue)};
  const std::string path = dir.file("library.icl");
  WriteFileBytes(path, neFile(icons, {{2, 1}, {2}, {3}}));
  EXPECT_EQ(TIconFile::FromFile(path).Kind(), TIconContainerKind::Ne);
  ASSERT_EQ(IconCount(path), 3);
  const QImage first = ExtractIcon(path, 0), second = ExtractIcon(path, 1), third = ExtractIcon(path, 2);
  ASSERT_EQ(first.size(), QSize(32, 32));  // the 32 x 32 image of the group, not its first
  EXPECT_EQ(first.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(qAlpha(first.pixel(1, 1)), 0);
  ASSERT_EQ(second.size(), QSize(16, 16));
  EXPECT_EQ(second.pixel(15, 15), 0xFF00FF00u);
  EXPECT_EQ(third.pixel(4, 4), 0xFF0000FFu);

  // Damage: an alignment shift that throws offsets past the end, a group that
  // names a missing icon, a type count far beyond the table, every prefix.
  TBytes whole = neFile(icons, {{2, 1}, {7}});
  struct Case { const char* name; std::size_t at; unsigned value; };
  for (const Case& c : {Case{"shift 15", 0x80, 15}, Case{"shift 200", 0x80, 200}, Case{"icon count 65535", 0x84, 65535},
                        Case{"table offset past end", 0x64, 0xFFFF}}) {
    TBytes bad = whole;
    Write16At(bad, c.at, c.value);
    WriteFileBytes(path, bad);
    for (int i = 0; i < IconCount(path); ++i) (void)ExtractIcon(path, i);
  }
  WriteFileBytes(path, whole);
  EXPECT_EQ(IconCount(path), 2);
  EXPECT_TRUE(ExtractIcon(path, 1).isNull()) << "a group whose icon is missing gives no icon";
  for (std::size_t n = 0; n < whole.size(); n += 7) {
    try {
      const TIconFile cut{TBytes(whole.begin(), whole.begin() + std::ptrdiff_t(n))};
      for (int g = 0; g < cut.GroupCount(); ++g) (void)ExtractIcon(cut, g);
    } catch (const EInvalidGraphic&) {
    }
  }
}

}  // namespace
}  // namespace lumeno
