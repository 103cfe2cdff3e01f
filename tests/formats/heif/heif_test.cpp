// HEIF and AVIF reading against libheif's own command-line decoder, on files
// that the library's encoder tool makes in the test from pictures built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/heif/heifimage.h"
#include "formats/heif/heifstructure.h"
#include "raw_image.h"
#include "reference_tools.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::ShellQuote;

bool haveTools() { return test::HaveTool("heif-enc") && test::HaveTool("heif-convert") && test::HaveTool("convert"); }
#define REQUIRE_TOOLS() \
  if (!haveTools()) GTEST_SKIP() << "heif-enc, heif-convert (libheif-examples) or ImageMagick missing"

// Writes the picture as PNG (heif-enc reads PNG) and encodes it with `options`.
std::string encode(const test::TempDir& dir, const std::string& name, const test::TRawImage& image,
                   const std::string& options) {
  const std::string pnm = dir.file(name + (image.channels % 2 == 0 ? ".pam" : ".pnm"));
  const std::string png = dir.file(name + ".png");
  const std::string out = dir.file(name);
  test::WritePnm(pnm, image);
  EXPECT_TRUE(test::RunQuietly("convert " + ShellQuote(pnm) + (image.maxValue > 255 ? " -depth 16 " : " -depth 8 ") +
                               ShellQuote(png)));
  EXPECT_TRUE(test::RunQuietly("heif-enc " + options + " -o " + ShellQuote(out) + " " + ShellQuote(png)))
      << "heif-enc " << options;
  return out;
}

// What libheif's own decoder makes of the file, as 8-bit samples.
TBytes reference(const test::TempDir& dir, const std::string& file, bool alpha) {
  const std::string png = file + ".reference.png";
  EXPECT_TRUE(test::RunQuietly("heif-convert " + ShellQuote(file) + " " + ShellQuote(png)));
  const auto samples = alpha ? test::MagickRgba(png) : test::MagickRgb(png);
  EXPECT_TRUE(samples.has_value());
  return samples.value_or(TBytes{});
}

struct THeifCase {
  const char* name;
  const char* options;
  int channels;
  bool lossless;
};

class HeifRead : public ::testing::TestWithParam<THeifCase> {};

