// TProImage: tiling, stretching and centring, and the single off-screen
// composition of a tiled paint.
#include <gtest/gtest.h>

#include <QImage>

#include "controls/proimage.h"
#include "platform/bitmap.h"

namespace lumeno {
namespace {

// A 3 x 2 bitmap whose top-left pixel is red and the rest blue.
TBitmap marker() {
  TBitmap b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, RGB(0, 0, 255));
  b.SetPixel(0, 0, RGB(255, 0, 0));
  return b;
}

QImage shoot(TProImage& control) {
  QImage shot(control.size(), QImage::Format_RGB32);
  shot.fill(Qt::white);
  control.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  return shot;
}

TEST(TileOrigins, CoverTheControlColumnByColumn) {
  const std::vector<TPoint> origins = TileOrigins(7, 5, 3, 2);
  const std::vector<TPoint> expected = {{0, 0}, {0, 2}, {0, 4}, {3, 0}, {3, 2}, {3, 4}, {6, 0}, {6, 2}, {6, 4}};
  EXPECT_EQ(origins, expected);
  EXPECT_TRUE(TileOrigins(7, 5, 0, 2).empty());
  EXPECT_TRUE(TileOrigins(0, 5, 3, 2).empty());
  EXPECT_EQ(TileOrigins(6, 4, 3, 2).size(), 4u) << "no tile starts at the far edge";
}

TEST(ProImage, DesignState) {
  TProImage control;
  EXPECT_EQ(control.size(), QSize(105, 105));
  EXPECT_FALSE(control.AutoSize());
  EXPECT_FALSE(control.Stretch());
  EXPECT_FALSE(control.Center());
  EXPECT_FALSE(control.Tiled());
  EXPECT_EQ(control.Palette(), nullptr);
}

TEST(ProImage, TiledPaintRepeatsThePictureInOneComposition) {
  TProImage control;
  control.resize(8, 5);
  control.SetTiled(true);
  const TBitmap b = marker();
  control.Picture().Assign(&b);
  const int before = control.Compositions();
  const QImage shot = shoot(control);
  EXPECT_EQ(control.Compositions(), before + 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) {
      const QRgb expected = (x % 3 == 0 && y % 2 == 0) ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
      EXPECT_EQ(shot.pixel(x, y), expected) << x << "," << y;
    }
}

TEST(ProImage, StretchCentreAndTopLeft) {
  const TBitmap b = marker();
  {
    TProImage control;
    control.resize(9, 6);
    control.Picture().Assign(&b);
    const QImage shot = shoot(control);
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(2, 1), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(3, 0), qRgb(255, 255, 255)) << "not tiled: one copy only";
  }
  {
    TProImage control;
    control.resize(9, 6);
    control.SetStretch(true);
    control.Picture().Assign(&b);
    const QImage shot = shoot(control);
    EXPECT_EQ(shot.pixel(2, 2), qRgb(255, 0, 0)) << "the red pixel grows to 3 x 3";
    EXPECT_EQ(shot.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(8, 5), qRgb(0, 0, 255));
  }
  {
    TProImage control;
    control.resize(10, 7);
    control.SetCenter(true);
    control.Picture().Assign(&b);
    const QImage shot = shoot(control);
    // ((10 - 3) div 2, (7 - 2) div 2) = (3, 2)
    EXPECT_EQ(shot.pixel(3, 2), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(5, 3), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(6, 2), qRgb(255, 255, 255));
  }
}

TEST(ProImage, AutoSizeOpacityAndPalette) {
  TProImage control;
  control.SetAutoSize(true);
  TBitmap small(1, 1);
  control.Picture().Assign(&small);
  EXPECT_EQ(control.size(), QSize(1, 1));
  EXPECT_TRUE(control.testAttribute(Qt::WA_OpaquePaintEvent)) << "a bitmap covering the control is opaque";

  TProImage fixed;
  TBitmap indexed(4, 4, TPixelFormat::pf8bit);
  fixed.Picture().Assign(&indexed);
  EXPECT_EQ(fixed.size(), QSize(105, 105));
  EXPECT_FALSE(fixed.testAttribute(Qt::WA_OpaquePaintEvent));
  ASSERT_NE(fixed.Palette(), nullptr);
  EXPECT_EQ(*fixed.Palette(), indexed.Palette());
}

}  // namespace
}  // namespace lumeno
