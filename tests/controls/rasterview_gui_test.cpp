// The raster view: natural size from the top-left or stretched, repainting on
// picture changes, progress passed on.
#include <gtest/gtest.h>

#include <QImage>

#include "controls/rasterview.h"
#include "platform/bitmap.h"

namespace lumeno {
namespace {

QImage shoot(QWidget& w) {
  QImage shot(w.size(), QImage::Format_RGB32);
  shot.fill(Qt::white);
  w.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  return shot;
}

TEST(RasterView, DesignOfItsJPEGImage) {
  TRasterView view;
  EXPECT_FALSE(view.Stretch());
  EXPECT_EQ(view.Picture().Graphic(), nullptr);
}

TEST(RasterView, NaturalSizeAndStretchedForEveryDepth) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                              TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TRasterView view;
    view.resize(8, 4);
    TBitmap& b = view.Picture().Bitmap();
    b.Reset(2, 2, format);
    b.SetPixel(0, 0, RGB(255, 255, 255));
    b.SetPixel(1, 0, RGB(0, 0, 0));
    b.SetPixel(0, 1, RGB(0, 0, 0));
    b.SetPixel(1, 1, RGB(0, 0, 0));
    view.PictureChanged();
    QImage shot = shoot(view);
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 255, 255)) << int(format);
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 0, 0)) << int(format);
    EXPECT_EQ(qRed(shot.pixel(5, 2)), 255) << "outside the picture the view paints nothing";
    view.SetStretch(true);
    shot = shoot(view);
    EXPECT_EQ(shot.pixel(3, 1), qRgb(255, 255, 255)) << int(format);
    EXPECT_EQ(shot.pixel(4, 1), qRgb(0, 0, 0)) << int(format);
    EXPECT_EQ(shot.pixel(7, 3), qRgb(0, 0, 0)) << int(format);
  }
}

TEST(RasterView, ChangesAreSeenAndCounted) {
  TRasterView view;
  view.resize(2, 2);
  TBitmap green(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) green.SetPixel(x, y, RGB(0, 255, 0));
  const auto start = view.Serial();
  view.Picture().Assign(&green);
  EXPECT_GT(view.Serial(), start);
  EXPECT_EQ(shoot(view).pixel(1, 1), qRgb(0, 255, 0));
  // Editing in place then announcing the change must not show the old pixels.
  view.Picture().Bitmap().SetPixel(1, 1, RGB(0, 0, 255));
  view.PictureChanged();
  EXPECT_EQ(shoot(view).pixel(1, 1), qRgb(0, 0, 255));
  view.Picture().Clear();
  EXPECT_EQ(shoot(view).pixel(1, 1), qRgb(255, 255, 255));
}

TEST(RasterView, ShrunkDrawingUsesTheWholeTarget) {
  TRasterView view;
  view.resize(10, 10);
  view.SetStretch(true);
  TBitmap b(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) b.SetPixel(x, y, RGB(200, 10, 10));
  view.Picture().Assign(&b);
  const QImage shot = shoot(view);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(shot.pixel(x, y), qRgb(200, 10, 10)) << x << "," << y;
}

}  // namespace
}  // namespace lumeno