// Lossy files must match the library's own decoder exactly (the same code
// makes both); lossless ones must also give back the very picture encoded.
TEST_P(HeifRead, MatchesTheLibrarysDecoderAndLosslessTheSource) {
  REQUIRE_TOOLS();
  const THeifCase& c = GetParam();
  test::TempDir dir;
  const test::TRawImage image = test::SyntheticImage(67, 45, c.channels);
  const std::string file = encode(dir, c.name, image, c.options);
  const bool alpha = c.channels % 2 == 0;

  THEIFBitmap bitmap;
  bitmap.LoadFromFile(file);
  ASSERT_EQ(bitmap.Width(), 67);
  ASSERT_EQ(bitmap.Height(), 45);
  EXPECT_EQ(bitmap.PixelFormat(), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  const TBytes ours = test::BitmapSamples(bitmap, alpha);
  EXPECT_TRUE(test::SameSamples(ours, reference(dir, file, alpha), 67, alpha ? 4 : 3));
  if (c.lossless) {
    EXPECT_TRUE(test::SameSamples(ours, test::ExpectedRgb(image, alpha), 67, alpha ? 4 : 3));
  }
}

// heif-enc turns RGB into YCbCr even when lossless, so only grey pictures
// come back exactly.
const char* const kLossless = "-L";

INSTANTIATE_TEST_SUITE_P(
    Files, HeifRead,
    ::testing::Values(THeifCase{"lossy.heic", "-q 50", 3, false}, THeifCase{"lossy.avif", "-A -q 50", 3, false},
                      THeifCase{"grey-lossless.heic", kLossless, 1, true},
                      THeifCase{"grey-lossless.avif", "-A -L", 1, true}, THeifCase{"alpha.heic", "-q 70", 4, false},
                      THeifCase{"alpha.avif", "-A -q 70", 4, false},
                      THeifCase{"grey-alpha-lossless.avif", "-A -L", 2, true}),
    test::TNameOfFile());

// Ten bits a sample are rounded to eight, not cut.
TEST(HeifDeep, TenBitSamplesAreRoundedToEight) {
  REQUIRE_TOOLS();
  if (!test::HaveTool("pngtopnm")) GTEST_SKIP() << "pngtopnm (netpbm) missing";
  test::TempDir dir;
  const test::TRawImage image = test::SyntheticImage(40, 24, 3, 65535);
  const std::string file = encode(dir, "deep.heic", image, "-b 10 -q 90");
  THEIFBitmap bitmap;
  bitmap.LoadFromFile(file);
  // The reference decoder writes the ten bits shifted into a 16-bit PNG.
  const std::string png = file + ".png";
  ASSERT_TRUE(test::RunQuietly("heif-convert " + ShellQuote(file) + " " + ShellQuote(png)));
  const auto ppm = test::RunCommand("pngtopnm " + ShellQuote(png));
  ASSERT_TRUE(ppm.has_value());
  const std::size_t pixels = 40 * 24 * 3 * 2;
  ASSERT_GE(ppm->size(), pixels);
  const std::uint8_t* deep = ppm->data() + ppm->size() - pixels;
  TBytes expected;
  bool anyRoundedUp = false;
  for (std::size_t i = 0; i < pixels; i += 2) {
    const unsigned v16 = unsigned(deep[i]) << 8 | deep[i + 1];
    ASSERT_EQ(v16 & 63, 0u) << "not ten bits shifted";
    const unsigned v10 = v16 >> 6;
    const unsigned rounded = (v10 * 255 + 511) / 1023;
    anyRoundedUp = anyRoundedUp || rounded != v10 >> 2;
    expected.push_back(std::uint8_t(rounded));
  }
  EXPECT_TRUE(anyRoundedUp) << "the picture does not tell rounding from truncation";
  EXPECT_TRUE(test::SameSamples(test::BitmapSamples(bitmap, false), expected, 40, 3));
}

// The offset of the first box of `type` at or after `from` (a plain search:
// the files here are small and written by one tool).
std::size_t findBox(const TBytes& file, const char* type, std::size_t from = 0) {
  for (std::size_t i = from + 4; i + 4 <= file.size(); ++i)
    if (std::memcmp(file.data() + i, type, 4) == 0) return i - 4;
  return std::string::npos;
}


// heif-enc's item locations as the bytes hold them (iloc version 0 or 1,
// field sizes 0 or 4): where each item's base offset and extent offsets lie.
struct TIlocItem {
  unsigned id = 0, method = 0;
  std::size_t baseAt = 0;  // 0 when the base offset takes no bytes
  std::vector<std::size_t> offsetAt;
  std::vector<std::uint32_t> length;
};
std::vector<TIlocItem> ilocItems(const TBytes& file) {
  const std::size_t iloc = findBox(file, "iloc");
  const int version = file[iloc + 8];
  const unsigned sizes = unsigned(file[iloc + 12]) << 8 | file[iloc + 13];
  const std::size_t offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15, baseSize = (sizes >> 4) & 15;
  EXPECT_LE(version, 1);
  EXPECT_EQ(offsetSize, 4u);
  EXPECT_EQ(lengthSize, 4u);
  const unsigned count = unsigned(file[iloc + 14]) << 8 | file[iloc + 15];
  std::vector<TIlocItem> items;
  std::size_t p = iloc + 16;
  for (unsigned i = 0; i < count; ++i) {
    TIlocItem item;
    item.id = unsigned(file[p]) << 8 | file[p + 1];
    p += 2;
    if (version == 1) {
      item.method = file[p + 1] & 15;
      p += 2;
    }
    p += 2;  // data reference index
    if (baseSize) item.baseAt = p;
    p += baseSize;
    const unsigned extents = unsigned(file[p]) << 8 | file[p + 1];
    p += 2;
    for (unsigned e = 0; e < extents; ++e, p += 8) {
      item.offsetAt.push_back(p);
      item.length.push_back(test::ReadBe32At(file, p + 4));
    }
    items.push_back(item);
  }
  return items;
}

// Appends one property box to ipco and associates it (essential) with the
// primary item in ipma; the enclosing sizes and the file offsets of the
// items' data (all after the insertion in heif-enc's files) move to match.
TBytes withProperty(TBytes file, const TBytes& property) {
  const std::size_t meta = findBox(file, "meta"), iprp = findBox(file, "iprp"), ipco = findBox(file, "ipco");
  const std::size_t ipma = findBox(file, "ipma"), pitm = findBox(file, "pitm");
  const unsigned primary = unsigned(file[pitm + 12]) << 8 | file[pitm + 13];
  const std::size_t insertAt = ipco + test::ReadBe32At(file, ipco);
  std::size_t count = 0;  // the new property's index is one past the last
  for (std::size_t p = ipco + 8; p < insertAt; p += test::ReadBe32At(file, p)) ++count;
  // ipma version 0, flags 0: per item a 16-bit id, an 8-bit count, 8-bit indexes.
  EXPECT_EQ(test::ReadBe32At(file, ipma + 8), 0u);
  std::size_t entry = ipma + 16;
  for (unsigned n = 0; (unsigned(file[entry]) << 8 | file[entry + 1]) != primary; ++n) {
    EXPECT_LT(n, test::ReadBe32At(file, ipma + 12));
    entry += 3 + file[entry + 2];
  }
  const std::size_t countAt = entry + 2;
  const std::size_t indexAt = countAt + 1 + file[countAt];
  const std::vector<TIlocItem> items = ilocItems(file);
  file[countAt] += 1;
  file.insert(file.begin() + indexAt, std::uint8_t(0x80 | (count + 1)));
  file.insert(file.begin() + insertAt, property.begin(), property.end());
  const std::uint32_t grown = std::uint32_t(property.size() + 1);
  const std::size_t movedIpma = ipma + property.size();
  test::WriteBe32At(file, movedIpma, test::ReadBe32At(file, movedIpma) + 1);
  test::WriteBe32At(file, ipco, test::ReadBe32At(file, ipco) + std::uint32_t(property.size()));
  test::WriteBe32At(file, iprp, test::ReadBe32At(file, iprp) + grown);
  test::WriteBe32At(file, meta, test::ReadBe32At(file, meta) + grown);
  for (const TIlocItem& item : items) {
    if (item.method != 0) continue;  // data in idat moves with the box
    if (item.baseAt)
      test::WriteBe32At(file, item.baseAt, test::ReadBe32At(file, item.baseAt) + grown);
    else
      for (std::size_t at : item.offsetAt) test::WriteBe32At(file, at, test::ReadBe32At(file, at) + grown);
  }
  return file;
}

// An irot or imir property box.
TBytes transformBox(const char* type, std::uint8_t value) {
  return {0, 0, 0, 9, std::uint8_t(type[0]), std::uint8_t(type[1]), std::uint8_t(type[2]), std::uint8_t(type[3]), value};
}

// The image's rotation and mirror boxes are applied: a quarter turn
// anticlockwise, and a mirror about the vertical axis, of the lossless file.
TEST(HeifTransforms, RotationAndMirrorBoxesAreApplied) {
  REQUIRE_TOOLS();
  test::TempDir dir;
  const test::TRawImage image = test::SyntheticImage(12, 7, 1);
  const std::string file = encode(dir, "plain.heic", image, kLossless);
  const TBytes original = test::ReadFileBytes(file);
  const TBytes source = test::ExpectedRgb(image, false);
  auto at = [&](int x, int y) { return source.begin() + (std::size_t(y) * 12 + x) * 3; };

  THEIFBitmap rotated;
  rotated.LoadFromStream(withProperty(original, transformBox("irot", 1)));
  ASSERT_EQ(rotated.Width(), 7);
  ASSERT_EQ(rotated.Height(), 12);
  TBytes turned;  // anticlockwise: the new row y is the old column (width - 1 - y)
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 7; ++x) turned.insert(turned.end(), at(11 - y, x), at(11 - y, x) + 3);
  EXPECT_TRUE(test::SameSamples(test::BitmapSamples(rotated, false), turned, 7, 3));

  THEIFBitmap mirrored;
  mirrored.LoadFromStream(withProperty(original, transformBox("imir", 1)));
  ASSERT_EQ(mirrored.Width(), 12);
  TBytes flipped;
  // Axis 1: left and right change places (axis 0 would exchange top and bottom).
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x) flipped.insert(flipped.end(), at(11 - x, y), at(11 - x, y) + 3);
  EXPECT_TRUE(test::SameSamples(test::BitmapSamples(mirrored, false), flipped, 12, 3));
}

