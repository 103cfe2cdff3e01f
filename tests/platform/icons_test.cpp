// Icon containers: .ico images against ImageMagick, PE resources from real
// executables and from DLLs linked in the set-up, NE resources from a file
// built byte by byte, and hostile directories.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/gui/icons.h"
#include "platform/iconfile.h"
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

}  // namespace
}  // namespace lumeno
