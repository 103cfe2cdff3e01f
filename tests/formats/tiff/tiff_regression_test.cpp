// The kept defect inputs fail and leave the bitmap as it was. What every corpus
// file reads as (size, depth, pixel hash or error) is pinned in tests/formats/corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/tiff/tiff.h"
#include "test_support.h"

namespace lumeno {
namespace {

TEST(TiffRegression, DefectInputsFailCleanly) {
  const auto files = test::TestDataFiles("tiff/bad");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    bitmap.SetPixel(0, 0, RGB(1, 2, 3));
    const TBitmap before = bitmap;
    TTiffMessageCollector sink;
    EXPECT_FALSE(ReadTiffIntoBitmap(file, bitmap, sink)) << file;
    EXPECT_EQ(bitmap, before) << file;
  }
}

}  // namespace
}  // namespace lumeno