// A file whose header claims a huge picture is refused from the header with
// the limit's own message; one cut anywhere is refused with a clear text.
TEST(HeifHostile, SizePastTheLimitAndTruncatedFilesAreRefusedCleanly) {
  REQUIRE_TOOLS();
  test::TempDir dir;
  const std::string file = encode(dir, "small.heic", test::SyntheticImage(16, 16, 3), "-q 50");
  TBytes bytes = test::ReadFileBytes(file);
  std::size_t patched = 0;
  for (std::size_t ispe = findBox(bytes, "ispe"); ispe != std::string::npos; ispe = findBox(bytes, "ispe", ispe + 8)) {
    test::WriteBe32At(bytes, ispe + 12, 40000);
    test::WriteBe32At(bytes, ispe + 16, 30000);
    ++patched;
  }
  ASSERT_GE(patched, 1u);
  THEIFBitmap big;
  try {
    big.LoadFromStream(bytes);
    FAIL() << "a 1200-megapixel header was accepted";
  } catch (const EHEIFError& e) {
    EXPECT_EQ(e.Message(), PictureTooLargeMessage(40000, 30000, TDecodeLimits{}));
  }
  EXPECT_TRUE(big.Empty());

  const TBytes good = test::ReadFileBytes(file);
  for (std::size_t cut = 0; cut < good.size(); cut += std::max<std::size_t>(1, good.size() / 60)) {
    THEIFBitmap bitmap;
    try {
      bitmap.LoadFromStream(ByteSpan(good.data(), cut));
      ADD_FAILURE() << "a file cut at " << cut << " of " << good.size() << " bytes was read";
    } catch (const EHEIFError& e) {
      EXPECT_FALSE(e.Message().empty());
    }
    (void)ReadHeifStructure(ByteSpan(good.data(), cut));
  }
  // The user's own limit applies as well.
  const std::string photo = encode(dir, "photo.heic", test::SyntheticImage(1200, 900, 3), "-q 30");
  THEIFBitmap limited;
  limited.SetDecodeLimits(TDecodeLimits{1});
  try {
    limited.LoadFromFile(photo);
    FAIL() << "a 1.08-megapixel picture passed a limit of 1 megapixel";
  } catch (const EHEIFError& e) {
    EXPECT_EQ(e.Message(), PictureTooLargeMessage(1200, 900, TDecodeLimits{1}));
  }
}

