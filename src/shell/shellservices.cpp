#include "shell/shellservices.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <memory>

#include "core/browsercontext.h"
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

// The windows and the favourites list live as long as the browser that made
// them; the windows are its children, so QPointer notices when they go.
struct TShellState {
  TBrowserContext* browser = nullptr;
  std::unique_ptr<TFavourites> favourites;
  QPointer<Tfavfrm> favfrm;
  QPointer<Ttipdlg> tipdlg;
  QPointer<Tprefdlg> prefdlg;
};

TShellState& state() {
  static TShellState s;
  return s;
}

// A new browser starts afresh: its own list, and windows made for it.
TShellState& stateFor(TBrowserContext& browser, bool fresh = false) {
  TShellState& s = state();
  if (s.browser == &browser && s.favourites && !fresh) return s;
  // Windows without an owner would outlive the browser they point at.
  for (QWidget* window : {static_cast<QWidget*>(s.favfrm.data()), static_cast<QWidget*>(s.tipdlg.data()),
                          static_cast<QWidget*>(s.prefdlg.data())})
    if (window && !window->parent()) delete window;
  s = TShellState{};
  s.browser = &browser;
  s.favourites = std::make_unique<TFavourites>(browser.FavouritesMenu());
  return s;
}

TFavourites& favouritesOf(TBrowserContext& browser) { return *stateFor(browser).favourites; }

Tfavfrm& favfrmOf(TBrowserContext& browser) {
  TShellState& s = stateFor(browser);
  if (!s.favfrm) s.favfrm = new Tfavfrm(browser, *s.favourites, browser.Window());
  return *s.favfrm;
}

void showTip(TBrowserContext& browser) {
  TShellState& s = stateFor(browser);
  if (!s.tipdlg) s.tipdlg = new Ttipdlg(browser, ShippedFile(QStringLiteral("tips.txt")), browser.Window());
  s.tipdlg->show();
  s.tipdlg->raise();
}

// Made on first use and kept, so it opens on the page last shown.
Tprefdlg& prefdlgOf(TBrowserContext& browser) {
  TShellState& s = stateFor(browser);
  if (!s.prefdlg) s.prefdlg = new Tprefdlg(browser, browser.Window());
  return *s.prefdlg;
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
    stateFor(browser, true).favourites->Load(FavouritesFilePath());
  };
  // A failure goes to the browser, which tells it once with the settings'.
  h.saveFavourites = [](TBrowserContext& browser) { favouritesOf(browser).Save(FavouritesFilePath()); };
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
