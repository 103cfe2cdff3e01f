// What a new user runs into in the browser: keys typed in the search box, a
// right click, the tree and list scrolling, other programs changing the shown
// folder, a folder on the command line, texts too long for their place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QToolButton>
#include <filesystem>

#include "app/mainfrm.h"
#include "core/browsercontext.h"
#include "controls/statuspanels.h"
#include "controls/textfieldkeys.h"
#include "core/browserrules.h"
#include "gui_fixture.h"
#include "platform/bitmap.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::GuiTest;
using test::Settle;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Runs the event loop until `done` holds or the time is up (file-system
// notifications arrive from another thread).
template <typename Done>
bool waitFor(Done done, int milliseconds = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return true;
}

class BrowserUx : public GuiTest {
 protected:
  void TearDown() override {
    window_.reset();
    GuiTest::TearDown();
  }
  Tmainfrm& start(const QStringList& arguments = {}, TBrowserCommands commands = {}) {
    window_ = std::make_unique<Tmainfrm>(std::move(commands));
    window_->SelectStartupFile(arguments);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    Settle();
    return *window_;
  }
  void bitmap(const std::string& name, int width = 6, int height = 4) {
    TBitmap(width, height).SaveToFile(folder_.file(name));
  }
  void select(const std::string& name) {
    window_->FileListBox1->SetFileName(Q(folder_.file(name)));
    Settle();
  }
  std::unique_ptr<Tmainfrm> window_;
};

TEST(TextFieldKeys, EditingKeysStayAndMenuKeysPass) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool kept;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, true},       {Qt::Key_Enter, Qt::KeypadModifier, true},
      {Qt::Key_Escape, Qt::NoModifier, true},       {Qt::Key_Delete, Qt::ControlModifier, true},
      {Qt::Key_A, Qt::ControlModifier, true},       {Qt::Key_Return, Qt::AltModifier, true},
      {Qt::Key_Left, Qt::ShiftModifier, true},      {Qt::Key_F, Qt::AltModifier, false},
      {Qt::Key_1, Qt::AltModifier, false},          {Qt::Key_F1, Qt::NoModifier, false},
      {Qt::Key_F5, Qt::ControlModifier, false},     {Qt::Key_F, Qt::AltModifier | Qt::ControlModifier, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextFieldKeepsKey(c.key, c.modifiers), c.kept) << std::hex << c.key << " " << int(c.modifiers);
}

TEST_F(BrowserUx, KeysTypedInTheSearchBoxNeverReachTheWindowsShortcuts) {
  bitmap("shown.bmp");
  Tmainfrm& b = start();
  select("shown.bmp");
  ASSERT_EQ(b.JPEGImage1->Picture().Width(), 6);
  b.PageControl1->setCurrentIndex(1);
  b.Edit2->setFocus();
  Settle();
  ASSERT_TRUE(b.Edit2->hasFocus());

  QTest::keyClicks(b.Edit2, "sho wn");
  QTest::keyClick(b.Edit2, Qt::Key_Delete, Qt::ControlModifier);  // "Delete..." outside a text field
  QTest::keyClick(b.Edit2, Qt::Key_Escape);                       // "Clear Screen" outside
  Settle();
  EXPECT_TRUE(shown_.empty()) << "no delete question: " << (shown_.empty() ? "" : shown_[0].text);
  EXPECT_TRUE(fs::exists(folder_.file("shown.bmp")));
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 6) << "Esc in the search box keeps the picture";
  EXPECT_TRUE(b.Edit2->text().startsWith("sho")) << b.Edit2->text().toStdString();

  // Outside the text field the window's shortcut still works.
  b.FileListBox1->setFocus();
  Settle();
  QTest::keyClick(b.FileListBox1, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 0) << "Esc on the file list clears the view";
}

