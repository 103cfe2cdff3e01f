// The kept defect inputs leave the bitmap empty. What every corpus file reads
// as (size, depth, pixel hash or error) is pinned in tests/formats/corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/pcx/pcx.h"
#include "platform/errors.h"
#include "test_support.h"

namespace lumeno {
namespace {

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
