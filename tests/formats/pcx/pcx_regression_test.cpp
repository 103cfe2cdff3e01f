// Replays the fuzz seeds and the kept defect inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/pcx/pcx.h"
#include "platform/errors.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::TestDataPath(folder)))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

TEST(PcxRegression, SeedCorpusDecodesOrIsRefusedCleanly) {
  const auto files = filesIn("pcx/corpus");
  ASSERT_FALSE(files.empty());
  int decoded = 0;
  for (const auto& file : files) {
    TPCXBitmap bitmap;
    try {
      bitmap.LoadFromFile(file);
      EXPECT_FALSE(bitmap.Empty()) << file;
      ++decoded;
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), SInvalidBitmap) << file;
    }
  }
  EXPECT_GT(decoded, 0);
}

TEST(PcxRegression, DefectInputsAreRefused) {
  const auto files = filesIn("pcx/bad");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    TPCXBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile(file), EInvalidGraphic) << file;
    EXPECT_TRUE(bitmap.Empty()) << file;
  }
}

}  // namespace
}  // namespace lumeno
