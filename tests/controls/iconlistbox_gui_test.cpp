// TIconListBox: file loading, the count and items, enabling, the change
// event, cell layout and lazy extraction of a 200-icon library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <set>

#include "controls/iconlistbox.h"
#include "platform/gui/icons.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::TempDir;

// Links a DLL of `count` identical icon groups with tests/data/pe/make_icon_dll.sh.
// Returns "" when mingw-w64 is absent.
std::string iconLibrary(const TempDir& dir, int count) {
  const std::string out = dir.file("icons.dll");
  const std::string command = "sh '" + test::TestDataPath("pe/make_icon_dll.sh") + "' '" + out + "' " +
                              std::to_string(count) + " '" + test::TestDataPath("ico/red-blue-32x32.ico") + "'";
  return std::system(command.c_str()) == 0 ? out : std::string();
}

::testing::AssertionResult sameSizeOrNull(const QImage& a, const QImage& b) {
  if (a.isNull() != b.isNull()) return ::testing::AssertionFailure() << "one image is null";
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  if (a.convertToFormat(QImage::Format_ARGB32) != b.convertToFormat(QImage::Format_ARGB32))
    return ::testing::AssertionFailure() << "pixels differ";
  return ::testing::AssertionSuccess();
}

TEST(IconListBox, StartsEmptyAndDisabledWithTheCellSizes) {
  TIconListBox list;
  EXPECT_EQ(list.IconCount(), -1);
  EXPECT_EQ(list.count(), 0);
  EXPECT_FALSE(list.isEnabled());
  EXPECT_TRUE(list.LazyLoad());
  EXPECT_TRUE(list.EnabledOnlyWithFile());
  EXPECT_EQ(list.Spacing(), 5);
  EXPECT_EQ(list.gridSize(), QSize(37, 37));
  EXPECT_EQ(list.font().family(), "Arial");
  EXPECT_TRUE(list.isWrapping());
  EXPECT_EQ(list.flow(), QListView::TopToBottom);
  list.SetEnabledOnlyWithFile(false);
  EXPECT_TRUE(list.isEnabled());
}

struct FileCase {
  const char* fixture;  // under ../shared/fixtures
  int icons;
};

class IconListBoxFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(IconListBoxFile, ListsOneCaptionedItemPerIconWithTheFirstSelected) {
  const FileCase c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, c.fixture);
  TIconListBox list;
  int events = 0, emitted = 0;
  list.OnFileChange = [&] {
    ++events;
    EXPECT_EQ(list.IconCount(), c.icons) << "the event comes after the list is filled";
  };
  QObject::connect(&list, &TIconListBox::fileChanged, [&] { ++emitted; });
  list.SetFileName(path);
  EXPECT_EQ(list.FileName(), path);
  EXPECT_EQ(list.IconCount(), c.icons);
  ASSERT_EQ(list.count(), c.icons);
  for (int i = 0; i < c.icons; ++i) EXPECT_EQ(list.item(i)->text(), QString::number(i));
  EXPECT_EQ(list.currentRow(), c.icons > 0 ? 0 : -1);
  EXPECT_TRUE(list.isEnabled());
  EXPECT_EQ(events, 1);
  EXPECT_EQ(emitted, 1);
  for (int i = 0; i < c.icons; ++i) EXPECT_TRUE(sameSizeOrNull(list.Icon(i), ExtractIcon(path, i)));
  list.SetFileName(path);
  EXPECT_EQ(events, 1) << "the same name does not reload";
}

INSTANTIATE_TEST_SUITE_P(Files, IconListBoxFile,
                         ::testing::Values(FileCase{"ico/pillow-python.ico", 1},
                                           FileCase{"pe/winres-vs64-icons.exe", 2},
                                           FileCase{"pe/winres-vs32-noicons.exe", 0},
                                           FileCase{"wmf/pillow-drawing.wmf", 0}));

