// The favourites list, its menu items, its file and the organize window.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "fake_context.h"
#include "platform/fileio.h"
#include "shell/favfrm.h"
#include "shell/favourites.h"
#include "controls/textlines.h"
#include "test_support.h"

namespace lumeno {
namespace {

std::string text(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Three image files, of which the test may delete any.
class FavouritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.jpg", "b.gif", "c.bmp"}) {
      paths << QString::fromStdString(dir.file(name));
      test::WriteFileBytes(dir.file(name), TBytes{1});
    }
  }
  void writeList(const std::string& content) {
    test::WriteFileBytes(dir.file("lmfav.lst"), TBytes(content.begin(), content.end()));
  }
  QString listFile() const { return QString::fromStdString(dir.file("lmfav.lst")); }
  std::string line(int i) const { return paths.at(i).toStdString(); }

  test::TempDir dir;
  QStringList paths;
  test::TFakeBrowserContext browser;
  TFavourites favourites{browser.favourites};
};

TEST(FavouritesFile, LinesEndInAnyWayAndAreWrittenWithCrLf) {
  struct Case {
    std::string data;
    QStringList lines;
  };
  const Case cases[] = {
      {"", {}},
      {"/a\r\n/b\r\n", {"/a", "/b"}},
      {"/a\n/b", {"/a", "/b"}},
      {"/a\r/b\r", {"/a", "/b"}},
      {"/a\r\n\r\n/b", {"/a", "", "/b"}},
      {"/mixed\r/ends\n/here\r\n", {"/mixed", "/ends", "/here"}},
      {"/caf\xC3\xA9 & co.jpg\n", {QString::fromUtf8("/caf\xC3\xA9 & co.jpg")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const TBytes data(c.data.begin(), c.data.end());
    EXPECT_EQ(SplitTextLines(data), c.lines);
  }
  EXPECT_EQ(text(FavouritesFileBytes({"/a b.jpg", "/c.gif"})), "/a b.jpg\r\n/c.gif\r\n");
  EXPECT_TRUE(FavouritesFileBytes({}).empty());
}

// A long list loads in one pass: every entry is kept (repeats and gone
// files dropped), the menu shows the first kMaxFavouriteItems, and an item
// that goes makes room for the next entry.
TEST(FavouritesLong, ALongListIsKeptAndTheMenuShowsItsStart) {
  test::TempDir dir;
  test::TFakeBrowserContext browser;
  TFavourites favourites(browser.favourites, [](const QString& path) { return !path.endsWith("gone"); });
  std::string content;
  const int entries = 200000;
  for (int i = 0; i < entries; ++i) content += "/f/" + std::to_string(i) + "\r\n";
  content += "/f/7\r\n/f/gone\r\n/f/last\r\n";
  test::WriteFileBytes(dir.file("lmfav.lst"), TBytes(content.begin(), content.end()));
  favourites.Load(QString::fromStdString(dir.file("lmfav.lst")));
  ASSERT_EQ(favourites.List().size(), entries + 1);
  EXPECT_EQ(favourites.List().at(12345), "/f/12345");
  EXPECT_EQ(favourites.List().back(), "/f/last");
  ASSERT_EQ(browser.favourites.items.size(), kMaxFavouriteItems);
  EXPECT_EQ(favourites.ItemCount(), kMaxFavouriteItems);
  EXPECT_EQ(browser.favourites.items.back(), "/f/" + QString::number(kMaxFavouriteItems - 1));
  // Added entries go to the list; one already there is not added again.
  favourites.Add("/f/new");
  favourites.Add("/f/5000");
  EXPECT_EQ(favourites.List().size(), entries + 2);
  EXPECT_EQ(browser.favourites.items.size(), kMaxFavouriteItems);
  // The list is written whole.
  favourites.Save(QString::fromStdString(dir.file("saved.lst")));
  EXPECT_EQ(SplitTextLines(ReadWholeFile(dir.file("saved.lst"))), favourites.List());
}

TEST_F(FavouritesTest, AMissingFileGivesNoFavouritesAndAHiddenSeparator) {
  favourites.Load(listFile());
  EXPECT_TRUE(favourites.List().isEmpty());
  EXPECT_TRUE(browser.favourites.items.isEmpty());
  EXPECT_FALSE(browser.favourites.separatorVisible);
}

TEST_F(FavouritesTest, EntriesWhoseFileIsGoneAreDroppedAtStartAndOnWriting) {
  writeList(line(0) + "\r\n" + dir.file("gone.jpg") + "\r\n" + line(2) + "\r\n");
  favourites.Load(listFile());
  EXPECT_EQ(browser.favourites.items, (QStringList{paths[0], paths[2]}));
  EXPECT_TRUE(browser.favourites.separatorVisible);
  EXPECT_EQ(favourites.ItemCount(), 2);

  favourites.Save(listFile());
  EXPECT_EQ(text(ReadWholeFile(dir.file("lmfav.lst"))), line(0) + "\r\n" + line(2) + "\r\n");
}

TEST_F(FavouritesTest, ARepeatedEntryInTheFileDoesNotShiftTheItemsAfterIt) {
  writeList(line(0) + "\n" + line(0) + "\n" + line(1) + "\n");
  favourites.Load(listFile());
  ASSERT_EQ(browser.favourites.items, (QStringList{paths[0], paths[1]}));
  favourites.Choose(1, browser);
  EXPECT_EQ(browser.selected, QStringList{paths[1]});
}

TEST_F(FavouritesTest, AddingTheSameImageTwiceAddsOneEntryAndOneItem) {
  favourites.Add(paths[1]);
  favourites.Add(paths[1]);
  favourites.Add(paths[0]);
  EXPECT_EQ(favourites.List(), (QStringList{paths[1], paths[0]}));
  EXPECT_EQ(browser.favourites.items, (QStringList{paths[1], paths[0]}));
  EXPECT_TRUE(browser.favourites.separatorVisible);
  // Nothing selected: nothing to add.
  favourites.Add("");
  EXPECT_EQ(favourites.List().size(), 2);
}

TEST_F(FavouritesTest, ChoosingShowsTheFileOrDropsItWhenItIsGone) {
  for (const QString& p : paths) favourites.Add(p);
  favourites.Choose(2, browser);
  EXPECT_EQ(browser.selected, QStringList{paths[2]});

  std::filesystem::remove(line(1));
  favourites.Choose(1, browser);
  EXPECT_EQ(browser.selected.size(), 1) << "a gone file is not shown";
  EXPECT_EQ(favourites.List(), (QStringList{paths[0], paths[2]}));
  EXPECT_EQ(browser.favourites.items, (QStringList{paths[0], paths[2]}));
  // The others keep working, at their new positions.
  favourites.Choose(1, browser);
  EXPECT_EQ(browser.selected.last(), paths[2]);
  favourites.Choose(0, browser);
  EXPECT_EQ(browser.selected.last(), paths[0]);
}

TEST_F(FavouritesTest, TheSeparatorIsShownExactlyWhileItemsExist) {
  favourites.Add(paths[0]);
  EXPECT_TRUE(browser.favourites.separatorVisible);
  std::filesystem::remove(line(0));
  favourites.Choose(0, browser);
  EXPECT_FALSE(browser.favourites.separatorVisible);
  favourites.Add(paths[1]);
  favourites.Remove(0);
  EXPECT_FALSE(browser.favourites.separatorVisible);
  EXPECT_TRUE(browser.favourites.items.isEmpty());
}

TEST_F(FavouritesTest, ClearThenExitLeavesAnEmptyFile) {
  writeList(line(0) + "\r\n" + line(1) + "\r\n");
  favourites.Load(listFile());
  favourites.Clear();
  EXPECT_TRUE(browser.favourites.items.isEmpty());
  EXPECT_FALSE(browser.favourites.separatorVisible);
  EXPECT_EQ(favourites.ItemCount(), 0);
  favourites.Save(listFile());
  EXPECT_TRUE(ReadWholeFile(dir.file("lmfav.lst")).empty());
}

TEST_F(FavouritesTest, SavingMakesTheFolderAndLeavesNoTemporaryFile) {
  favourites.Add(paths[0]);
  const QString nested = QString::fromStdString(dir.file("data/lumeno/lmfav.lst"));
  favourites.Save(nested);
  EXPECT_EQ(text(ReadWholeFile(nested.toStdString())), line(0) + "\r\n");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("data/lumeno"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(FavouritesTest, OrganizeWindowAddsRemovesAndClears) {
  favourites.Add(paths[0]);
  favourites.Add(paths[1]);
  Tfavfrm window(browser, favourites);
  EXPECT_EQ(window.windowTitle(), "Organize Favourites");
  window.show();
  EXPECT_EQ(window.ListBox1->count(), 2) << "filled when shown";

  browser.currentFile = paths[2];
  window.AddButton->click();
  EXPECT_EQ(window.ListBox1->count(), 3);
  EXPECT_EQ(browser.favourites.items.last(), paths[2]);

  // Remove with nothing selected does nothing.
  window.ListBox1->clearSelection();
  window.ListBox1->setCurrentRow(-1);
  window.RemoveButton->click();
  EXPECT_EQ(favourites.List().size(), 3);

  window.ListBox1->setCurrentRow(1);
  window.RemoveButton->click();
  EXPECT_EQ(favourites.List(), (QStringList{paths[0], paths[2]}));
  EXPECT_EQ(browser.favourites.items, (QStringList{paths[0], paths[2]}));
  EXPECT_EQ(window.ListBox1->count(), 2);

  window.ClearButton->click();
  EXPECT_EQ(window.ListBox1->count(), 0);
  EXPECT_TRUE(favourites.List().isEmpty());
  EXPECT_FALSE(browser.favourites.separatorVisible);

  EXPECT_EQ(window.AddButton->toolTip(), "Add Current Image to Favourites");
  EXPECT_EQ(window.CloseButton->toolTip(), "Close this dialog");
  window.CloseButton->click();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace lumeno
