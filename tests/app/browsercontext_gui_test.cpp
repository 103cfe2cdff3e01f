// The browser as the context other windows see: installed commands are
// enabled and called with the browser, the favourites menu keeps its items
// after the separator, and the context's requests reach the views and list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMenu>

#include "app/mainfrm.h"
#include "core/browsercontext.h"
#include "controls/messages.h"
#include "platform/bitmap.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::GuiTest;
using test::ScopedXdgHome;
using test::Settle;
using test::TempDir;


class BrowserContext : public GuiTest {
 protected:
  void TearDown() override {
    window_.reset();
    GuiTest::TearDown();
  }
  Tmainfrm& start(TBrowserCommands commands = {}) {
    window_ = std::make_unique<Tmainfrm>(std::move(commands));
    window_->show();
    Settle();
    return *window_;
  }
  std::string bitmapFile(const std::string& name, int width, int height) {
    TBitmap b(width, height);
    const std::string path = folder_.file(name);
    b.SaveToFile(path);
    return path;
  }

  std::unique_ptr<Tmainfrm> window_;
};

TEST_F(BrowserContext, CommandsStayOffUntilInstalledAndThenRunWithTheBrowser) {
  {
    Tmainfrm& b = start();
    b.FileListBox1->SetFileName(QString::fromStdString(bitmapFile("a.bmp", 4, 3)));
    Settle();
    EXPECT_FALSE(b.HexViewer1->isEnabled());
    EXPECT_FALSE(b.ImageButton7->isEnabled());
    window_.reset();
  }
  TBrowserContext* seen = nullptr;
  int runs = 0;
  TBrowserCommands commands;
  commands.hexViewer = [&](TBrowserContext& context) {
    seen = &context;
    ++runs;
  };
  Tmainfrm& b = start(commands);
  b.FileListBox1->SetFileName(QString::fromStdString(folder_.file("a.bmp")));
  Settle();
  ASSERT_TRUE(b.HexViewer1->isEnabled());
  EXPECT_TRUE(b.ImageButton7->isEnabled());
  b.HexViewer1->trigger();
  b.ImageButton7->click();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(seen, static_cast<TBrowserContext*>(&b));
  // Other commands are still not installed.
  EXPECT_FALSE(b.Loupe1->isEnabled());
}

TEST_F(BrowserContext, PrintPassesTheImageAndFullScreenAndHelpGoThroughTheirCommands) {
  std::vector<bool> printed;
  int fullScreens = 0, help = 0;
  TBrowserCommands commands;
  commands.print = [&](TBrowserContext&, const TBitmap* image) { printed.push_back(image != nullptr); };
  commands.fullScreen = [&](TBrowserContext&) { ++fullScreens; };
  commands.contents = [&](TBrowserContext&) { ++help; };
  Tmainfrm& b = start(commands);
  const TBitmap own(2, 2);
  // Another window (the editor) prints its own image through the context;
  // the browser's menu items take the same commands.
  TBrowserContext& context = b;
  context.Commands().print(context, &own);
  b.Print1Click();
  b.Fullscreen1Click();
  b.Contents1Click();
  EXPECT_EQ(printed, (std::vector<bool>{true, false}));
  EXPECT_EQ(fullScreens, 1);
  EXPECT_EQ(help, 1);
}

TEST_F(BrowserContext, FavouriteItemsFollowTheSeparatorAndReportTheirPosition) {
  std::vector<int> chosen;
  TBrowserCommands commands;
  commands.favouriteChosen = [&](TBrowserContext&, int position) { chosen.push_back(position); };
  Tmainfrm& b = start(commands);
  TFavouritesMenu& menu = b.FavouritesMenu();
  EXPECT_TRUE(menu.ItemCaptions().empty());
  menu.InsertItem(0, "/b.bmp");
  menu.InsertItem(0, "/a.bmp");
  menu.InsertItem(5, "/c.bmp");  // past the end: appended
  menu.SetSeparatorVisible(true);
  EXPECT_EQ(menu.ItemCaptions(), (std::vector<std::string>{"/a.bmp", "/b.bmp", "/c.bmp"}));
  EXPECT_TRUE(menu.SeparatorVisible());
  const QList<QAction*> all = b.Favourites1->actions();
  ASSERT_EQ(all.size(), 6);
  EXPECT_EQ(all.at(0), b.AddtoFavourites1);
  EXPECT_EQ(all.at(1), b.OrganizeFavourites1);
  EXPECT_EQ(all.at(2), b.FavouritesSeparator);
  all.at(4)->trigger();
  EXPECT_EQ(chosen, std::vector<int>{1});
  menu.RemoveItem(0);
  EXPECT_EQ(menu.ItemCaptions(), (std::vector<std::string>{"/b.bmp", "/c.bmp"}));
  menu.RemoveAllItems();
  menu.SetSeparatorVisible(false);
  EXPECT_TRUE(menu.ItemCaptions().empty());
  EXPECT_FALSE(b.FavouritesSeparator->isVisible());
}

TEST_F(BrowserContext, SelectRefreshAndSetPictureActOnTheListAndTheRasterView) {
  const std::string a = bitmapFile("a.bmp", 5, 4);
  Tmainfrm& b = start();
  b.SelectFile(a);
  Settle();
  EXPECT_EQ(b.CurrentFile(), a);
  EXPECT_EQ(b.CurrentFileClass(), fcRaster);
  EXPECT_EQ(b.RasterPicture().Width(), 5);
  EXPECT_TRUE(b.HasPicture());
  EXPECT_EQ(b.AnimatedGIF(), nullptr);

  // A file made by another window appears after the refresh; the selection stays.
  const std::string c = bitmapFile("c.bmp", 2, 2);
  EXPECT_EQ(b.ListedFiles(), std::vector<std::string>{a});
  b.RefreshList(true);
  Settle();
  EXPECT_EQ(b.ListedFiles(), (std::vector<std::string>{a, c}));
  EXPECT_EQ(b.CurrentFile(), a);

  TBitmap edited(7, 9);
  b.SetPicture(edited);
  EXPECT_EQ(b.RasterPicture().Width(), 7);
  EXPECT_EQ(b.RasterPicture().Height(), 9);
  // Reloading reads the file again.
  b.ReloadCurrentFile();
  Settle();
  EXPECT_EQ(b.RasterPicture().Width(), 5);
}

}  // namespace
}  // namespace lumeno
