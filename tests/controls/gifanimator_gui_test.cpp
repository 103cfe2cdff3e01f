// TGIFAnimator: property defaults, the delay rule, stepping with and without
// Loop, FrameIndex, image changes, start/stop notifications and painting.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "controls/gifanimator.h"
#include "formats/webp/webpimage.h"
#include "test_support.h"

namespace lumeno {
namespace {

const std::string kThreeFrames = test::TestDataPath("gif/three-frames-delays.gif");

TEST(GifAnimator, PublishedDefaults) {
  TGIFAnimator a;
  EXPECT_FALSE(a.Animate());
  EXPECT_TRUE(a.AutoSize());
  EXPECT_FALSE(a.Center());
  EXPECT_EQ(a.FrameIndex(), 0);
  EXPECT_TRUE(a.Loop());
  EXPECT_FALSE(a.Stretch());
  EXPECT_TRUE(a.Transparent());
  EXPECT_TRUE(a.Image().Empty());
  EXPECT_FALSE(a.TimerActive());
}

TEST(GifAnimator, DelayRule) {
  struct Case {
    int index, count, delay, expected;
  };
  const Case cases[] = {
      {-1, 3, 100, 0},    {3, 3, 100, 0},       {0, 1, 100, 0},      {0, 0, 100, 0},
      {0, 3, 0, 50},      {1, 3, 20, 50},       {2, 3, 49, 50},      {0, 3, 50, 50},
      {0, 3, 700, 700},   {0, 3, 10000, 10000}, {0, 3, 10001, 10000}, {2, 3, 20000, 10000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GIFFrameDelay(c.index, c.count, c.delay), c.expected)
        << c.index << " of " << c.count << ", " << c.delay << " ms";
}

TEST(GifAnimator, LoadingSetsFrameIntervalAndSize) {
  TGIFAnimator a;
  int changes = 0;
  a.OnChange = [&](TGIFAnimator*) { ++changes; };
  a.LoadFromFile(kThreeFrames);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(a.Image().Count(), 3);
  EXPECT_EQ(a.size(), QSize(4, 3));  // AutoSize
  // Frame 0's 2/100 s is shown for 50 ms.
  EXPECT_EQ(a.TimerInterval(), 50);
  EXPECT_FALSE(a.TimerActive());  // not animating yet
  a.SetFrameIndex(2);
  EXPECT_EQ(a.FrameIndex(), 2);
  EXPECT_EQ(a.TimerInterval(), 10000);  // 20 s clamped to 10 s
  for (int invalid : {-1, 3, 2}) {
    a.SetFrameIndex(invalid);
    EXPECT_EQ(a.FrameIndex(), 2);
  }
  // A new image takes the image's current frame and drops the cache.
  a.Composite();
  EXPECT_EQ(a.Composer().CachedIndex(), 2);
  TAnimGIFImage copy = a.Image();
  copy.SetFrameIndex(1);
  a.SetImage(copy);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(a.FrameIndex(), 1);
  EXPECT_EQ(a.TimerInterval(), 1500);
  EXPECT_EQ(a.Composer().CachedIndex(), -1);
  // A failed load leaves the image empty.
  test::TempDir dir;
  const std::string broken = dir.file("broken.gif");
  test::WriteFileBytes(broken, TBytes{'G', 'I', 'F', '8', '9', 'a', 1, 0});
  EXPECT_THROW(a.LoadFromFile(broken), EInvalidGraphicOperation);
  EXPECT_TRUE(a.Image().Empty());
  EXPECT_EQ(a.TimerInterval(), 0);
}

TEST(GifAnimator, StepsWithAndWithoutLoop) {
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    TGIFAnimator a;
    a.LoadFromFile(kThreeFrames);
    a.SetLoop(loop);
    a.show();
    std::vector<int> shown;
    int starts = 0, stops = 0;
    a.OnFrameChanged = [&](TGIFAnimator* s) { shown.push_back(s->FrameIndex()); };
    a.OnStart = [&](TGIFAnimator*) { ++starts; };
    a.OnStop = [&](TGIFAnimator*) { ++stops; };
    a.SetAnimate(true);
    a.SetAnimate(true);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(a.TimerActive());
    std::vector<int> intervals;
    for (int i = 0; i < 5; ++i) {
      a.TimerTick();
      intervals.push_back(a.TimerInterval());
    }
    if (loop) {
      EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1, 2}));
      EXPECT_EQ(intervals, (std::vector<int>{1500, 10000, 50, 1500, 10000}));
      EXPECT_TRUE(a.Animate());
      EXPECT_EQ(stops, 0);
    } else {
      // Frames 0, 1, 2, 0, then it rests on frame 0.
      EXPECT_EQ(shown, (std::vector<int>{1, 2, 0}));
      EXPECT_FALSE(a.Animate());
      EXPECT_FALSE(a.TimerActive());
      EXPECT_EQ(a.FrameIndex(), 0);
      EXPECT_EQ(stops, 1);
    }
    a.SetAnimate(false);
    EXPECT_EQ(stops, 1);
  }
}

