// The full-screen window: the display step and its fitting rule, Prev and
// Next, Pause and Hide, clicks, the show handling and the browser's
// single-image use.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "fake_context.h"
#include "fullscreen_support.h"
#include "test_support.h"
#include "viewers/fullscreen.h"
#include "viewers/fullscreenviewer.h"

namespace lumeno {
namespace {

using test::TempDir;
using test::TListSource;

// What the window shows: the bitmap of whichever view holds the picture.
const TBitmap* shownBitmap(TFullscreenform& form) {
  if (const TBitmap* b = form.Image1->Picture().BitmapIfAny()) return b;
  return form.ImageAspect1->Picture().BitmapIfAny();
}

struct FullscreenTest : ::testing::Test {
  TempDir dir;
  TSettings settings;
  TListSource source;
  TFullscreenform form{settings};
  QSize screen = form.ScreenSize();

  void SetUp() override { form.SetSource(&source); }
  void TearDown() override { form.close(); }

  // Entries of distinct sizes, so the one on screen tells which it is.
  void makeEntries(int count) {
    for (int i = 0; i < count; ++i)
      source.paths << QString::fromStdString(
          test::WriteBmp(dir.file("e" + std::to_string(i) + ".bmp"), 10 + i, 10, RGB(0, 0, 200)));
  }
  int shownEntry() {
    const TBitmap* b = shownBitmap(form);
    return b ? b->Width() - 10 : -1;
  }
};

TEST(FullscreenRules, NaturalSizeOnlyWhenLessTallAndNoWider) {
  const QSize screen(800, 600);
  struct Case {
    int w, h;
    bool natural;
  };
  const Case cases[] = {{400, 300, true}, {800, 599, true}, {32, 32, true},
                        {400, 600, false},  // as tall as the screen
                        {400, 900, false}, {801, 300, false}, {2000, 100, false}};
  for (const Case& c : cases) EXPECT_EQ(ShownAtNaturalSize(c.w, c.h, screen), c.natural) << c.w << "x" << c.h;
}

TEST(FullscreenRules, EntriesWrapBothWays) {
  EXPECT_EQ(NextEntry(0, 3), 1);
  EXPECT_EQ(NextEntry(2, 3), 0);
  EXPECT_EQ(PreviousEntry(0, 3), 2);
  EXPECT_EQ(PreviousEntry(2, 3), 1);
  EXPECT_EQ(NextEntry(0, 1), 0);
  EXPECT_EQ(PreviousEntry(0, 1), 0);
  EXPECT_EQ(NextEntry(0, 0), 0);
  EXPECT_EQ(PreviousEntry(0, 0), 0);
}

TEST_F(FullscreenTest, TheWindowCoversTheScreenBorderlessAndOnTop) {
  EXPECT_EQ(form.geometry(), QRect(QPoint(0, 0), screen));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form.Panel1->size(), QSize(274, 15));
  const QList<QToolButton*> buttons = {form.PrevButton, form.NextButton, form.PauseButton, form.HideButton,
                                       form.CloseButton};
  const QStringList captions = {"< Prev", "Next >", "Pause", "Hide", "Close"};
  const QStringList hints = {"Previous Image", "Next Image", "Pause/Resume Slide Show", "Hide Controls",
                             "End Slide Show"};
  for (int i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->size(), QSize(53, 15));
    EXPECT_EQ(buttons[i]->text(), captions[i]);
    EXPECT_EQ(buttons[i]->toolTip(), hints[i]);
    if (i > 0) {
      EXPECT_GT(buttons[i]->x(), buttons[i - 1]->x()) << "left to right";
    }
  }
  QStringList menu;
  for (QAction* a : form.PopupMenu1->actions()) menu << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(menu, QStringList({"&Next Image", "&Previous Image", "-", "P&ause Slide Show", "-", "&Hide Controls",
                               "&End Slide Show"}));
  EXPECT_EQ(form.Timer1->interval(), 1000);
  EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(FullscreenTest, DisplayStepFitsByTheScreen) {
  struct Case {
    const char* name;
    int w, h;
    bool natural;
  };
  const Case cases[] = {
      {"small", screen.width() / 2, screen.height() / 2, true},
      {"full width, less tall", screen.width(), screen.height() - 1, true},
      {"as tall", screen.width() / 3, screen.height(), false},
      {"taller", screen.width() / 2, screen.height() * 2, false},
      {"wider, less tall", screen.width() * 2, screen.height() / 2, false},
  };
  for (const Case& c : cases) {
    source.paths = {QString::fromStdString(test::WriteBmp(dir.file(std::string(c.name) + ".bmp"), c.w, c.h,
                                                          RGB(10, 200, 30)))};
    source.index = 0;
    form.DisplayStep();
    ASSERT_TRUE(form.isVisible()) << c.name;
    TFullscreenAspect* holder = c.natural ? nullptr : form.ImageAspect1;
    EXPECT_EQ(form.Image1->Picture().Height(), c.natural ? c.h : 0) << c.name;
    EXPECT_EQ(form.ImageAspect1->Picture().Height(), c.natural ? 0 : c.h) << c.name;
    EXPECT_EQ(form.Label1->text(), source.paths[0]) << c.name;
    // What reaches the screen: the picture's colour in the middle, black at the edge it does not reach.
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixelColor(screen.width() / 2, screen.height() / 2 - 20), QColor(10, 200, 30)) << c.name;
    if (c.natural && c.w < screen.width()) {
      EXPECT_EQ(shot.pixelColor(2, screen.height() / 2), QColor(Qt::black));
    }
    if (holder) {
      EXPECT_TRUE(holder->HasPrepared()) << c.name << ": painted from the prepared image";
      const TRect fit = FitRect(screen.width(), screen.height(), c.w, c.h);
      if (fit.Left > 2) {
        EXPECT_EQ(shot.pixelColor(fit.Left - 2, screen.height() / 2), QColor(Qt::black)) << c.name;
      }
      if (fit.Top > 2) {
        EXPECT_EQ(shot.pixelColor(screen.width() / 2, fit.Top - 2), QColor(Qt::black)) << c.name;
      }
    }
  }
}

