// InstallShellServices: what it installs, and the commands reaching their windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "core/browsercontext.h"
#include "controls/messages.h"
#include "fake_context.h"
#include "platform/fileio.h"
#include "platform/registry.h"
#include "recording_desktop.h"
#include "shell/favfrm.h"
#include "shell/prefdlg.h"
#include "shell/shellservices.h"
#include "shell/tipdlg.h"
#include "test_support.h"

namespace lumeno {
namespace {

template <typename Window>
Window* shownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<Window*>(w); found && found->isVisible()) return found;
  return nullptr;
}

class ShellServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallShellServices(commands, hooks);
    // As the browser window does when it is made.
    hooks.loadFavourites(browser);
    SetMessageDlgHook([this](const std::string& text, TMsgDlgType, int) {
      messages << QString::fromStdString(text);
      return mrOk;
    });
  }
  void TearDown() override { SetMessageDlgHook({}); }
  TBrowserCommands commands;
  TBrowserHooks hooks;
  test::ScopedXdgHome home;
  test::TRecordingDesktop desktop;
  test::TFakeBrowserContext browser;
  test::TempDir files;
  QStringList messages;
};

TEST_F(ShellServicesTest, EveryCommandAndHookOfTheShellIsInstalled) {
  const TBrowserCommands& c = commands;
  EXPECT_TRUE(c.addToFavourites && c.organizeFavourites && c.favouriteChosen && c.options && c.conversionOptions &&
              c.tipOfTheDay && c.contents && c.webSite && c.setAsWallpaper && c.addToRecentDocuments);
  const TBrowserHooks& h = hooks;
  EXPECT_TRUE(h.createShortcuts && h.checkAssociation && h.loadFavourites && h.saveFavourites &&
              h.createFavouritesWindow && h.showTipOfTheDay);
}

TEST_F(ShellServicesTest, FavouritesAreReadAtStartAndWrittenAtExit) {
  const std::string a = files.file("a.jpg"), b = files.file("b.gif");
  test::WriteFileBytes(a, TBytes{1});
  test::WriteFileBytes(b, TBytes{1});
  const std::string list = home.path().string() + "/data/lumeno/lmfav.lst";
  std::filesystem::create_directories(home.path() / "data/lumeno");
  const std::string content = a + "\n" + files.file("gone.png") + "\n";
  test::WriteFileBytes(list, TBytes(content.begin(), content.end()));

  hooks.loadFavourites(browser);
  hooks.createFavouritesWindow(browser);
  EXPECT_EQ(browser.favourites.items, QStringList{QString::fromStdString(a)});
  browser.currentFile = QString::fromStdString(b);
  commands.addToFavourites(browser);
  commands.favouriteChosen(browser, 0);
  EXPECT_EQ(browser.selected, QStringList{QString::fromStdString(a)});
  hooks.saveFavourites(browser);
  const TBytes written = ReadWholeFile(list);
  EXPECT_EQ(std::string(written.begin(), written.end()), a + "\r\n" + b + "\r\n");
}

TEST_F(ShellServicesTest, ConversionOptionsOpenOnTheImagePageAndOptionsOnTheLastOne) {
  int page = 0;
  auto closeSoon = [&] {
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<Tprefdlg*>(QApplication::activeModalWidget())) {
        page = dialog->Page();
        dialog->ShowPage(4);  // the user goes on to Extras
        dialog->close();
      }
    });
  };
  closeSoon();
  commands.conversionOptions(browser);
  EXPECT_EQ(page, 3);
  closeSoon();
  commands.options(browser);
  EXPECT_EQ(page, 4) << "the page last shown";
}

TEST_F(ShellServicesTest, TheTipWindowIsMadeOnceAndShownWithoutBlocking) {
  commands.tipOfTheDay(browser);
  Ttipdlg* first = shownWindow<Ttipdlg>();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isModal());
  first->CloseButton->click();
  hooks.showTipOfTheDay(browser);
  EXPECT_EQ(shownWindow<Ttipdlg>(), first);
  first->hide();
}

TEST_F(ShellServicesTest, HelpWithoutTheManualSaysSo) {
  // The test program has no manual beside it.
  commands.contents(browser);
  EXPECT_EQ(messages, QStringList{"Help file not found"});
  commands.webSite(browser);
  EXPECT_EQ(desktop.opened.size(), 1);
}

TEST_F(ShellServicesTest, TheStartCheckAssociatesTheFormatItIsGiven) {
  hooks.checkAssociation("gif");
  TRegistry r(TRootKey::ClassesRoot);
  EXPECT_TRUE(r.KeyExists(".gif"));
  EXPECT_TRUE(r.KeyExists("GIFfile\\Shell\\Open\\Command"));
  hooks.checkAssociation("nonsense");
}

TEST_F(ShellServicesTest, RecentDocumentsGetTheCurrentFile) {
  browser.currentFile = QString::fromStdString(files.file("pic.jpg"));
  test::WriteFileBytes(browser.currentFile.toStdString(), TBytes{1});
  commands.addToRecentDocuments(browser);
  const TBytes xbel = ReadWholeFile(home.path().string() + "/data/recently-used.xbel");
  EXPECT_NE(std::string(xbel.begin(), xbel.end()).find("pic.jpg"), std::string::npos);
}

}  // namespace
}  // namespace lumeno
