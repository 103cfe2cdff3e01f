// Where the program's windows appear, on a desktop of two screens side by side
// (the offscreen platform reads them from the file its ctest entry names).
#include "controls/windowplace.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace lumeno {
namespace {

class WindowPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "run through ctest, which gives this test two screens";
    primary = QGuiApplication::primaryScreen();
    other = screens[0] == primary ? screens[1] : screens[0];
    ASSERT_NE(primary->geometry(), other->geometry());
  }
  // A browser window on the screen that is not the primary one.
  void showBrowserOnTheOtherScreen(QMainWindow& browser) {
    browser.setScreen(other);
    browser.setGeometry(QRect(other->geometry().topLeft() + QPoint(40, 30), QSize(300, 200)));
    browser.show();
    ASSERT_EQ(browser.screen(), other);
  }
  static QPoint centreOf(const QWidget& window) { return window.frameGeometry().center(); }
  QScreen* primary = nullptr;
  QScreen* other = nullptr;
};

TEST_F(WindowPlace, AWindowTheBrowserOpensCentresOnTheBrowsersScreen) {
  QMainWindow browser;
  showBrowserOnTheOtherScreen(browser);
  QDialog dialog(&browser);
  dialog.resize(120, 80);
  EXPECT_EQ(ScreenToShowOn(&dialog), other);
  CentreOnScreen(&dialog);
  EXPECT_EQ(centreOf(dialog), other->availableGeometry().center());
}

TEST_F(WindowPlace, AWindowOwnedByAControlCentresOnTheScreenOfTheControlsWindow) {
  QMainWindow browser;
  auto* panel = new QWidget(&browser);
  browser.setCentralWidget(panel);
  showBrowserOnTheOtherScreen(browser);
  QDialog dialog(panel);
  dialog.resize(90, 60);
  CentreOnScreen(&dialog);
  EXPECT_EQ(centreOf(dialog), other->availableGeometry().center());
}

TEST_F(WindowPlace, AWindowWithoutAnOwnerCentresOnThePrimaryScreen) {
  QMainWindow browser;
  showBrowserOnTheOtherScreen(browser);  // it does not draw an unowned window along
  QDialog dialog;
  dialog.resize(120, 80);
  dialog.move(other->geometry().topLeft());
  EXPECT_EQ(ScreenToShowOn(&dialog), primary);
  CentreOnScreen(&dialog);
  EXPECT_EQ(centreOf(dialog), primary->availableGeometry().center());
}

}  // namespace
}  // namespace lumeno
