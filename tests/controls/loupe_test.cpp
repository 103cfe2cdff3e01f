// The loupe's zoom arithmetic.
#include <gtest/gtest.h>

#include "controls/loupe.h"

namespace lumeno {
namespace {

TEST(LoupeZoom, ZeroOrLessIsOne) {
  EXPECT_EQ(LoupeZoom(0), 1.0);
  EXPECT_EQ(LoupeZoom(-3), 1.0);
  EXPECT_EQ(LoupeZoom(2.5), 2.5);
}

struct SizeCase {
  int width, height;
  double zoom;
  int cw, ch;
};

TEST(LoupeCaptureSize, DividedByTheZoomAndRounded) {
  const SizeCase cases[] = {
      {194, 299, 1, 194, 299},  // 100%: unmagnified
      {194, 299, 10, 19, 30},   // 1000%: about 19 pixels across; 29.9 rounds up
      {194, 299, 3, 65, 100},   // 64.67 -> 65, 99.67 -> 100
      {194, 299, 4, 49, 75},    // 48.5 -> 49 (halves away from zero), 74.75 -> 75
      {100, 100, 7, 14, 14},    // 14.29
      {100, 100, 0, 100, 100},  // 0 is taken as 1
      {3, 3, 10, 1, 1},         // never below one pixel
  };
  for (const SizeCase& c : cases) {
    const QSize s = LoupeCaptureSize(c.width, c.height, c.zoom);
    EXPECT_EQ(s.width(), c.cw) << c.width << "x" << c.height << " at " << c.zoom;
    EXPECT_EQ(s.height(), c.ch) << c.width << "x" << c.height << " at " << c.zoom;
  }
}

TEST(LoupeCaptureRect, CentredOnThePointerWithDivRounding) {
  EXPECT_EQ(LoupeCaptureRect(QPoint(100, 200), QSize(19, 30)), QRect(91, 185, 19, 30));
  EXPECT_EQ(LoupeCaptureRect(QPoint(0, 0), QSize(20, 20)), QRect(-10, -10, 20, 20));
  EXPECT_EQ(LoupeCaptureRect(QPoint(5, 5), QSize(1, 1)), QRect(5, 5, 1, 1));
}

}  // namespace
}  // namespace lumeno