TEST_F(FullscreenTest, DisplayStepAdvancesAndWraps) {
  makeEntries(3);
  std::vector<int> shown, next;
  for (int i = 0; i < 4; ++i) {
    form.DisplayStep();
    shown.push_back(shownEntry());
    next.push_back(source.index);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(next, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(FullscreenTest, MissingAndUnreadableEntriesShowTheIconAndTheShowGoesOn) {
  makeEntries(1);
  const QString missing = QString::fromStdString(dir.file("gone.jpg"));
  const std::string bad = dir.file("broken.jpg");
  test::WriteFileBytes(bad, TBytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'});
  source.paths = {missing, QString::fromStdString(bad), source.paths[0]};

  form.DisplayStep();
  EXPECT_EQ(form.Label1->text(), missing + " NOT FOUND!!");
  ASSERT_NE(form.Image1->Picture().BitmapIfAny(), nullptr);
  EXPECT_EQ(*form.Image1->Picture().BitmapIfAny(), form.Image5);
  EXPECT_EQ(form.Image5.Width(), 32);
  EXPECT_EQ(form.Image5.Height(), 32);
  EXPECT_EQ(source.index, 1);

  form.DisplayStep();
  EXPECT_EQ(form.Label1->text(), QString::fromStdString(bad));
  EXPECT_EQ(*form.Image1->Picture().BitmapIfAny(), form.Image5);
  EXPECT_EQ(source.index, 2) << "a file that fails to load is skipped, not retried";

  form.DisplayStep();
  EXPECT_EQ(shownEntry(), 0);
}

TEST_F(FullscreenTest, DescriptionJoinsThePathWhenAsked) {
  makeEntries(2);
  source.descriptions = {"Harbour at dawn"};
  form.DisplayStep();
  EXPECT_EQ(form.Label1->text(), source.paths[0]);
  source.description = true;
  source.index = 0;
  form.DisplayStep();
  EXPECT_EQ(form.Label1->text(), source.paths[0] + "\nHarbour at dawn");
  form.DisplayStep();  // no description line for the second entry
  EXPECT_EQ(form.Label1->text(), source.paths[1]);
}

TEST_F(FullscreenTest, PrevAndNextEachMoveByOneEntry) {
  makeEntries(4);
  form.slideShowRunning = true;
  form.DisplayStep();  // as Start does
  ASSERT_EQ(shownEntry(), 0);
  std::vector<int> shown;
  auto next = [&] { form.NextClick(); shown.push_back(shownEntry()); };
  auto prev = [&] { form.PrevClick(); shown.push_back(shownEntry()); };
  next();
  next();
  prev();
  prev();
  prev();  // wraps to the last
  next();
  next();
  prev();
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 0, 3, 0, 1, 0}));
  EXPECT_TRUE(form.backward);
  // The timer goes on from the entry on screen after a Prev.
  form.Timer1Timer();
  EXPECT_EQ(shownEntry(), 1);
  form.Timer1Timer();
  EXPECT_EQ(shownEntry(), 2);
}

TEST_F(FullscreenTest, PauseActsOnlyDuringAShow) {
  makeEntries(2);
  form.DisplayStep();  // a preview
  form.PauseClick();
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(form.PauseButton->text(), "Pause");
  EXPECT_EQ(form.PauseSlideShow1->text(), "P&ause Slide Show");
  form.close();

  form.slideShowRunning = true;
  form.Timer1->start();
  source.index = 0;
  form.DisplayStep();
  form.PauseClick();
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(form.PauseButton->text(), "Resume");
  EXPECT_EQ(form.PauseSlideShow1->text(), "&Resume Slide Show");
  form.PauseClick();
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.PauseButton->text(), "Pause");
  EXPECT_EQ(form.PauseSlideShow1->text(), "P&ause Slide Show");
}

