// The hex dump's layout rules as plain functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/hexdump.h"
#include "platform/structure.h"

namespace lumeno {
namespace {

struct ParamsCase {
  const char* what;
  int width, height, itemWidth, itemHeight;
  bool showAddress, showCharacters;
  std::size_t dataSize;
  THexPaintParams expected;
};

class HexPaintParametersTest : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(HexPaintParametersTest, LayoutFollowsTheClientSize) {
  const ParamsCase& c = GetParam();
  EXPECT_EQ(HexPaintParameters(c.width, c.height, c.itemWidth, c.itemHeight, c.showAddress, c.showCharacters,
                               c.dataSize),
            c.expected)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexPaintParametersTest,
    ::testing::Values(
        // 600 / 8 = 75 chars, less 10 = 65, div 4 = 16; 200 / 14 + 1 = 15 lines.
        ParamsCase{"wide enough for 16", 600, 200, 8, 14, true, true, 17, {15, 16, 2}},
        // 66 chars with everything: 56 div 4 = 14 bytes per line.
        ParamsCase{"fourteen bytes", 528, 100, 8, 10, true, true, 28, {11, 14, 2}},
        ParamsCase{"remainder adds a line", 528, 100, 8, 10, true, true, 29, {11, 14, 3}},
        // Without the character column each byte takes 3 widths: 56 div 3 = 18, held to 16.
        ParamsCase{"no characters: more bytes", 528, 100, 8, 10, true, false, 32, {11, 16, 2}},
        ParamsCase{"no characters, narrower", 400, 100, 8, 10, true, false, 60, {11, 13, 5}},
        // Without the offset column the 10 widths are free: 66 div 4 = 16.
        ParamsCase{"no offset column", 528, 100, 8, 10, false, true, 16, {11, 16, 1}},
        ParamsCase{"too narrow for one byte", 20, 100, 8, 10, true, true, 5, {11, 1, 5}},
        ParamsCase{"very wide never over 16", 5000, 100, 8, 10, true, true, 100, {11, 16, 7}},
        ParamsCase{"empty data has no lines", 600, 100, 8, 10, true, true, 0, {11, 16, 0}},
        ParamsCase{"height below one item", 600, 5, 8, 10, true, true, 1, {1, 16, 1}},
        // 10 MiB at 16 a line.
        ParamsCase{"ten MiB", 600, 100, 8, 10, true, true, 10485760, {11, 16, 655360}}));

TEST(HexLineText, DigitsAndTabsWithoutTheLastTab) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x1F, 0xA0, 0xFF};
  EXPECT_EQ(HexLineText(bytes.data(), bytes.size(), 4), "00\t1F\tA0\tFF");
  EXPECT_EQ(HexLineText(bytes.data(), bytes.size(), 1), "00");
  EXPECT_EQ(HexLineText(bytes.data(), bytes.size(), 0), "");
  // 3n - 1 characters.
  std::vector<std::uint8_t> sixteen(16, 0xAB);
  EXPECT_EQ(HexLineText(sixteen.data(), 16, 16).size(), 47u);
}

TEST(HexLineText, UnreadableBytesShowQuestionMarks) {
  const std::vector<std::uint8_t> bytes = {0x41, 0x42};
  EXPECT_EQ(HexLineText(bytes.data(), 2, 3), "41\t42\t??");
  EXPECT_EQ(HexLineText(nullptr, 0, 2), "??\t??");
}

TEST(HexOffsetText, EightUpperCaseDigitsAndAColon) {
  EXPECT_EQ(HexOffsetText(0), "00000000:");
  EXPECT_EQ(HexOffsetText(16), "00000010:");
  EXPECT_EQ(HexOffsetText(0xABCDEF), "00ABCDEF:");
  EXPECT_EQ(HexOffsetText(10485760), "00A00000:");
}

TEST(HexLineByteCount, LastLineTakesTheRemainder) {
  // 17 bytes at 16 a line: two lines, the second with one byte.
  EXPECT_EQ(HexLineByteCount(0, 16, 17), 16);
  EXPECT_EQ(HexLineByteCount(1, 16, 17), 1);
  EXPECT_EQ(HexLineByteCount(2, 16, 17), 0);
  EXPECT_EQ(HexLineByteCount(1, 16, 32), 16);
  EXPECT_EQ(HexLineByteCount(-1, 16, 32), 0);
}

struct TopCase {
  int current, top, visible, lines, expected;
};

TEST(HexTopLineForCurrent, ScrollsTheCurrentLineIntoSight) {
  const TopCase cases[] = {
      {5, 3, 10, 100, 3},    // in sight: no move
      {2, 3, 10, 100, 2},    // above: becomes the top
      {12, 3, 10, 100, 4},   // at top + visible - 1: current - (visible - 2)
      {11, 3, 10, 100, 3},   // last fully shown row
      {50, 0, 10, 100, 42},  // far below
      {99, 0, 10, 100, 91},
      {0, 5, 10, 100, 0},
      {4, 0, 1, 10, 4},      // one visible row keeps the line on it
  };
  for (const TopCase& c : cases) {
    EXPECT_EQ(HexTopLineForCurrent(c.current, c.top, c.visible, c.lines), c.expected)
        << "current " << c.current << " top " << c.top << " visible " << c.visible;
  }
}

}  // namespace
}  // namespace lumeno