TEST_F(BrowserUx, ARightClickOpensTheMenuAndChangesNothing) {
  bitmap("a.bmp", 3, 3);
  bitmap("b.bmp", 5, 5);
  fs::create_directory(folder_.path() / "other");
  Tmainfrm& b = start();
  select("a.bmp");
  const QRect second = b.FileListBox1->visualRect(b.FileListBox1->model()->index(1, 0));
  ASSERT_TRUE(second.isValid());
  QTest::mousePress(b.FileListBox1->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
  QTest::mouseRelease(b.FileListBox1->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
  Settle();
  EXPECT_EQ(b.FileListBox1->FileName(), Q(folder_.file("a.bmp")));
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 3) << "the shown picture stays";

  // In the tree, a right click on another folder keeps the current one.
  const auto* model = static_cast<const QFileSystemModel*>(b.DirectoryListBox1->model());
  const QString otherPath = Q((folder_.path() / "other").string());
  ASSERT_TRUE(waitFor([&] { return b.DirectoryListBox1->visualRect(model->index(otherPath)).isValid(); }));
  const QRect row = b.DirectoryListBox1->visualRect(model->index(otherPath));
  QTest::mousePress(b.DirectoryListBox1->viewport(), Qt::RightButton, Qt::NoModifier, row.center());
  QTest::mouseRelease(b.DirectoryListBox1->viewport(), Qt::RightButton, Qt::NoModifier, row.center());
  Settle();
  EXPECT_EQ(b.DirectoryListBox1->Directory(), Q(folder_.path().string()));
  EXPECT_EQ(b.JPEGImage1->Picture().Width(), 3);

  // A left click still selects and loads.
  QTest::mouseClick(b.FileListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  Settle();
  EXPECT_EQ(b.FileListBox1->FileName(), Q(folder_.file("b.bmp")));
}

TEST_F(BrowserUx, ANewFolderShowsFromItsTop) {
  for (const char* sub : {"one", "two"}) {
    fs::create_directory(folder_.path() / sub);
    for (int i = 0; i < 150; ++i) bitmap(std::string(sub) + "/f" + std::to_string(1000 + i) + ".bmp", 1, 1);
  }
  Tmainfrm& b = start();
  b.DirectoryListBox1->SetDirectory(Q((folder_.path() / "one").string()));
  Settle();
  QScrollBar* bar = b.FileListBox1->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the list scrolls";
  bar->setValue(bar->maximum());
  b.DirectoryListBox1->SetDirectory(Q((folder_.path() / "two").string()));
  Settle();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(b.FileListBox1->indexAt(QPoint(2, 2)).row(), 0) << "the first file is in view";

  // A file selected in the new folder is brought into view instead.
  b.FileListBox1->SetFileName(Q(folder_.file("one/f1149.bmp")));
  Settle();
  EXPECT_TRUE(b.FileListBox1->viewport()->rect().intersects(
      b.FileListBox1->visualRect(b.FileListBox1->model()->index(149, 0))));
}

TEST_F(BrowserUx, TheListFollowsFilesOtherProgramsAddAndRemove) {
  bitmap("a.bmp", 3, 3);
  bitmap("c.bmp", 4, 4);
  Tmainfrm& b = start();
  select("c.bmp");
  QSignalSpy loads(b.FileListBox1, &TFileListBox::changed);

  bitmap("b.bmp");
  ASSERT_TRUE(waitFor([&] { return b.FileListBox1->Items().contains("b.bmp"); })) << "a new file is listed";
  EXPECT_EQ(b.FileListBox1->Items(), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
  EXPECT_EQ(b.FileListBox1->FileName(), Q(folder_.file("c.bmp"))) << "the selection is kept";
  EXPECT_EQ(loads.count(), 0) << "and the shown file is not loaded again";

  fs::remove(folder_.file("a.bmp"));
  ASSERT_TRUE(waitFor([&] { return !b.FileListBox1->Items().contains("a.bmp"); })) << "a deleted file goes";
  EXPECT_EQ(b.FileListBox1->FileName(), Q(folder_.file("c.bmp")));

  fs::remove(folder_.file("c.bmp"));
  ASSERT_TRUE(waitFor([&] { return !b.FileListBox1->Items().contains("c.bmp"); }));
  EXPECT_TRUE(b.FileListBox1->FileName().isEmpty());
  EXPECT_GE(loads.count(), 1) << "the emptied selection is announced";
  EXPECT_FALSE(b.Delete1->isEnabled()) << "no file commands for a file that is gone";
}

TEST_F(BrowserUx, TheTreeStaysWhereTheUserHasIt) {
  for (int i = 0; i < 80; ++i) fs::create_directory(folder_.path() / ("d" + std::to_string(100 + i)));
  Tmainfrm& b = start();
  b.DirectoryListBox1->SetDirectory(Q((folder_.path() / "d140").string()));
  QScrollBar* bar = b.DirectoryListBox1->verticalScrollBar();
  ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0 && bar->value() > 0; })) << "the folder is revealed";
  QTest::qWait(300);

  // The user scrolls the tree up with the wheel.
  const int revealed = bar->value();
  QWidget* viewport = b.DirectoryListBox1->viewport();
  for (int i = 0; i < 5; ++i) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
  }
  Settle();
  const int placed = bar->value();
  ASSERT_LT(placed, revealed) << "the wheel scrolled the tree";
  // Another program makes a folder beside the current one.
  fs::create_directory(folder_.path() / "new-from-elsewhere");
  const auto* model = static_cast<const QFileSystemModel*>(b.DirectoryListBox1->model());
  ASSERT_TRUE(waitFor([&] {
    return model->index(Q((folder_.path() / "new-from-elsewhere").string())).isValid();
  }));
  QTest::qWait(300);
  EXPECT_EQ(bar->value(), placed) << "the tree did not jump back to the current folder";
}

