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

TEST(PcxRegression, SeedCorpusDecodesOrIsRefusedCleanly) {
  const auto files = test::TestDataFiles("pcx/corpus");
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
  const auto files = test::TestDataFiles("pcx/bad");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    TPCXBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile(file), EInvalidGraphic) << file;
    EXPECT_TRUE(bitmap.Empty()) << file;
  }
}

}  // namespace
}  // namespace lumeno
