// The browser's "Search" page: typing searches the folder shown, one click on
// a result opens it, a double click in the folder tree clears the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <filesystem>

#include "core/browsercontext.h"
#include "app/mainfrm.h"
#include "controls/messages.h"
#include "platform/bitmap.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::GuiTest;
using test::ScopedXdgHome;
using test::Settle;
using test::TempDir;


QStringList results(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

class SearchPage : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    TBitmap b(4, 3);
    b.SaveToFile(folder_.file("Beach.bmp"));
    b.SaveToFile(folder_.file("beach2.BMP"));
    b.SaveToFile(folder_.file(".secret.bmp"));
    test::WriteFileBytes(folder_.file("readme.txt"), TBytes{1});
    fs::create_directory(folder_.path() / "x.jpg");
    fs::create_directory(folder_.path() / "other");
    b.SaveToFile(folder_.file("other/away.bmp"));
    window_ = std::make_unique<Tmainfrm>();
    window_->show();
    Settle();
  }
  void TearDown() override {
    window_.reset();
    GuiTest::TearDown();
  }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  Tmainfrm& w() { return *window_; }
  void type(const char* text) {
    w().Edit2->setText(QString::fromUtf8(text));
    Settle();
  }
  void click(const QString& result) {
    const auto found = w().ListBox1->findItems(result, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    w().ListBox1->setCurrentItem(found.front());
    emit w().ListBox1->itemClicked(found.front());  // what a mouse click on it sends
    Settle();
  }

  std::unique_ptr<Tmainfrm> window_;
};

TEST_F(SearchPage, LabelsAndTheListOnTheSearchPage) {
  EXPECT_EQ(w().PageControl1->tabText(w().PageControl1->indexOf(w().TabSheet2)), "Search");
  EXPECT_EQ(w().Edit2->parentWidget(), w().TabSheet2);
  EXPECT_EQ(w().ListBox1->parentWidget(), w().TabSheet2);
  QStringList labels;
  for (const QLabel* l : w().TabSheet2->findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("Name:"));
  EXPECT_TRUE(labels.contains("Results:"));
}

TEST_F(SearchPage, EveryKeystrokeSearchesTheFolderShown) {
  type("ach2");
  EXPECT_EQ(results(w().ListBox1), QStringList{"beach2.BMP"}) << "a word is found inside the names";
  type("q");
  EXPECT_TRUE(results(w().ListBox1).isEmpty());
  type("beach*");
  EXPECT_EQ(results(w().ListBox1), (QStringList{"Beach.bmp", "beach2.BMP"}));
  type("*.*");
  EXPECT_EQ(results(w().ListBox1), (QStringList{".secret.bmp", "Beach.bmp", "beach2.BMP"}));
  type("x.jpg");
  EXPECT_TRUE(results(w().ListBox1).isEmpty());
  type("");
  EXPECT_TRUE(results(w().ListBox1).isEmpty());
}

TEST_F(SearchPage, OneClickOpensTheResult) {
  type("*.bmp");
  click("beach2.BMP");
  EXPECT_EQ(w().FileListBox1->FileName(), Q(folder_.file("beach2.BMP")));
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 4);
  EXPECT_EQ(w().StatusPanels->Text(1), "beach2.BMP");
}

TEST_F(SearchPage, AResultFromAnotherFolderOpensOnlyItsNamesakeHere) {
  type("other/*");
  ASSERT_EQ(results(w().ListBox1), QStringList{"away.bmp"});
  click("away.bmp");
  EXPECT_TRUE(w().FileListBox1->FileName().isEmpty());
  TBitmap(6, 2).SaveToFile(folder_.file("away.bmp"));
  click("away.bmp");
  EXPECT_EQ(w().FileListBox1->FileName(), Q(folder_.file("away.bmp")));
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 6);
}

TEST_F(SearchPage, AResultDeletedSinceTheSearchIsIgnored) {
  type("Beach.bmp");
  fs::remove(folder_.file("Beach.bmp"));
  click("Beach.bmp");
  EXPECT_TRUE(w().FileListBox1->FileName().isEmpty());
}

TEST_F(SearchPage, ADoubleClickInTheFolderTreeClearsBoth) {
  type("*.bmp");
  ASSERT_FALSE(results(w().ListBox1).isEmpty());
  emit w().DirectoryListBox1->doubleClicked(w().DirectoryListBox1->currentIndex());
  Settle();
  EXPECT_TRUE(w().Edit2->text().isEmpty());
  EXPECT_TRUE(results(w().ListBox1).isEmpty());
}

}  // namespace
}  // namespace lumeno
