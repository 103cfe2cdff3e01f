// Every TIFF our own reader refuses, through libtiff. Each source picture is
// built here as an uncompressed file; tiffcp (libtiff-tools) makes the
// compressed, tiled and planar variants. Lossless variants must give the
// source back (16-bit samples rounded to 8); JPEG and CMYK ones must match
// tiff2rgba, the library's own converter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../tiff/tiff_builder.h"
#include "formats/libtiff/libtiffimage.h"
#include "formats/libtiff/tiffpicture.h"
#include "formats/tiff/tiffstructure.h"
#include "raw_image.h"
#include "reference_tools.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::ShellQuote;

bool haveTools() { return test::HaveTool("tiffcp") && test::HaveTool("tiff2rgba") && test::HaveTool("convert"); }
#define REQUIRE_TOOLS() \
  if (!haveTools()) GTEST_SKIP() << "tiffcp, tiff2rgba (libtiff-tools) or ImageMagick missing"

enum : std::uint16_t { kMinIsBlack = 1, kRgb = 2, kSeparated = 5 };

// An uncompressed one-strip little-endian file of the picture: grey, grey +
// alpha, RGB, RGBA (unassociated alpha) or, with `cmyk`, four ink samples.
TBytes uncompressedTiff(const test::TRawImage& image, bool cmyk = false) {
  test::TiffBuilder file;
  TBytes pixels;
  const bool deep = image.maxValue > 255;
  for (std::size_t i = 0; i < image.samples.size(); i += deep ? 2 : 1) {
    if (deep) pixels.push_back(image.samples[i + 1]);  // the file is little-endian
    pixels.push_back(image.samples[i]);
  }
  const std::uint32_t at = file.Append(pixels);
  const int colours = cmyk ? 4 : image.channels >= 3 ? 3 : 1;
  const bool alpha = !cmyk && image.channels % 2 == 0;
  auto ifd = file.NewIfd();
  ifd.Long(256, std::uint32_t(image.width)).Long(257, std::uint32_t(image.height));
  ifd.Shorts(258, std::vector<std::uint16_t>(std::size_t(image.channels), deep ? 16 : 8));
  ifd.Short(259, 1).Short(262, cmyk ? kSeparated : colours == 3 ? kRgb : kMinIsBlack);
  ifd.Long(273, at).Short(277, std::uint16_t(image.channels)).Long(278, std::uint32_t(image.height));
  ifd.Long(279, std::uint32_t(pixels.size())).Short(284, 1);
  if (cmyk) ifd.Short(332, 1);  // InkSet: CMYK
  if (alpha) ifd.Short(338, 2);  // ExtraSamples: unassociated alpha
  ifd.Add();
  return file.Bytes();
}

// tiff2rgba's picture, alpha dropped, as 8-bit R, G, B.
TBytes reference(const test::TempDir& dir, const std::string& file) {
  const std::string out = dir.file("reference.tif");
  EXPECT_TRUE(test::RunQuietly("tiff2rgba -c none -n " + ShellQuote(file) + " " + ShellQuote(out)));
  return test::MagickRgb(out).value_or(TBytes{});
}

struct TTiffCase {
  const char* name;
  int channels;
  int maxValue;
  bool cmyk;
  const char* tiffcp;  // options making the variant
  bool exact;          // lossless: the source comes back
};

class LibTiffRead : public ::testing::TestWithParam<TTiffCase> {};

