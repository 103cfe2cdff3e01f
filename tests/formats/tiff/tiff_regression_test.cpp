// Replays the fuzz seeds and the kept defect inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/tiff/tiff.h"
#include "test_support.h"

namespace lumeno {
namespace {

TEST(TiffRegression, SeedCorpusReadsWithoutCrashing) {
  const auto files = test::TestDataFiles("tiff/corpus");
  ASSERT_FALSE(files.empty());
  int read = 0;
  for (const auto& file : files) {
    TBitmap bitmap;
    TTiffMessageCollector sink;
    if (ReadTiffIntoBitmap(file, bitmap, sink)) {
      EXPECT_FALSE(bitmap.Empty()) << file;
      ++read;
    } else {
      EXPECT_FALSE(sink.Messages.empty()) << file << " failed without a word";
    }
  }
  EXPECT_GT(read, 0);
}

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
