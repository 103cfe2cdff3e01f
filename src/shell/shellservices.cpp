#include "shell/shellservices.h"

#include <QGuiApplication>
#include <QIcon>
#include <memory>

#include "core/browsercontext.h"
#include "controls/keptwindow.h"
#include "controls/messages.h"
#include "platform/gui/recentfiles.h"
#include "shell/favfrm.h"
#include "shell/fileassociate.h"
#include "shell/help.h"
#include "shell/favourites.h"
#include "shell/prefdlg.h"
#include "shell/shellpaths.h"
#include "shell/shortcutlink.h"
#include "shell/tipdlg.h"
#include "shell/wallpaper.h"

namespace lumeno {

namespace {

// The windows and the favourites list are kept for the browser that made them.
TKeptWindow<Tfavfrm> favfrm;
TKeptWindow<Ttipdlg> tipdlg;
TKeptWindow<Tprefdlg> prefdlg;

struct TKeptFavourites {
  std::weak_ptr<const void> browser;
  std::unique_ptr<TFavourites> list;
} favourites;

// A new browser, or the browser reading its list again, starts a new list.
TFavourites& favouritesOf(TBrowserContext& browser, bool fresh = false) {
  if (fresh || !favourites.list || !IsIdentityOf(favourites.browser, browser)) {
    // The organiser edits the list it was made with.
    favfrm.Close();
    favourites.list = std::make_unique<TFavourites>(browser.FavouritesMenu());
    favourites.browser = browser.Identity();
  }
  return *favourites.list;
}

Tfavfrm& favfrmOf(TBrowserContext& browser) {
  TFavourites& list = favouritesOf(browser);
  return favfrm.For(browser, [&] { return new Tfavfrm(browser, list, browser.Window()); });
}

void showTip(TBrowserContext& browser) {
  Ttipdlg& dialog = tipdlg.For(browser, [&browser] {
    return new Ttipdlg(browser, ShippedFile(QStringLiteral("tips.txt")), browser.Window());
  });
  dialog.show();
  dialog.raise();
}

// Made on first use and kept, so it opens on the page last shown.
Tprefdlg& prefdlgOf(TBrowserContext& browser) {
  return prefdlg.For(browser, [&browser] { return new Tprefdlg(browser, browser.Window()); });
}

void installPreferences(TBrowserCommands& c) {
  c.options = [](TBrowserContext& browser) { prefdlgOf(browser).exec(); };
  c.conversionOptions = [](TBrowserContext& browser) {
    Tprefdlg& dialog = prefdlgOf(browser);
    dialog.ShowPage(3);
    dialog.exec();
  };
}

void installStartChecks(TBrowserHooks& h) {
  h.createShortcuts = [] {
    try {
      CreateFirstStartShortcuts();
    } catch (const EShortcutError& e) {
      MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
  };
  h.checkAssociation = [](const std::string& key) {
    // One component for the whole check, set up once, as at every start.
    static TFileAssociate associate;
    static bool setUp = false;
    if (!setUp) SetUpProgramAssociate(associate);
    setUp = true;
    if (const TAssociationFormat* format = FindAssociationFormat(key)) CheckAssociation(associate, *format);
  };
}

void installHelp(TBrowserCommands& c) {
  c.contents = [](TBrowserContext&) { ShowHelpFile(HelpFilePath()); };
  c.webSite = [](TBrowserContext&) { OpenWebSite(); };
}

void installDesktopCommands(TBrowserCommands& c) {
  c.setAsWallpaper = SetAsWallpaper;
  c.addToRecentDocuments = [](TBrowserContext& browser) {
    const QString file = QString::fromStdString(browser.CurrentFile());
    // As the design says, the result is not examined.
    if (!file.isEmpty()) AddToRecentFiles(file, QStringLiteral("Lumeno"), "'" + ProgramPath() + " %u'");
  };
}

void installFavourites(TBrowserCommands& c, TBrowserHooks& h) {
  // Called as a browser window is made: whatever an earlier one had is let go.
  h.loadFavourites = [](TBrowserContext& browser) {
    favouritesOf(browser, true).Load(FavouritesFilePath());
  };
  h.saveFavourites = [](TBrowserContext& browser) {
    try {
      favouritesOf(browser).Save(FavouritesFilePath());
    } catch (const std::exception& e) {
      // Losing the list without a word would read as saved.
      MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
  };
  h.createFavouritesWindow = [](TBrowserContext& browser) { favfrmOf(browser).hide(); };
  c.addToFavourites = [](TBrowserContext& browser) {
    favouritesOf(browser).Add(QString::fromStdString(browser.CurrentFile()));
  };
  c.organizeFavourites = [](TBrowserContext& browser) { favfrmOf(browser).exec(); };
  c.favouriteChosen = [](TBrowserContext& browser, int position) { favouritesOf(browser).Choose(position, browser); };
}

void installTipOfTheDay(TBrowserCommands& c, TBrowserHooks& h) {
  c.tipOfTheDay = showTip;
  h.showTipOfTheDay = showTip;
}

}  // namespace

void InstallShellServices(TBrowserCommands& commands, TBrowserHooks& hooks) {
  // The windows show the same icon as the desktop entries.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::setWindowIcon(QIcon(QString::fromStdString(ProgramIconFile(0))));
  installFavourites(commands, hooks);
  installTipOfTheDay(commands, hooks);
  installPreferences(commands);
  installStartChecks(hooks);
  installDesktopCommands(commands);
  installHelp(commands);
}

}  // namespace lumeno