TEST_F(BrowserUx, OnlyFoldersWithSubfoldersShowAnArrow) {
  fs::create_directories(folder_.path() / "parent" / "child");
  fs::create_directory(folder_.path() / "leaf");
  bitmap("leaf/file.bmp");  // files do not count
  Tmainfrm& b = start();
  const auto* model = static_cast<const QFileSystemModel*>(b.DirectoryListBox1->model());
  const QModelIndex parent = model->index(Q((folder_.path() / "parent").string()));
  const QModelIndex leaf = model->index(Q((folder_.path() / "leaf").string()));
  ASSERT_TRUE(parent.isValid() && leaf.isValid());
  EXPECT_TRUE(model->hasChildren(parent));
  EXPECT_FALSE(model->hasChildren(leaf));
  fs::create_directory(folder_.path() / "leaf" / "grown");
  EXPECT_TRUE(waitFor([&] { return model->hasChildren(leaf); })) << "a subfolder made later gives the arrow";
}

TEST_F(BrowserUx, AFolderOnTheCommandLineOpensThatFolder) {
  fs::create_directory(folder_.path() / "pictures");
  bitmap("pictures/p.bmp");
  bitmap("here.bmp");
  Tmainfrm& b = start({Q((folder_.path() / "pictures").string())});
  EXPECT_EQ(b.DirectoryListBox1->Directory(), Q((folder_.path() / "pictures").string()));
  EXPECT_EQ(b.FileListBox1->Items(), QStringList{"p.bmp"});
  EXPECT_TRUE(b.FileListBox1->FileName().isEmpty()) << "no file is chosen for the user";
  window_.reset();

  // Relative to the folder the program was started from.
  QDir::setCurrent(Q(folder_.path().string()));
  Tmainfrm& again = start({"pictures"});
  EXPECT_EQ(again.FileListBox1->Directory(), Q((folder_.path() / "pictures").string()));
}

