// Reading into a bitmap that already has the page's size and depth reuses its
// memory: the result must be the same as reading into a fresh bitmap, whatever
// the old pixels and palette were.
#include <gtest/gtest.h>

#include "formats/tiff/tiff.h"
#include "test_support.h"

using namespace lumeno;

namespace {

TBitmap readFresh(const std::string& file) {
  TBitmap fresh;
  TTiffMessageCollector sink;
  EXPECT_TRUE(ReadTiffIntoBitmap(file, fresh, sink)) << file;
  return fresh;
}

// Same geometry, every byte and palette entry different from what the file holds.
TBitmap dirtyTwin(const TBitmap& like) {
  TBitmap dirty(like.Width(), like.Height(), like.PixelFormat());
  for (auto& b : dirty.Pixels()) b = 0xA5;
  if (like.IsIndexed()) dirty.SetPalette(TPalette(3, RGBQuad(1, 2, 3)));
  return dirty;
}

}  // namespace

TEST(TiffReadIntoExistingBitmap, GivesExactlyWhatAFreshBitmapGets) {
  // Palette, grey, bilevel and RGB pages in both byte orders; widths whose
  // rows need padding and widths whose rows do not.
  for (const char* name : {"tiff/libtiff-palette-1c-8b.tiff", "tiff/libtiff-palette-1c-4b.tiff",
                           "tiff/zig-sample-pal8-raw.tiff", "tiff/libtiff-minisblack-1c-8b.tiff",
                           "tiff/libtiff-miniswhite-1c-1b.tiff", "tiff/libtiff-rgb-3c-8b.tiff",
                           "tiff/pillow-hopper.tif", "tiff/zig-be-sample-rgb24-single-strip.tiff"}) {
    LUMENO_REQUIRE_FIXTURE(file, name);
    const TBitmap fresh = readFresh(file);
    TBitmap reused = dirtyTwin(fresh);
    const std::uint8_t* memory = reused.Pixels().data();
    TTiffMessageCollector sink;
    ASSERT_TRUE(ReadTiffIntoBitmap(file, reused, sink)) << name;
    EXPECT_TRUE(reused == fresh) << name << ": reused bitmap differs from a fresh read";
    EXPECT_EQ(reused.Pixels().data(), memory) << name << ": memory was not reused";
  }
}

TEST(TiffReadIntoExistingBitmap, OtherGeometryIsReplaced) {
  LUMENO_REQUIRE_FIXTURE(file, "tiff/pillow-hopper.tif");
  const TBitmap fresh = readFresh(file);
  TBitmap other(fresh.Width() + 1, fresh.Height(), fresh.PixelFormat());
  TTiffMessageCollector sink;
  ASSERT_TRUE(ReadTiffIntoBitmap(file, other, sink));
  EXPECT_TRUE(other == fresh);
}