const TStructureNode* child(const TStructureNode& node, const std::string& name) {
  for (const TStructureNode& c : node.Children)
    if (c.Name == name) return &c;
  return nullptr;
}
const TStructureNode* root(const TFileStructure& s, const std::string& name) {
  for (const TStructureNode& r : s.Roots)
    if (r.Name == name) return &r;
  return nullptr;
}

// The boxes as heif-info and the bytes tell them: the brand, the primary
// item and its size, and its data inside mdat where iloc puts it.
TEST(HeifStructure, ShowsTheBoxesItemsAndWhereTheirDataLies) {
  REQUIRE_TOOLS();
  test::TempDir dir;
  const std::string file = encode(dir, "tree.heic", test::SyntheticImage(32, 20, 3), "-q 50");
  const TBytes bytes = test::ReadFileBytes(file);
  ASSERT_TRUE(LooksLikeHeif(bytes));
  const TFileStructure s = ReadHeifStructure(bytes);
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(s.Format, "HEIF");
  ASSERT_NE(root(s, "ftyp"), nullptr);
  EXPECT_EQ(root(s, "ftyp")->Value, "heic");
  const TStructureNode* meta = root(s, "meta");
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->Length, test::ReadBe32At(bytes, findBox(bytes, "meta")));
  for (const char* box : {"hdlr", "pitm", "iloc", "iinf", "iprp"}) EXPECT_NE(child(*meta, box), nullptr) << box;
  const TStructureNode* ipco = child(*child(*meta, "iprp"), "ipco");
  ASSERT_NE(ipco, nullptr);
  // heif-enc stores a padded tile and the picture's own size.
  bool pictureSize = false;
  for (const TStructureNode& c : ipco->Children) pictureSize = pictureSize || (c.Name == "ispe" && c.Value == "32 x 20");
  EXPECT_TRUE(pictureSize);
  EXPECT_NE(child(*ipco, "hvcC"), nullptr);
  EXPECT_NE(child(*child(*meta, "iprp"), "ipma"), nullptr);

  // Every item stored in the file (not in idat) has its extent inside mdat
  // where iloc says, read from the bytes ourselves.
  const TStructureNode* mdat = root(s, "mdat");
  ASSERT_NE(mdat, nullptr);
  std::size_t stored = 0;
  for (const TIlocItem& item : ilocItems(bytes)) {
    if (item.method != 0) continue;
    ++stored;
    const std::uint32_t base = item.baseAt ? test::ReadBe32At(bytes, item.baseAt) : 0;
    const std::uint32_t offset = base + test::ReadBe32At(bytes, item.offsetAt.at(0));
    bool found = false;
    for (const TStructureNode& c : mdat->Children)
      found = found || (c.Offset == offset && c.Length == item.length.at(0) &&
                        c.Name == "Item " + std::to_string(item.id) + " data");
    EXPECT_TRUE(found) << "no extent of item " << item.id << " at " << offset << " inside mdat";
  }
  EXPECT_GE(stored, 1u);

  // Cut inside mdat: everything before is shown, the error names the box.
  const TFileStructure cut = ReadHeifStructure(ByteSpan(bytes.data(), bytes.size() - 10));
  EXPECT_NE(cut.Error.find("mdat box"), std::string::npos) << cut.Error;
  EXPECT_NE(root(cut, "meta"), nullptr);
}