TEST_F(FullscreenTest, ShowHandlingPlacesThePanelForAShowOnly) {
  makeEntries(2);
  settings.showname = false;
  form.DisplayStep();  // preview
  EXPECT_FALSE(form.Panel1->isVisible());
  EXPECT_FALSE(form.Label1->isVisible());
  form.close();

  settings.showname = true;
  form.slideShowRunning = true;
  form.DisplayStep();
  EXPECT_TRUE(form.Label1->isVisible());
  EXPECT_TRUE(form.Panel1->isVisible());
  EXPECT_EQ(form.Panel1->geometry(), QRect(screen.width() - 274, screen.height() - 15, 274, 15));
  EXPECT_TRUE(form.forward);
  EXPECT_EQ(form.HideControls1->text(), "&Hide Controls");
  form.HideClick();
  EXPECT_FALSE(form.Panel1->isVisible());
  EXPECT_EQ(form.HideControls1->text(), "&Show Controls");
  form.HideClick();
  EXPECT_TRUE(form.Panel1->isVisible());
  form.close();

  source.controlPanel = false;
  form.slideShowRunning = true;
  form.DisplayStep();
  EXPECT_FALSE(form.Panel1->isVisible());
  EXPECT_EQ(form.HideControls1->text(), "&Show Controls");
}

TEST_F(FullscreenTest, ASingleClickClosesOnlyOutsideAShow) {
  makeEntries(2);
  for (QWidget* target : {static_cast<QWidget*>(form.Image1), static_cast<QWidget*>(form.Label1)}) {
    source.index = 0;
    form.DisplayStep();  // preview
    ASSERT_TRUE(form.isVisible());
    test::Click(target);
    EXPECT_FALSE(form.isVisible()) << target->objectName().toStdString();
    EXPECT_TRUE(form.Image1->Picture().Graphic() == nullptr);
    EXPECT_FALSE(form.Label1->isVisibleTo(&form));
  }

  form.slideShowRunning = true;
  form.Timer1->start();
  form.DisplayStep();
  test::Click(form.Image1);
  EXPECT_TRUE(form.isVisible()) << "a click does nothing while the show runs";
  EXPECT_TRUE(form.slideShowRunning);
  test::DoubleClick(form.Image1);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.slideShowRunning);
  EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(FullscreenTest, EndAndClosingStopTheShow) {
  makeEntries(2);
  int closed = 0;
  QObject::connect(&form, &TFullscreenform::closed, [&] { ++closed; });
  form.slideShowRunning = true;
  form.Timer1->start();
  form.DisplayStep();
  form.EndClick();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_FALSE(form.slideShowRunning);
  EXPECT_FALSE(form.Panel1->isVisibleTo(&form));
  EXPECT_EQ(closed, 1);

  form.slideShowRunning = true;
  form.Timer1->start();
  form.DisplayStep();
  form.close();  // by the window system
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_FALSE(form.slideShowRunning);
  EXPECT_EQ(closed, 2);
}

