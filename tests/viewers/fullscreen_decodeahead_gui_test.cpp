// Decoding ahead: the pictures it hands over are the ones a direct decode
// gives, it holds no more than its capacity, and a file changed meanwhile is
// read again.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <filesystem>

#include "convert/imageconvert.h"
#include "fullscreen_support.h"
#include "test_support.h"
#include "viewers/decodeahead.h"
#include "viewers/fullscreen.h"

namespace lumeno {
namespace {

using test::TempDir;

const QSize kScreen(800, 600);

void expectSamePicture(const TPreparedPicture& a, const TPreparedPicture& b, const std::string& what) {
  ASSERT_TRUE(a.bitmap && b.bitmap) << what << ": " << a.error << " / " << b.error;
  EXPECT_TRUE(*a.bitmap == *b.bitmap) << what;
  EXPECT_EQ(a.natural, b.natural) << what;
  EXPECT_EQ(a.painted, b.painted) << what;
}

TEST(DecodeAhead, GivesTheSamePixelsAsADirectDecode) {
  TempDir dir;
  std::vector<std::string> files = {
      test::WriteJpeg(dir.file("small.jpg"), 300, 200),
      test::WriteJpeg(dir.file("tall.jpg"), 500, 900, 40),  // scaled to the screen
      test::WriteBmp(dir.file("plain.bmp"), 120, 80, RGB(200, 10, 10)),
  };
  // A real photograph too, when the shared fixtures are there.
  const std::string real = test::FixturePath("jpeg/imagers-cat.jpg");
  if (!real.empty()) files.push_back(real);

  TDecodeOptions options;
  for (const std::string& file : files) {
    TDecodeAhead ahead(options, kScreen);
    ahead.Want({file});
    ahead.WaitIdle();
    EXPECT_TRUE(ahead.Ready(file)) << file;
    const TPreparedPicture early = ahead.Take(file);
    EXPECT_EQ(ahead.Hits(), 1) << file;
    EXPECT_FALSE(ahead.Ready(file)) << "handed over, not kept";
    const TPreparedPicture direct = DecodeAndPrepare(file, options, kScreen);
    expectSamePicture(early, direct, file);
    // And the bitmap is the one the converter's decoder gives.
    EXPECT_TRUE(*early.bitmap == DecodeImageFile(file, options)) << file;
  }
}

TEST(DecodeAhead, PreparedImageIsWhatTheViewWouldPaint) {
  TempDir dir;
  const std::string tall = test::WriteJpeg(dir.file("tall.jpg"), 500, 900);
  const TPreparedPicture p = DecodeAndPrepare(tall, {}, kScreen);
  ASSERT_TRUE(p.bitmap);
  EXPECT_FALSE(p.natural);
  const TRect fit = FitRect(kScreen.width(), kScreen.height(), 500, 900);
  EXPECT_EQ(p.painted.size(), QSize(fit.Width(), fit.Height()));
  const std::string small = test::WriteJpeg(dir.file("small.jpg"), 100, 50);
  const TPreparedPicture q = DecodeAndPrepare(small, {}, kScreen);
  EXPECT_TRUE(q.natural);
  EXPECT_EQ(q.painted.size(), QSize(100, 50));
}

TEST(DecodeAhead, HoldsNoMoreThanItsCapacity) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) files.push_back(test::WriteJpeg(dir.file("p" + std::to_string(i) + ".jpg"), 200, 150, i));
  TDecodeAhead ahead({}, kScreen, 2);
  ahead.Want(files);
  ahead.WaitIdle();
  EXPECT_EQ(ahead.Held(), 2);
  EXPECT_TRUE(ahead.Ready(files[0]));
  EXPECT_TRUE(ahead.Ready(files[1]));
  EXPECT_FALSE(ahead.Ready(files[2]));
  // Moving on drops what is no longer wanted.
  ahead.Want({files[3]});
  ahead.WaitIdle();
  EXPECT_EQ(ahead.Held(), 1);
  EXPECT_FALSE(ahead.Ready(files[0]));
  EXPECT_TRUE(ahead.Ready(files[3]));
  ahead.Want({});
  EXPECT_EQ(ahead.Held(), 0);
  // A file nobody asked for ahead is decoded on the spot.
  const TPreparedPicture p = ahead.Take(files[4]);
  EXPECT_TRUE(p.bitmap);
  EXPECT_EQ(ahead.Hits(), 0);
}

