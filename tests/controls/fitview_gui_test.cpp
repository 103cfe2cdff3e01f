// TImageAspect: the fit rectangle and what the control actually draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls/fitview.h"
#include "platform/bitmap.h"

namespace lumeno {
namespace {

TEST(FitRect, ProportionsKeptTruncatedAndCentred) {
  struct Case {
    int cw, ch, gw, gh;
    TRect expected;
  };
  const Case cases[] = {
      // Relatively wider control: full height, width Trunc(gw * ry), left (cw - w) div 2.
      {200, 100, 100, 100, Rect(50, 0, 150, 100)},
      {201, 100, 100, 100, Rect(50, 0, 150, 100)},  // 101 div 2 = 50
      {33, 10, 10, 10, Rect(11, 0, 21, 10)},
      {100, 30, 20, 7, Rect(7, 0, 92, 30)},         // w = Trunc(85.71) = 85
      // Otherwise: full width, height Trunc(gh * rx), top (ch - h) div 2.
      {100, 200, 100, 100, Rect(0, 50, 100, 150)},
      {100, 100, 300, 200, Rect(0, 17, 100, 83)},   // h = Trunc(66.67) = 66
      {100, 30, 70, 20, Rect(0, 1, 100, 29)},       // h = Trunc(28.57) = 28
      {7, 100, 3, 1, Rect(0, 49, 7, 51)},
      {10, 10, 10, 10, Rect(0, 0, 10, 10)},         // rx == ry takes this branch
      {50, 40, 5, 4, Rect(0, 0, 50, 40)},           // scales up as well
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitRect(c.cw, c.ch, c.gw, c.gh), c.expected) << c.cw << "x" << c.ch << " " << c.gw << "x" << c.gh;
  EXPECT_EQ(FitRect(100, 100, 0, 10), TRect{});
}

TEST(ImageAspect, DesignStateAndAutoSize) {
  TImageAspect control;
  EXPECT_EQ(control.size(), QSize(32, 32));
  EXPECT_TRUE(control.AutoSize());
  TBitmap bitmap(40, 25);
  TPicture picture;
  picture.Assign(&bitmap);
  control.SetPicture(picture);
  EXPECT_EQ(control.size(), QSize(40, 25)) << "assigning a picture with AutoSize sizes the control";

  TImageAspect fixed;
  fixed.SetAutoSize(false);
  fixed.resize(10, 10);
  fixed.SetPicture(picture);
  EXPECT_EQ(fixed.size(), QSize(10, 10));
  fixed.SetAutoSize(true);
  EXPECT_EQ(fixed.size(), QSize(40, 25)) << "switching AutoSize on sizes the control";
}

TEST(ImageAspect, DrawsIntoTheFitRectangleOnly) {
  TImageAspect control;
  control.SetAutoSize(false);
  control.resize(60, 20);
  TBitmap red(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) red.SetPixel(x, y, RGB(255, 0, 0));
  control.Picture().Assign(&red);

  QImage shot(control.size(), QImage::Format_RGB32);
  shot.fill(Qt::white);
  control.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  // Fit rectangle: 20 x 20 at left (60 - 20) div 2 = 20.
  EXPECT_EQ(shot.pixel(19, 10), qRgb(255, 255, 255));
  EXPECT_EQ(shot.pixel(20, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(39, 19), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(40, 10), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace lumeno