TEST_F(FullscreenTest, EscapeLeavesAPreviewAShowAndASingleImage) {
  makeEntries(2);
  int closed = 0;
  QObject::connect(&form, &TFullscreenform::closed, [&] { ++closed; });
  auto escape = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
  };

  form.DisplayStep();  // preview
  ASSERT_TRUE(form.isVisible());
  escape();
  EXPECT_FALSE(form.isVisible());

  form.slideShowRunning = true;
  form.Timer1->start();
  form.DisplayStep();
  ASSERT_TRUE(form.isVisible());
  escape();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.slideShowRunning);
  EXPECT_FALSE(form.Timer1->isActive());

  TPicture picture;
  picture.Bitmap() = test::SolidBitmap(40, 30, RGB(1, 2, 3));
  ASSERT_TRUE(form.ShowSingleImage(picture, "/photos/x.bmp"));
  escape();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(closed, 3);

  // Another key leaves the window as it is.
  form.DisplayStep();
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(&form, &other);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(FullscreenTest, SingleImageUseRemovesTheContextMenusUntilClosed) {
  makeEntries(2);
  TPicture empty;
  EXPECT_FALSE(form.ShowSingleImage(empty, "/x.jpg"));
  EXPECT_FALSE(form.isVisible());

  TPicture picture;
  picture.Bitmap() = test::SolidBitmap(40, 30, RGB(1, 2, 3));
  form.slideShowRunning = true;  // left over: the single image is never a show
  ASSERT_TRUE(form.ShowSingleImage(picture, "/photos/x.bmp"));
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.slideShowRunning);
  EXPECT_FALSE(form.Panel1->isVisible());
  EXPECT_EQ(form.Label1->text(), "/photos/x.bmp");
  EXPECT_EQ(form.Image1->Picture().Width(), 40);
  for (QWidget* w : {static_cast<QWidget*>(form.ImageAspect1), static_cast<QWidget*>(form.Image1),
                     static_cast<QWidget*>(form.Label1)})
    EXPECT_EQ(w->contextMenuPolicy(), Qt::NoContextMenu);
  form.NextClick();
  EXPECT_EQ(form.Image1->Picture().Width(), 40) << "nothing to step through";
  test::Click(form.Image1);
  EXPECT_FALSE(form.isVisible());
  for (QWidget* w : {static_cast<QWidget*>(form.ImageAspect1), static_cast<QWidget*>(form.Image1),
                     static_cast<QWidget*>(form.Label1)})
    EXPECT_EQ(w->contextMenuPolicy(), Qt::CustomContextMenu);

  // A picture taller than the screen is scaled into the aspect-fitting view.
  picture.Bitmap() = test::SolidBitmap(20, screen.height() + 5, RGB(1, 2, 3));
  ASSERT_TRUE(form.ShowSingleImage(picture, "/photos/tall.bmp"));
  EXPECT_EQ(form.ImageAspect1->Picture().Height(), screen.height() + 5);
  EXPECT_EQ(form.Image1->Picture().Graphic(), nullptr);
}

TEST(FullscreenBrowser, TheCommandShowsTheBrowsersPicture) {
  test::TFakeBrowserContext browser;
  TBrowserCommands commands;
  InstallFullScreenViewer(commands);
  ASSERT_TRUE(commands.fullScreen);
  ASSERT_TRUE(commands.slideShow);
  browser.currentFile = "/photos/shown.bmp";
  browser.jpeg.Picture().Bitmap() = test::SolidBitmap(64, 48, RGB(9, 9, 9));
  commands.fullScreen(browser);
  TFullscreenform& form = FullscreenWindow(browser);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Label1->text(), "/photos/shown.bmp");
  EXPECT_EQ(form.Image1->Picture().Width(), 64);
  form.close();

  // Nothing on show: nothing is shown.
  browser.jpeg.Picture().Clear();
  commands.fullScreen(browser);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace lumeno