TEST_F(BrowserUx, MenuItemsShowTheirHintInPanelZeroWhileHovered) {
  // Every window installed, as in the program, so that no item is held back.
  TBrowserCommands c;
  const auto nothing = [](TBrowserContext&) {};
  c.print = [](TBrowserContext&, const TBitmap*) {};
  for (TBrowserCommands::Command* command :
       {&c.printSetup, &c.editImage, &c.fullScreen, &c.addToRecentDocuments, &c.setAsWallpaper, &c.hexViewer,
        &c.loupe, &c.screenCapture, &c.slideShow, &c.batchConversion, &c.options, &c.conversionOptions,
        &c.addToFavourites, &c.organizeFavourites, &c.webSite, &c.tipOfTheDay, &c.contents})
    *command = nothing;
  bitmap("shown.bmp");
  Tmainfrm& b = start({}, c);
  select("shown.bmp");
  struct Row {
    QMenu* menu;
    QAction* item;
    const char* hint;
  };
  const Row rows[] = {
      {b.File1, b.Print1, "Print Current Image"},
      {b.File1, b.PrintSetup1, "Printer Setup"},
      {b.File1, b.Move1, "Move Image"},
      {b.Image2, b.EditImage1, "Edit the current image using an internal editor"},
      {b.Image2, b.AddtoRecentDocuments1,
       "Add the current image to the recent documents folder (in the Start Menu) for quick access"},
      {b.Image2, b.SetasWallpaper1, "Set the current image as the Desktop Background"},
      {b.View1, b.Options1, "Program Options"},
      {b.Tools1, b.BatchConversion1, "Batch Convert Images"},
      {b.Tools1, b.HexViewer1, "Hex Viewer"},
      {b.Tools1, b.Loupe1, "Show/Hide Loupe"},
      {b.Tools1, b.ScreenCapture1, "Screen Capture"},
      {b.Favourites1, b.AddtoFavourites1, "Add Current Image to favourites"},
      {b.Favourites1, b.OrganizeFavourites1, "Organize Favourites"},
      {b.Help1, b.Tipoftheday1, "Lumeno Tip of the Day"},
      {b.Help1, b.Contents1, "Help Contents"},
      {b.PopupMenu1, b.Print2, "Print Current Image"},
      {b.PopupMenu1, b.SetasWallpaper2, "Set the current image as the Desktop Background"},
      {b.PopupMenu1, b.Options2, "Program Options"},
      {b.PopupMenu3, b.QuickConvertJPEG1, "Convert this image into a JPEG Image"},
      {b.PopupMenu3, b.ConversionOptions1, "Conversion Options"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hint);
    ASSERT_TRUE(row.item->isEnabled());
    row.menu->popup(b.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(waitFor([&] { return row.menu->isVisible(); }));
    QTest::mouseMove(row.menu, row.menu->actionGeometry(row.item).center());
    EXPECT_TRUE(waitFor([&] { return b.StatusPanels->Text(0) == row.hint; }, 2000))
        << b.StatusPanels->Text(0).toStdString();
    EXPECT_TRUE(b.StatusBar1->currentMessage().isEmpty()) << "the hint stays in its panel";
    row.menu->close();
    Settle();
  }
  // An item without a hint leaves no stale one behind.
  b.File1->popup(b.mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(waitFor([&] { return b.File1->isVisible(); }));
  QTest::mouseMove(b.File1, b.File1->actionGeometry(b.Print1).center());
  ASSERT_TRUE(waitFor([&] { return b.StatusPanels->Text(0) == "Print Current Image"; }, 2000));
  QTest::mouseMove(b.File1, b.File1->actionGeometry(b.Open1).center());
  EXPECT_TRUE(waitFor([&] { return b.StatusPanels->Text(0).isEmpty(); }, 2000));
  b.File1->close();
}

TEST_F(BrowserUx, LongStatusTextsEndInAnEllipsis) {
  TStatusPanels panels({100, 75});
  panels.SetElidedPanel(0);
  panels.resize(175, 20);
  const QString name = "a-very-long-file-name-that-cannot-fit-in-the-panel.jpeg";
  panels.SetText(0, name);
  panels.SetText(1, "1 x 1");
  EXPECT_EQ(panels.Text(0), name) << "the text itself is kept";
  const auto* label = panels.findChild<QLabel*>("Panel0");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_EQ(label->toolTip(), name);
  EXPECT_EQ(panels.findChild<QLabel*>("Panel1")->text(), "1 x 1") << "a short text is shown whole";
}

TEST_F(BrowserUx, StatusPanelsFitTheirTextsAndTheNameGivesWay) {
  TStatusPanels panels({400, 100, 75, 75, 75, 75});
  panels.SetStretchPanel(0);
  panels.SetElidedPanel(1);
  panels.resize(800, 20);
  panels.show();
  const auto label = [&](int i) { return panels.findChild<QLabel*>(QStringLiteral("Panel%1").arg(i)); };
  const auto sum = [&] {
    int total = 0;
    for (int i = 0; i < panels.Count(); ++i) total += panels.PanelWidth(i);
    return total;
  };
  EXPECT_EQ(panels.PanelWidth(0), 400) << "empty panels keep their widths; the hints take the rest";

  const QString dims = "12000 x 9000", type = "Windows Bitmap Image Document", attrs = "R H S A";
  panels.SetText(3, dims);
  panels.SetText(4, type);
  panels.SetText(5, attrs);
  panels.SetText(2, "1,024 KB");
  for (int i : {2, 3, 4, 5}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(label(i)->text(), panels.Text(i)) << "shown whole";
    EXPECT_GE(panels.PanelWidth(i), label(i)->fontMetrics().horizontalAdvance(panels.Text(i)));
    EXPECT_GE(panels.PanelWidth(i), 75);
  }
  EXPECT_GT(panels.PanelWidth(4), 75) << "a long type name widens its panel";
  EXPECT_EQ(sum(), 800) << "the hints panel gives the room";

  // A name too long for the bar: the hints give way down to their floor, then the name is elided.
  const QString name = QString(120, QLatin1Char('n')) + ".jpeg";
  panels.SetText(1, name);
  EXPECT_EQ(panels.PanelWidth(0), TStatusPanels::kStretchFloor);
  EXPECT_TRUE(label(1)->text().endsWith(QChar(0x2026))) << label(1)->text().toStdString();
  EXPECT_EQ(label(1)->toolTip(), name);
  EXPECT_EQ(label(3)->text(), dims) << "the dimensions stay whole";
  EXPECT_EQ(sum(), 800);

  // A short name again: it is shown whole and the hints get their room back.
  panels.SetText(1, "a.jpg");
  EXPECT_EQ(label(1)->text(), "a.jpg");
  EXPECT_EQ(panels.PanelWidth(1), 100);
  EXPECT_GT(panels.PanelWidth(0), TStatusPanels::kStretchFloor);
  EXPECT_EQ(sum(), 800);
}

TEST_F(BrowserUx, TheStatusBarIsClearedWithTheFile) {
  bitmap("a.bmp", 3, 3);
  bitmap("c.bmp", 4, 4);
  fs::create_directory(folder_.path() / "sub");
  Tmainfrm& b = start();
  const auto fileStatus = [&] {
    QStringList texts;
    for (int i = 1; i <= 5; ++i) texts << b.StatusPanels->Text(i);
    return texts;
  };
  const QStringList none(5, QString());

  select("c.bmp");
  ASSERT_EQ(b.StatusPanels->Text(1), "c.bmp");
  fs::remove(folder_.file("c.bmp"));  // another program deletes the shown file
  EXPECT_TRUE(waitFor([&] { return fileStatus() == none; })) << fileStatus().join('|').toStdString();

  select("a.bmp");
  ASSERT_EQ(b.StatusPanels->Text(3), "3 x 3");
  b.DirectoryListBox1->SetDirectory(Q((folder_.path() / "sub").string()));
  Settle();
  EXPECT_EQ(fileStatus(), none) << "another folder, no file";
}

TEST_F(BrowserUx, ANarrowWindowNeitherOverprintsTheToolbarNorCutsCaptions) {
  Tmainfrm& b = start();
  const int comboWidth = b.ComboBox1->sizeHint().width();
  for (int width : {800, 600, 420}) {
    SCOPED_TRACE(width);
    b.resize(width, 568);
    Settle();
    QList<QRect> seen;
    for (QToolButton* button : b.Panel1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
      const QRect place = button->geometry().intersected(b.Panel1->rect());
      if (place.isEmpty()) continue;
      for (const QRect& other : seen)
        EXPECT_FALSE(place.intersects(other)) << button->objectName().toStdString() << " " << place.x() << ","
                                              << place.width() << " vs " << other.x() << "," << other.width();
      EXPECT_FALSE(place.intersects(b.ComboBox1->geometry())) << button->objectName().toStdString();
      seen << place;
    }
    EXPECT_GE(seen.size(), 10) << "most buttons stay in view";
    EXPECT_EQ(b.ComboBox1->width(), comboWidth) << "the zoom box keeps its width";
    EXPECT_LE(b.ComboBox1->geometry().right(), b.Panel1->width());
  }
  // The info window's buttons show their whole captions.
  for (QToolButton* button : {b.FMPropertiesButton, b.FMExecuteButton, b.QCBitmapButton}) {
    const int needed = button->fontMetrics().horizontalAdvance(button->text());
    EXPECT_GT(button->width(), needed) << button->text().toStdString();
  }
}

}  // namespace
}  // namespace lumeno