// The small files kept in tests/data/heif (the fuzz seeds, made by
// make_files.sh there) all read, at the size their recipe gives.
TEST(HeifData, TheCommittedFilesRead) {
  test::ExpectCommittedFilesRead<THEIFBitmap>("heif", "deep10", "alpha", 6);
}

// A derived image's canvas is checked against the limit before the library
// allocates it, whatever size the primary image's own header gives.
TEST(HeifHostile, AnOverlayCanvasPastTheLimitIsRefusedBeforeItIsAllocated) {
  const TBytes file = test::ReadFileBytes(test::TestDataPath("heif/bad/overlay-canvas-past-the-limit.heic"));
  THEIFBitmap bitmap;
  try {
    bitmap.LoadFromStream(file);
    FAIL() << "read";
  } catch (const EHEIFError& e) {
    EXPECT_EQ(e.Message(), PictureTooLargeMessage(9446, 65057, TDecodeLimits{}));
  }
  const auto sizes = HeifDerivedImageSizes(file);
  ASSERT_EQ(sizes.size(), 2u);  // the grid and the overlay it names
  EXPECT_EQ(sizes[0], (std::pair<std::uint64_t, std::uint64_t>{9446, 65057}));
  EXPECT_EQ(sizes[1], (std::pair<std::uint64_t, std::uint64_t>{24, 16}));
}

std::size_t nodeCount(const std::vector<TStructureNode>& nodes) {
  std::size_t n = nodes.size();
  for (const TStructureNode& node : nodes) n += nodeCount(node.Children);
  return n;
}

// Extents that take no bytes are shown once per item, however many the item
// claims: the tree stays the size of the file.
TEST(HeifHostile, ExtentsOfNoBytesAreNotListedOneByOne) {
  const TBytes file = test::ReadFileBytes(test::TestDataPath("heif/bad/iloc-extents-of-no-bytes.heic"));
  const TFileStructure s = ReadHeifStructure(file);
  EXPECT_LT(nodeCount(s.Roots), 20 * file.size());
  EXPECT_FALSE(s.Error.empty());
  THEIFBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromStream(file), EHEIFError);
}

}  // namespace
}  // namespace lumeno
