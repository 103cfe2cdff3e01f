// Replays the fuzz seeds and the kept defect inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/tiff/tiff.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::TestDataPath(folder)))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

TEST(TiffRegression, SeedCorpusReadsWithoutCrashing) {
  const auto files = filesIn("tiff/corpus");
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
  const auto files = filesIn("tiff/bad");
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