TEST_P(LibTiffRead, VariantsOurReaderRefusesMatchTheSourceOrTiff2rgba) {
  REQUIRE_TOOLS();
  const TTiffCase& c = GetParam();
  test::TempDir dir;
  const test::TRawImage image = test::SyntheticImage(45, 38, c.channels, c.maxValue);
  const std::string source = dir.file("source.tif"), file = dir.file(c.name);
  test::WriteFileBytes(source, uncompressedTiff(image, c.cmyk));
  ASSERT_TRUE(test::RunQuietly(std::string("tiffcp ") + c.tiffcp + " " + ShellQuote(source) + " " + ShellQuote(file)))
      << c.tiffcp;
  const bool alpha = !c.cmyk && c.channels % 2 == 0;

  // Our own reader refuses every one of these (or passes it over).
  {
    TBitmap ours;
    TTiffMessageCollector messages;
    EXPECT_FALSE(ReadTiffIntoBitmap(file, ours, messages)) << "our reader reads " << c.name << " itself";
  }
  TBitmap bitmap;
  TTiffMessageCollector messages;
  ASSERT_TRUE(ReadTiffPicture(file, bitmap, messages)) << (messages.Messages.empty() ? "" : messages.Messages[0]);
  EXPECT_TRUE(messages.Messages.empty());
  ASSERT_EQ(bitmap.Width(), 45);
  ASSERT_EQ(bitmap.Height(), 38);
  EXPECT_EQ(bitmap.PixelFormat(), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  const TBytes ours = test::BitmapSamples(bitmap, alpha);
  if (c.exact)
    EXPECT_TRUE(test::SameSamples(ours, test::ExpectedRgb(image, alpha), 45, alpha ? 4 : 3));
  else
    EXPECT_TRUE(test::SameSamples(ours, reference(dir, file), 45, 3));

  // The same file from memory through the picture class.
  TLibTiffBitmap fromMemory;
  fromMemory.LoadFromStream(test::ReadFileBytes(file));
  EXPECT_TRUE(fromMemory == bitmap);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LibTiffRead,
    ::testing::Values(TTiffCase{"rgb-lzw.tif", 3, 255, false, "-c lzw", true},
                      TTiffCase{"rgb-lzw-predictor.tif", 3, 255, false, "-c lzw:2", true},
                      TTiffCase{"rgb-deflate.tif", 3, 255, false, "-c zip", true},
                      TTiffCase{"rgb-packbits.tif", 3, 255, false, "-c packbits", true},
                      TTiffCase{"rgb-tiled.tif", 3, 255, false, "-t -w 16 -l 16", true},
                      TTiffCase{"rgb-planar.tif", 3, 255, false, "-p separate", true},
                      TTiffCase{"rgb-tiled-planar-deflate.tif", 3, 255, false, "-t -w 32 -l 16 -p separate -c zip", true},
                      TTiffCase{"rgb-jpeg.tif", 3, 255, false, "-c jpeg:75", false},
                      TTiffCase{"rgb-jpeg-as-rgb.tif", 3, 255, false, "-c jpeg:r", false},
                      TTiffCase{"rgba.tif", 4, 255, false, "-c none", true},
                      TTiffCase{"rgba-lzw-tiled.tif", 4, 255, false, "-c lzw -t -w 16 -l 16", true},
                      TTiffCase{"grey-alpha-deflate.tif", 2, 255, false, "-c zip", true},
                      TTiffCase{"grey16.tif", 1, 65535, false, "-c none", true},
                      TTiffCase{"rgb16-lzw.tif", 3, 65535, false, "-c lzw", true},
                      TTiffCase{"rgba16-tiled-deflate.tif", 4, 65535, false, "-t -w 16 -l 16 -c zip", true},
                      TTiffCase{"grey16-alpha-lzw.tif", 2, 65535, false, "-c lzw", true},
                      TTiffCase{"cmyk.tif", 4, 255, true, "-c none", false},
                      TTiffCase{"cmyk-lzw-tiled.tif", 4, 255, true, "-c lzw -t -w 16 -l 16", false}),
    test::TNameOfFile());

// A file our reader reads keeps its result exactly (a 4-bit WhiteIsZero page
// shows 0 as black there, where libtiff would invert it), and runs silently.
TEST(TiffPicture, FilesOurReaderReadsKeepItsPixels) {
  test::TempDir dir;
  test::TiffBuilder file;
  const TBytes pixels = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};  // 4 x 4 pixels, 4 bits each
  const std::uint32_t at = file.Append(pixels);
  file.NewIfd()
      .Long(256, 4).Long(257, 4).Short(258, 4).Short(259, 1).Short(262, 0)
      .Long(273, at).Short(277, 1).Long(278, 4).Long(279, 8).Add();
  const std::string name = dir.file("white-is-zero.tif");
  test::WriteFileBytes(name, file.Bytes());
  TBitmap ours, picture;
  TTiffMessageCollector a, b;
  ASSERT_TRUE(ReadTiffIntoBitmap(name, ours, a));
  ASSERT_TRUE(ReadTiffPicture(name, picture, b));
  EXPECT_TRUE(b.Messages.empty());
  EXPECT_TRUE(picture == ours);
  EXPECT_EQ(picture.GetPixel(0, 0), RGB(0, 0, 0));  // sample 0 is black, as our reader shows it
}