TEST(DecodeAhead, AFileChangedSinceItsDecodeIsReadAgain) {
  TempDir dir;
  const std::string file = test::WriteBmp(dir.file("p.bmp"), 50, 40, RGB(0, 0, 255));
  TDecodeAhead ahead({}, kScreen);
  ahead.Want({file});
  ahead.WaitIdle();
  std::filesystem::remove(file);
  test::WriteBmp(file, 60, 40, RGB(0, 255, 0));
  const TPreparedPicture p = ahead.Take(file);
  ASSERT_TRUE(p.bitmap);
  EXPECT_EQ(p.bitmap->Width(), 60);
  EXPECT_EQ(ahead.Hits(), 0);
}

TEST(DecodeAhead, FailuresComeBackAsErrorsNotExceptions) {
  TempDir dir;
  const std::string bad = dir.file("bad.gif");
  test::WriteFileBytes(bad, TBytes{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF});
  TDecodeAhead ahead({}, kScreen);
  ahead.Want({bad, dir.file("none.jpg")});
  ahead.WaitIdle();
  const TPreparedPicture p = ahead.Take(bad);
  EXPECT_FALSE(p.bitmap);
  EXPECT_FALSE(p.error.empty());
  EXPECT_FALSE(ahead.Take(dir.file("none.jpg")).bitmap);
}

TEST(DecodeAhead, AShowWithItShowsWhatAShowWithoutItShows) {
  TempDir dir;
  test::TListSource source;
  for (int i = 0; i < 3; ++i)
    source.paths << QString::fromStdString(test::WriteJpeg(dir.file("s" + std::to_string(i) + ".jpg"), 640, 480 + i * 200, i * 30));
  TSettings settings;
  TFullscreenform with(settings), without(settings);
  without.SetDecodeAhead(false);
  with.SetSource(&source);
  test::TListSource other = source;
  without.SetSource(&other);
  with.slideShowRunning = without.slideShowRunning = true;
  for (int step = 0; step < 4; ++step) {
    with.DecodeAhead()->WaitIdle();
    with.DisplayStep();
    without.DisplayStep();
    EXPECT_EQ(with.grab().toImage(), without.grab().toImage()) << "step " << step;
    EXPECT_EQ(with.Label1->text(), without.Label1->text());
  }
  EXPECT_EQ(with.DecodeAhead()->Hits(), 3) << "every step after the first came from the worker";
  EXPECT_EQ(with.DecodeAhead()->Held(), 1) << "a running show decodes the next entry only";

  // Stepping by hand, back and forth: both neighbours are ready, so at most
  // three pictures live (the one on screen and two held).
  with.slideShowRunning = without.slideShowRunning = false;
  for (int step = 0; step < 4; ++step) {
    with.DecodeAhead()->WaitIdle();
    EXPECT_LE(with.DecodeAhead()->Held(), 2);
    const int hits = with.DecodeAhead()->Hits();
    if (step % 2) {
      with.PrevClick();
      without.PrevClick();
    } else {
      with.NextClick();
      without.NextClick();
    }
    EXPECT_EQ(with.DecodeAhead()->Hits(), hits + 1) << "step " << step;
    EXPECT_EQ(with.grab().toImage(), without.grab().toImage()) << "step " << step;
  }
  with.close();
  without.close();
}

}  // namespace
}  // namespace lumeno
