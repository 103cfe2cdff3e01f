// The shell's windows laid out as users see them: every control inside its
// window and wide enough for its text. With LUMENO_SCREENSHOT_DIR set, each
// window (and each preferences page) is also saved there as a PNG.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <cstdlib>

#include "controls/fitview.h"
#include "fake_context.h"
#include "recording_desktop.h"
#include "shell/favfrm.h"
#include "shell/favourites.h"
#include "shell/prefdlg.h"
#include "shell/tipdlg.h"
#include "test_support.h"

namespace lumeno {
namespace {

void save(QWidget& window, const QString& name) {
  const char* folder = std::getenv("LUMENO_SCREENSHOT_DIR");
  if (folder && *folder) window.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// Every visible control lies inside the window, and buttons and labels are
// at least as wide as their text needs.
void expectLaidOut(QWidget& window) {
  window.show();
  QApplication::processEvents();
  const QRect inside = window.rect();
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (!child->isVisibleTo(&window) || child->isWindow()) continue;
    const QRect r(child->mapTo(&window, QPoint(0, 0)), child->size());
    EXPECT_TRUE(inside.contains(r)) << child->metaObject()->className() << " " << child->objectName().toStdString();
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(child)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(child); l && !l->wordWrap()) text = l->text();
    if (!text.isEmpty()) {
      EXPECT_GE(child->width(), child->minimumSizeHint().width())
          << "text cut: " << text.toStdString() << " (" << child->objectName().toStdString() << ")";
    }
  }
}

class WindowsTest : public ::testing::Test {
 protected:
  test::ScopedXdgHome home;
  test::TRecordingDesktop desktop;
  test::TFakeBrowserContext browser;
  test::TempDir dir;
};

TEST_F(WindowsTest, PreferencesPages) {
  // A background to preview: one of the shipped sample pictures.
  browser.settings.skin = LUMENO_TEST_DATA_DIR "/../../samples/plasma.bmp";
  Tprefdlg dialog(browser);
  EXPECT_GT(dialog.SkinPreview->Picture().Width(), 0);
  const char* names[] = {"prefdlg-options", "prefdlg-appearance", "prefdlg-image", "prefdlg-extras"};
  for (int tag = 1; tag <= 4; ++tag) {
    SCOPED_TRACE(names[tag - 1]);
    dialog.ShowPage(tag);
    expectLaidOut(dialog);
    save(dialog, names[tag - 1]);
  }
}

TEST_F(WindowsTest, OrganizeFavourites) {
  TFavourites favourites(browser.favourites, [](const QString&) { return true; });
  for (const char* p : {"/home/user/Pictures/holiday/beach.jpg", "/home/user/Pictures/cat.gif", "/srv/scans/page 1.tif"})
    favourites.Add(p);
  Tfavfrm window(browser, favourites);
  expectLaidOut(window);
  EXPECT_EQ(window.ListBox1->count(), 3);
  save(window, "favfrm");
}

TEST_F(WindowsTest, TipOfTheDay) {
  const std::string tips =
      "Press F1 at any time to open the manual.\nA much longer tip that needs to wrap over more than one line of the "
      "tip text, so that the window shows how it wraps and whether the scroll bar stays in place.\n";
  test::WriteFileBytes(dir.file("tips.txt"), TBytes(tips.begin(), tips.end()));
  Ttipdlg::SetCurrentTip(1);
  Ttipdlg window(browser, QString::fromStdString(dir.file("tips.txt")));
  expectLaidOut(window);
  save(window, "tipdlg");
}

}  // namespace
}  // namespace lumeno