// A page our reader passes over sends the whole file to libtiff, which
// shows the last page; our reader would have shown the first.
TEST(TiffPicture, APagePassedOverSendsTheFileToLibtiff) {
  test::TempDir dir;
  test::TiffBuilder file;
  const std::uint32_t first = file.Append(TBytes(4, 200));
  file.NewIfd().Long(256, 2).Long(257, 2).Short(258, 8).Short(259, 1).Short(262, 1)
      .Long(273, first).Short(277, 1).Long(278, 2).Long(279, 4).Add();
  const std::uint32_t second = file.Append({0x00, 0x80, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00});  // 16-bit LE
  file.NewIfd().Long(256, 2).Long(257, 2).Short(258, 16).Short(259, 1).Short(262, 1)
      .Long(273, second).Short(277, 1).Long(278, 2).Long(279, 8).Add();
  const std::string name = dir.file("two-pages.tif");
  test::WriteFileBytes(name, file.Bytes());
  TBitmap ours;
  TTiffMessageCollector quiet;
  ASSERT_TRUE(ReadTiffIntoBitmap(name, ours, quiet));
  EXPECT_EQ(ours.GetPixel(0, 0), RGB(200, 200, 200));
  TBitmap picture;
  TTiffMessageCollector messages;
  ASSERT_TRUE(ReadTiffPicture(name, picture, messages));
  // 0x8000, 0xFFFF, 0x0080, 0 rounded to 8 bits: 128, 255, 0, 0.
  EXPECT_EQ(picture.GetPixel(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(picture.GetPixel(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(picture.GetPixel(0, 1), RGB(0, 0, 0));
}

// When libtiff refuses the file too, our reader's messages are shown, then
// libtiff's reason; a page our reader did read stays in the bitmap.
TEST(TiffPicture, BothRefusingShowsOurMessagesThenLibtiffsReason) {
  test::TempDir dir;
  test::TiffBuilder file;
  const std::uint32_t at = file.Append(TBytes(64, 0xFF));  // not LZW data
  file.NewIfd().Long(256, 8).Long(257, 8).Shorts(258, {8, 8, 8}).Short(259, 5).Short(262, 2)
      .Long(273, at).Short(277, 3).Long(278, 8).Long(279, 64).Add();
  const std::string name = dir.file("bad-lzw.tif");
  test::WriteFileBytes(name, file.Bytes());
  TBitmap bitmap;
  TTiffMessageCollector messages;
  EXPECT_FALSE(ReadTiffPicture(name, bitmap, messages));
  ASSERT_EQ(messages.Messages.size(), 2u);
  EXPECT_EQ(messages.Messages[0], TiffCompressedMessage("RGB Full Color Image"));
  // libtiff's own words, without the file name the caller shows already.
  EXPECT_FALSE(messages.Messages[1].empty());
  EXPECT_EQ(messages.Messages[1].find(name), std::string::npos) << messages.Messages[1];
  EXPECT_TRUE(bitmap.Empty());

  const std::string text = dir.file("not-a-tiff.tif");
  test::WriteFileBytes(text, TBytes{'h', 'e', 'l', 'l', 'o', ' ', 't', 'i', 'f', 'f'});
  TTiffMessageCollector invalid;
  EXPECT_FALSE(ReadTiffPicture(text, bitmap, invalid));
  ASSERT_GE(invalid.Messages.size(), 1u);
  EXPECT_EQ(invalid.Messages[0], "<" + text + "> is not a valid TIFF file");
}

// A header claiming a huge page is refused from the header: over the limit
// with the limit's message, under it when the data is far too short for
// the page; cut files are refused with a clear text, never read as garbage.
TEST(LibTiffHostile, SizesPastTheLimitOrTheDataAndTruncatedFiles) {
  for (const auto& [width, height] : {std::pair{30000u, 30000u}, std::pair{9000u, 9000u}}) {
    test::TiffBuilder file;
    const std::uint32_t at = file.Append(TBytes(16, 0));
    file.NewIfd().Long(256, width).Long(257, height).Shorts(258, {8, 8, 8}).Short(259, 5).Short(262, 2)
        .Long(273, at).Short(277, 3).Long(278, height).Long(279, 16).Add();
    TLibTiffBitmap bitmap;
    try {
      bitmap.LoadFromStream(file.Bytes());
      FAIL() << width << " x " << height << " from 16 bytes was accepted";
    } catch (const ELibTiffError& e) {
      if (width == 30000)
        EXPECT_EQ(e.Message(), PictureTooLargeMessage(width, height, TDecodeLimits{}));
      else
        EXPECT_NE(e.Message().find("less image data"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(bitmap.Empty());
  }

  REQUIRE_TOOLS();
  test::TempDir dir;
  const std::string source = dir.file("source.tif"), lzw = dir.file("lzw.tif");
  test::WriteFileBytes(source, uncompressedTiff(test::SyntheticImage(64, 48, 3)));
  ASSERT_TRUE(test::RunQuietly("tiffcp -c lzw -r 8 " + ShellQuote(source) + " " + ShellQuote(lzw)));
  const TBytes good = test::ReadFileBytes(lzw);
  int refused = 0;
  for (std::size_t cut = 0; cut < good.size(); cut += std::max<std::size_t>(1, good.size() / 70)) {
    TLibTiffBitmap bitmap;
    try {
      bitmap.LoadFromStream(ByteSpan(good.data(), cut));
    } catch (const ELibTiffError& e) {
      EXPECT_FALSE(e.Message().empty());
      ++refused;
    }
  }
  // tiffcp writes the directory last: every cut loses it or the data before it.
  EXPECT_EQ(refused, int((good.size() + good.size() / 70 - 1) / (good.size() / 70)));

  TLibTiffBitmap limited;
  limited.SetDecodeLimits(TDecodeLimits{1});
  const std::string photo = dir.file("photo.tif"), photoLzw = dir.file("photo-lzw.tif");
  test::WriteFileBytes(photo, uncompressedTiff(test::SyntheticImage(1200, 900, 1)));
  ASSERT_TRUE(test::RunQuietly("tiffcp -c lzw " + ShellQuote(photo) + " " + ShellQuote(photoLzw)));
  try {
    limited.LoadFromFile(photoLzw);
    FAIL() << "a 1.08-megapixel page passed a limit of 1 megapixel";
  } catch (const ELibTiffError& e) {
    EXPECT_EQ(e.Message(), PictureTooLargeMessage(1200, 900, TDecodeLimits{1}));
  }
}

// The shared fixtures our reader refuses (LZW, CCITT, JPEG, BigTIFF) read
// through libtiff and match tiff2rgba. (16-bit grey is left out: tiff2rgba
// does not round it to 8 bits; the table above checks ours does.)
TEST(LibTiffFixtures, FilesOurReaderRefusesMatchTiff2rgba) {
  REQUIRE_TOOLS();
  test::TempDir dir;
  for (const char* name : {"tiff/pillow-hopper_lzw.tif", "tiff/pillow-hopper_g4.tif", "tiff/pillow-pil168.tif",
                           "tiff/pillow-hopper_bigtiff.tif", "tiff/zig-sample-grayscale8-deflate.tiff",
                           "tiff/zig-sample-grayscale8-packbits.tiff"}) {
    LUMENO_REQUIRE_FIXTURE(file, name);
    TBitmap bitmap;
    TTiffMessageCollector messages;
    ASSERT_TRUE(ReadTiffPicture(file, bitmap, messages)) << name;
    EXPECT_TRUE(messages.Messages.empty()) << name;
    EXPECT_TRUE(test::SameSamples(test::BitmapSamples(bitmap, false), reference(dir, file), bitmap.Width(), 3))
        << name;
  }
}

// The structure tree of a tiled and a compressed file, classic and BigTIFF,
// lists every tile and strip where libtiff's own tables put them.
TEST(TiffStructure, TilesAndCompressedStripsAsLibtiffLocatesThem) {
  REQUIRE_TOOLS();
  test::TempDir dir;
  const std::string source = dir.file("source.tif");
  test::WriteFileBytes(source, uncompressedTiff(test::SyntheticImage(45, 38, 3)));
  // -8: BigTIFF, which has a walker of its own (8-byte offsets, 20-byte entries).
  for (const char* options : {"-t -w 16 -l 16 -c zip", "-c lzw -r 5", "-8 -t -w 16 -l 16 -c zip", "-8 -c lzw -r 5"}) {
    SCOPED_TRACE(options);
    const std::string file = dir.file("variant.tif");
    ASSERT_TRUE(test::RunQuietly(std::string("tiffcp ") + options + " " + ShellQuote(source) + " " + ShellQuote(file)));
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const bool tiled = TIFFIsTiled(tif);
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
    for (std::uint32_t i = 0; i < count; ++i)
      expected.emplace_back(TIFFGetStrileOffset(tif, i), TIFFGetStrileByteCount(tif, i));
    TIFFClose(tif);
    EXPECT_EQ(count, tiled ? 9u : 8u);

    const TFileStructure s = ReadTiffStructure(test::ReadFileBytes(file));
    EXPECT_EQ(s.Error, "");
    const std::string name = std::string(tiled ? "Tiles" : "Strips") + " of IFD 0";
    const auto table = std::find_if(s.Roots.begin(), s.Roots.end(), [&](const auto& n) { return n.Name == name; });
    ASSERT_NE(table, s.Roots.end()) << name;
    ASSERT_EQ(table->Children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(table->Children[i].Offset, expected[i].first) << i;
      EXPECT_EQ(table->Children[i].Length, expected[i].second) << i;
    }
  }
}

// The small files kept in tests/data/libtiff (the fuzz seeds, made by
// make_files.sh there) all read, at the size their recipe gives.
TEST(LibTiffData, TheCommittedFilesRead) {
  test::ExpectCommittedFilesRead<TLibTiffBitmap>("libtiff", "rgb16", "rgba", 8);
}

// What standard error receives while `body` runs.
template <class Body>
std::string standardErrorOf(Body body) {
  test::TempDir dir;
  const std::string name = dir.file("stderr.txt");
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  ::close(file);
  body();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  const TBytes bytes = test::ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

// libtiff's warnings (tags out of order, an unknown tag) and errors (data
// that is not LZW) are caught: nothing reaches standard error.
TEST(LibTiffMessages, WarningsAndErrorsAreCaughtNotPrinted) {
  test::TiffBuilder file;
  const std::uint32_t at = file.Append(TBytes(64, 0xFF));
  file.NewIfd().Long(257, 8).Long(256, 8).Shorts(258, {8, 8, 8}).Short(259, 5).Short(262, 2)
      .Long(273, at).Short(277, 3).Long(278, 8).Long(279, 64).Short(65000, 1).Add();
  test::TempDir dir;
  const std::string name = dir.file("noisy.tif");
  test::WriteFileBytes(name, file.Bytes());
  TTiffMessageCollector messages;
  const std::string printed = standardErrorOf([&] {
    TBitmap bitmap;
    EXPECT_FALSE(ReadTiffPicture(name, bitmap, messages));
    TLibTiffBitmap fromMemory;
    EXPECT_THROW(fromMemory.LoadFromStream(file.Bytes()), ELibTiffError);
  });
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(messages.Messages.empty());
}

}  // namespace
}  // namespace lumeno