TEST(GifAnimator, TicksNeedAnimateAndAShowingControl) {
  TGIFAnimator a;
  a.LoadFromFile(kThreeFrames);
  a.TimerTick();  // Animate off
  EXPECT_EQ(a.FrameIndex(), 0);
  a.SetAnimate(true);
  a.TimerTick();  // not showing
  EXPECT_EQ(a.FrameIndex(), 0);
  a.show();
  a.TimerTick();
  EXPECT_EQ(a.FrameIndex(), 1);
}

QRgb PixelAt(TGIFAnimator& a, int x, int y) {
  QImage canvas(a.size(), QImage::Format_RGB32);
  canvas.fill(QColor(1, 2, 3));
  QPainter p(&canvas);
  a.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
  p.end();
  return canvas.pixel(x, y);
}

TEST(GifAnimator, PaintsTheComposedFrame) {
  TGIFAnimator a;
  a.LoadFromFile(kThreeFrames);
  a.SetAutoSize(false);
  a.resize(10, 9);
  EXPECT_EQ(PixelAt(a, 0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(a, 5, 5), qRgb(1, 2, 3));  // outside the 4 x 3 picture
  a.SetFrameIndex(2);
  EXPECT_EQ(PixelAt(a, 3, 2), qRgb(0, 0, 255));
  a.SetCenter(true);  // picture at (3, 3)
  EXPECT_EQ(PixelAt(a, 0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(PixelAt(a, 3, 3), qRgb(0, 0, 255));
  a.SetStretch(true);
  EXPECT_EQ(PixelAt(a, 9, 8), qRgb(0, 0, 255));
}

TEST(GifAnimator, PlaysAnAnimatedWebPAsItPlaysAGif) {
  // Two frames of 16 x 12, shown for 80 and 120 ms (tests/data/webp/make_files.sh).
  const TBytes file = test::ReadFileBytes(test::TestDataPath("webp/anim_lossless.webp"));
  TAnimWebPImage webp;
  webp.LoadFromStream(file);
  TGIFAnimator a;
  a.SetImage(webp);
  ASSERT_EQ(a.Image().Count(), 2);
  EXPECT_EQ(a.size(), QSize(16, 12));
  EXPECT_EQ(a.TimerInterval(), 80);
  a.show();
  a.SetAnimate(true);
  a.TimerTick();
  EXPECT_EQ(a.FrameIndex(), 1);
  EXPECT_EQ(a.TimerInterval(), 120);
  const std::vector<TWebPFrame> frames = DecodeWebPAnimation(file);
  for (const int n : {1, 0}) {
    a.SetFrameIndex(n);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 5}, std::pair{15, 11}}) {
      const TColor c = frames[std::size_t(n)].Picture.GetPixel(x, y);
      EXPECT_EQ(PixelAt(a, x, y), qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) << n << " at " << x << "," << y;
    }
  }
}

TEST(GifAnimator, TransparentBackgroundShowsWhatLiesBeneath) {
  // One transparent frame over a 2 x 1 screen: pixel 0 transparent, pixel 1 white.
  const TBytes gif{'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                   0x21, 0xF9, 4, 1, 0, 0, 0, 0,
                   0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
  TAnimGIFImage image;
  image.LoadFromStream(gif);
  TGIFAnimator a;
  a.SetImage(image);
  EXPECT_EQ(PixelAt(a, 1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(a, 0, 0), qRgb(1, 2, 3));
  a.SetTransparent(false);
  EXPECT_EQ(PixelAt(a, 0, 0), qRgb(0, 0, 0));  // the transparent colour as brush
}

}  // namespace
}  // namespace lumeno