TEST(IconListBox, MissingFileAndEmptyNameLeaveTheListEmpty) {
  LUMENO_REQUIRE_FIXTURE(path, "ico/pillow-python.ico");
  TIconListBox list;
  int events = 0;
  list.OnFileChange = [&] { ++events; };
  list.SetFileName(path);
  ASSERT_EQ(list.count(), 1);
  list.SetFileName("/nonexistent/folder/icons.dll");
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.IconCount(), -1);
  EXPECT_FALSE(list.isEnabled());
  list.SetFileName(path);
  list.SetFileName("");
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.IconCount(), -1);
  EXPECT_FALSE(list.isEnabled());
  EXPECT_EQ(events, 4);
}

TEST(IconListBox, DrawsEachIconCentredInItsCell) {
  TempDir dir;
  const std::string path = test::TestDataPath("ico/red-blue-32x32.ico");
  TIconListBox list;
  list.resize(120, 120);
  list.SetFileName(path);
  list.show();
  const QImage shot = list.viewport()->grab().toImage();
  const QRect cell = list.visualItemRect(list.item(0));
  ASSERT_EQ(cell.size(), QSize(37, 37));
  // The icon is red with a blue 16 x 16 square in its middle; the cell is
  // 37 x 37, so the icon's top-left is at (2, 2) of the cell.
  const QPoint origin = cell.topLeft() + QPoint(2, 2);
  EXPECT_EQ(QColor(shot.pixel(origin + QPoint(16, 16))), QColor(Qt::blue));
  EXPECT_EQ(QColor(shot.pixel(origin + QPoint(1, 1))), QColor(Qt::red));
  EXPECT_EQ(QColor(shot.pixel(origin + QPoint(31, 31))), QColor(Qt::red));
  EXPECT_NE(QColor(shot.pixel(origin + QPoint(33, 33))), QColor(Qt::red)) << "nothing drawn past the icon";

  // An unselected cell is filled with the list area's own colour.
  QPalette palette = list.viewport()->palette();
  palette.setColor(QPalette::Button, QColor(10, 200, 30));
  list.viewport()->setPalette(palette);
  list.viewport()->setBackgroundRole(QPalette::Button);
  list.clearSelection();
  list.setCurrentItem(nullptr);
  const QImage plain = list.viewport()->grab().toImage();
  EXPECT_EQ(QColor(plain.pixel(cell.topLeft() + QPoint(1, 1))), QColor(10, 200, 30));
}

TEST(IconListBox, LazyLoadingExtractsOnlyTheCellsDrawn) {
  TempDir dir;
  const std::string dll = iconLibrary(dir, 200);
  if (dll.empty()) GTEST_SKIP() << "mingw-w64 windres/ld not found; the 200-icon library was not linked";
  TIconListBox list;
  list.resize(150, 150);
  std::set<int> extracted;
  bool busyWhileExtracting = false;
  list.OnIconExtracted = [&](int i) {
    extracted.insert(i);
    if (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
      busyWhileExtracting = true;
  };
  list.SetFileName(dll);
  ASSERT_EQ(list.count(), 200);
  EXPECT_EQ(list.ExtractedCount(), 0) << "listing extracts nothing";
  list.show();
  (void)list.viewport()->grab();
  EXPECT_GT(list.ExtractedCount(), 0);
  EXPECT_LT(list.ExtractedCount(), 40);
  const QRect visible = list.viewport()->rect();
  for (int i : extracted) EXPECT_TRUE(list.visualItemRect(list.item(i)).intersects(visible)) << i;
  EXPECT_FALSE(busyWhileExtracting) << "no busy cursor with lazy loading";

  // Scrolling to the end extracts the cells that come into view, not the ones passed.
  list.scrollToItem(list.item(199));
  (void)list.viewport()->grab();
  EXPECT_TRUE(list.IconLoaded(199));
  EXPECT_FALSE(list.IconLoaded(100));

  // Without lazy loading every icon is extracted while loading, under the busy cursor.
  TIconListBox eager;
  eager.SetLazyLoad(false);
  eager.OnIconExtracted = list.OnIconExtracted;
  busyWhileExtracting = false;
  eager.SetFileName(dll);
  EXPECT_EQ(eager.ExtractedCount(), 200);
  EXPECT_TRUE(busyWhileExtracting);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "cursor restored";
}

}  // namespace
}  // namespace lumeno
