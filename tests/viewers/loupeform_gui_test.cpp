// The loupe window's menus and what they set on the magnifier, and the
// capture dialog's fields, without a screen to grab (offscreen).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <filesystem>
#include <set>

#include "controls/loupe.h"
#include "controls/loupescreen.h"
#include "controls/messages.h"
#include "fake_context.h"
#include "platform/gui/sounds.h"
#include "test_support.h"
#include "viewers/capture.h"
#include "viewers/loupeform.h"

namespace lumeno {
namespace {

TEST(LoupeformWindow, SpeedItemsSetTheIntervalFreezeStopsAndASpeedResumes) {
  test::ScopedXdgHome home;
  TLoupeform form;
  EXPECT_EQ(form.windowTitle(), "Loupe");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_EQ(form.SpeedItems().size(), 6u);
  EXPECT_EQ(form.SpeedItems()[0]->text(), "&Fastest");
  EXPECT_EQ(form.SpeedItems()[5]->text(), "F&reeze");
  EXPECT_TRUE(form.SpeedItems()[0]->isChecked());
  EXPECT_TRUE(form.loupe1()->Active());
  EXPECT_EQ(form.loupe1()->Interval(), 100);

  const int intervals[] = {100, 250, 500, 750, 1000};
  for (int i = 0; i < 5; ++i) {
    form.SpeedItems()[std::size_t(i)]->trigger();
    EXPECT_EQ(form.loupe1()->Interval(), intervals[i]);
    EXPECT_TRUE(form.loupe1()->Active());
    for (int k = 0; k < 6; ++k) EXPECT_EQ(form.SpeedItems()[std::size_t(k)]->isChecked(), k == i);
  }
  form.SpeedItems()[5]->trigger();
  EXPECT_FALSE(form.loupe1()->Active());
  EXPECT_EQ(form.loupe1()->Interval(), 1000);
  form.SpeedItems()[2]->trigger();  // a speed ends the freeze
  EXPECT_TRUE(form.loupe1()->Active());
  EXPECT_EQ(form.loupe1()->Interval(), 500);
}

TEST(LoupeformWindow, ZoomItemsAndTheWindowSizeSetTheCapturedArea) {
  test::ScopedXdgHome home;
  TLoupeform form;
  ASSERT_EQ(form.ZoomItems().size(), 10u);
  EXPECT_EQ(form.ZoomItems()[9]->text(), "1&000%");
  EXPECT_TRUE(form.ZoomItems()[0]->isChecked());
  form.show();
  form.loupe1()->resize(194, 299);
  EXPECT_EQ(form.loupe1()->CaptureSize(), QSize(194, 299));  // 100%: unmagnified
  form.ZoomItems()[9]->trigger();
  EXPECT_EQ(form.loupe1()->ZoomLevel(), 10.0);
  EXPECT_EQ(form.loupe1()->CaptureSize(), QSize(19, 30));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(form.ZoomItems()[std::size_t(k)]->isChecked(), k == 9);
  form.ZoomItems()[1]->trigger();
  EXPECT_EQ(form.loupe1()->CaptureSize(), QSize(97, 150));  // 149.5 rounds up
  // A larger control captures more of the screen at the same zoom.
  form.loupe1()->resize(300, 200);
  EXPECT_EQ(form.loupe1()->CaptureSize(), QSize(150, 100));
  EXPECT_EQ(form.loupe1()->Offscreen().size(), QSize(300, 200));
}

TEST(LoupeformWindow, WithoutAScreenToGrabTheLoupeSaysWhy) {
  ASSERT_FALSE(ScreenGrabAvailable());  // the offscreen platform
  Tloupe loupe;
  loupe.resize(194, 120);
  loupe.CaptureAt(QPoint(10, 10));
  const QImage shown = loupe.grab().toImage();
  // The message is drawn: the picture is not one flat colour inside the bevels.
  std::set<QRgb> colours;
  for (int y = 5; y < shown.height() - 5; ++y)
    for (int x = 5; x < shown.width() - 5; ++x) colours.insert(shown.pixel(x, y));
  EXPECT_GT(colours.size(), 1u);
}

TEST(LoupeBevels, LoweredOuterAndRaisedInnerFrames) {
  Tloupe loupe;
  loupe.resize(50, 40);
  loupe.SetBevelwidth(2);
  const QImage frame = loupe.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb shadow = loupe.palette().color(QPalette::Dark).rgb();
  const QRgb light = loupe.palette().color(QPalette::Light).rgb();
  // Outer, lowered: shadow at top and left, highlight at bottom and right.
  EXPECT_EQ(frame.pixel(10, 0), shadow);
  EXPECT_EQ(frame.pixel(0, 10), shadow);
  EXPECT_EQ(frame.pixel(10, 39), light);
  EXPECT_EQ(frame.pixel(49, 10), light);
  // Inner, raised, just inside it.
  EXPECT_EQ(frame.pixel(10, 2), light);
  EXPECT_EQ(frame.pixel(10, 37), shadow);
}

TEST(CaptureDialog, FieldsAndDefaults) {
  test::TFakeBrowserContext browser;
  TCapture capture(&browser);
  EXPECT_EQ(capture.windowTitle(), "Screen Capture");
  EXPECT_EQ(capture.Mode(), TCaptureMode::Screen);
  EXPECT_EQ(capture.Zoom(), kCaptureZoomToFit);
  EXPECT_EQ(capture.Edit2()->text(), "capture");
  EXPECT_TRUE(capture.Edit1()->isReadOnly());

  capture.SetFolderBrowseHook([](const std::string&) { return std::string("/home/ann/shots"); });
  capture.FolderButtonClick();
  EXPECT_EQ(capture.Edit1()->text(), "/home/ann/shots/");
  capture.SetFolderBrowseHook([](const std::string& current) {
    EXPECT_EQ(current, "/home/ann/shots/");
    return std::string();  // cancelled: the folder stays
  });
  capture.FolderButtonClick();
  EXPECT_EQ(capture.Edit1()->text(), "/home/ann/shots/");
  capture.show();
  EXPECT_EQ(capture.Edit1()->text(), "") << "each showing starts without a folder";
  capture.hide();
}

TEST(CaptureDialog, WithoutXTheCaptureSaysSoAndWritesNothing) {
  std::vector<std::string> messages, sounds;
  SetMessageDlgHook([&](const std::string& text, TMsgDlgType, int) {
    messages.push_back(text);
    return mrOk;
  });
  SetSystemSoundHook([&](const std::string& alias) { sounds.push_back(alias); });
  test::TempDir dir;
  test::TFakeBrowserContext browser;
  TCapture capture(&browser);
  capture.SetFolderBrowseHook([&](const std::string&) { return dir.path().string(); });
  capture.FolderButtonClick();
  capture.CaptureButton()->click();
  EXPECT_EQ(messages, std::vector<std::string>{kNoScreenGrabMessage});
  EXPECT_EQ(sounds, std::vector<std::string>{"SystemHand"});
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(browser.refreshes, 0);
  SetMessageDlgHook({});
  SetSystemSoundHook({});
}

}  // namespace
}  // namespace lumeno
