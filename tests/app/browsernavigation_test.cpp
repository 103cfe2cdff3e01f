// The browser's stepping rules without a window: which key is which step,
// where a step lands in the list, the zoom entry a wheel notch picks, and
// which dropped URL opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QSize>
#include <QUrl>

#include "app/browsernavigation.h"
#include "app/zoomlayout.h"

namespace lumeno {
namespace {

struct KeyCase {
  int key;
  Qt::KeyboardModifiers modifiers;
  TListStep step;
};

TEST(BrowserNavigationRules, KeysAndTheirSteps) {
  const KeyCase cases[] = {
      {Qt::Key_Space, Qt::NoModifier, TListStep::Next},
      {Qt::Key_PageDown, Qt::NoModifier, TListStep::Next},
      {Qt::Key_PageDown, Qt::KeypadModifier, TListStep::Next},
      {Qt::Key_Backspace, Qt::NoModifier, TListStep::Previous},
      {Qt::Key_PageUp, Qt::NoModifier, TListStep::Previous},
      {Qt::Key_PageUp, Qt::KeypadModifier, TListStep::Previous},
      {Qt::Key_Home, Qt::NoModifier, TListStep::First},
      {Qt::Key_End, Qt::KeypadModifier, TListStep::Last},
      // Modified keys and every other key stay with whoever had them.
      {Qt::Key_Space, Qt::ShiftModifier, TListStep::None},
      {Qt::Key_Home, Qt::ControlModifier, TListStep::None},
      {Qt::Key_End, Qt::AltModifier, TListStep::None},
      {Qt::Key_PageDown, Qt::MetaModifier, TListStep::None},
      {Qt::Key_Return, Qt::NoModifier, TListStep::None},
      {Qt::Key_Escape, Qt::NoModifier, TListStep::None},
      {Qt::Key_Right, Qt::NoModifier, TListStep::None},
      {Qt::Key_Down, Qt::NoModifier, TListStep::None},
      {Qt::Key_Delete, Qt::NoModifier, TListStep::None},
      {Qt::Key_F5, Qt::NoModifier, TListStep::None},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(ListStepForKey(c.key, c.modifiers), c.step) << "key " << std::hex << c.key << " modifiers "
                                                           << int(c.modifiers);
}

struct StepCase {
  TListStep step;
  int current, count, expected;
};

TEST(BrowserNavigationRules, WhereAStepLands) {
  const StepCase cases[] = {
      {TListStep::Next, 0, 3, 1},
      {TListStep::Next, 1, 3, 2},
      {TListStep::Next, 2, 3, -1},  // the last file stays: no wrapping
      {TListStep::Previous, 2, 3, 1},
      {TListStep::Previous, 0, 3, -1},
      {TListStep::First, 2, 3, 0},
      {TListStep::First, 0, 3, -1},  // already there: no reload
      {TListStep::Last, 0, 3, 2},
      {TListStep::Last, 2, 3, -1},
      // Nothing selected (a folder just opened).
      {TListStep::Next, -1, 3, 0},
      {TListStep::Previous, -1, 3, 2},
      {TListStep::First, -1, 3, 0},
      {TListStep::Last, -1, 3, 2},
      // One file, no files, a row past the end (the list shrank).
      {TListStep::Next, 0, 1, -1},
      {TListStep::Previous, 0, 1, -1},
      {TListStep::Next, -1, 1, 0},
      {TListStep::Next, -1, 0, -1},
      {TListStep::Last, -1, 0, -1},
      {TListStep::Next, 5, 3, 0},
      {TListStep::None, 1, 3, -1},
  };
  for (const StepCase& c : cases)
    EXPECT_EQ(ListIndexAfterStep(c.step, c.current, c.count), c.expected)
        << "step " << int(c.step) << " from " << c.current << " of " << c.count;
}

struct WheelCase {
  int index, notches;
  QSize natural, area;
  int expected;
};

TEST(BrowserNavigationRules, WheelNotchesStepTheZoomEntries) {
  // Indexes: 0 "500%", 1 "400%", 2 "300%", 3 "200%", 4 "100%", 5 "75%",
  // 6 "50%", 7 "25%", 8 "10%", 9 "To Fit", 10 "Stretch".
  const QSize small(100, 80), area(400, 300), large(1600, 1200);
  const WheelCase cases[] = {
      {4, 1, small, area, 3},   // 100% -> 200%
      {4, -1, small, area, 5},  // 100% -> 75%
      {4, 3, small, area, 1},
      {1, 5, small, area, 0},   // stops at 500%
      {0, 1, small, area, 0},
      {8, -1, small, area, 8},  // stops at 10%
      {6, -4, small, area, 8},
      {5, 0, small, area, 5},
      // "To Fit" of a picture that fits shows it at 100%.
      {kZoomToFit, 1, small, area, 3},
      {kZoomToFit, -1, small, area, 5},
      // "To Fit" of a 1600 x 1200 picture in 400 x 300 shows it at 25%.
      {kZoomToFit, 1, large, area, 6},
      {kZoomToFit, -1, large, area, 8},
      {kZoomToFit, 2, large, area, 5},
      // At 30% the neighbours are 50% and 25%.
      {kZoomToFit, 1, QSize(1000, 100), QSize(300, 300), 6},
      {kZoomToFit, -1, QSize(1000, 100), QSize(300, 300), 7},
      // Shown below 10%: zooming out stays at the smallest entry.
      {kZoomToFit, -1, QSize(10000, 10000), QSize(100, 100), 8},
      {kZoomToFit, 1, QSize(10000, 10000), QSize(100, 100), 8},
      // "Stretch" steps from the proportional scale too.
      {kZoomStretch, 1, large, area, 6},
      // No picture: as at 100%.
      {kZoomToFit, 1, QSize(), area, 3},
      {kZoomToFit, -1, QSize(), QSize(), 5},
      {kZoomToFit, 0, large, area, kZoomToFit},
  };
  for (const WheelCase& c : cases)
    EXPECT_EQ(ZoomIndexAfterWheel(c.index, c.notches, c.natural, c.area), c.expected)
        << "index " << c.index << " notches " << c.notches << " picture " << c.natural.width() << "x"
        << c.natural.height() << " area " << c.area.width() << "x" << c.area.height();
}

TEST(BrowserNavigationRules, TheFirstLocalPathOfADropOpens) {
  EXPECT_EQ(DroppedPathToOpen({QUrl::fromLocalFile("/pictures/a.jpg"), QUrl::fromLocalFile("/pictures/b.jpg")}),
            "/pictures/a.jpg");
  EXPECT_EQ(DroppedPathToOpen({QUrl("https://example.org/a.jpg"), QUrl::fromLocalFile("/tmp/b c.bmp")}),
            "/tmp/b c.bmp");
  EXPECT_EQ(DroppedPathToOpen({QUrl("https://example.org/a.jpg")}), "");
  EXPECT_EQ(DroppedPathToOpen({}), "");
  // Files the program cannot read are passed over; folders open.
  EXPECT_EQ(DroppedPathToOpen({QUrl::fromLocalFile("/notes/list.txt"), QUrl::fromLocalFile("/pictures/C.TIFF")}),
            "/pictures/C.TIFF");
  EXPECT_EQ(DroppedPathToOpen({QUrl::fromLocalFile("/notes/list.txt")}), "");
  const QString folder = QDir::tempPath();
  EXPECT_EQ(DroppedPathToOpen({QUrl::fromLocalFile("/notes/a.doc"), QUrl::fromLocalFile(folder)}), folder);
}

TEST(BrowserNavigationRules, ClassesDecodedAhead) {
  EXPECT_TRUE(DecodedAheadClass(fcJPEG));
  EXPECT_TRUE(DecodedAheadClass(fcRaster));
  EXPECT_TRUE(DecodedAheadClass(fcTIFF));
  EXPECT_FALSE(DecodedAheadClass(fcGIF));
  EXPECT_FALSE(DecodedAheadClass(fcIcons));
  EXPECT_FALSE(DecodedAheadClass(fcMetafile));
  EXPECT_FALSE(DecodedAheadClass(fcUnrecognised));
}

}  // namespace
}  // namespace lumeno
