// Program entry: the display check and the command line come first, so that a
// machine without a display gets one clear line instead of a toolkit abort.
#include <QApplication>
#include <cstdio>

#include "app/aboutbox.h"
#include "app/browserhooks.h"
#include "app/commandline.h"
#include "app/mainfrm.h"
#include "app/settings.h"

int main(int argc, char** argv) {
  using namespace lumeno;
  switch (StartActionFor(argc, argv)) {
    case TStartAction::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case TStartAction::Version:
      std::printf("Lumeno %s\n", kLumenoVersion);
      return 0;
    case TStartAction::Usage:
      std::fputs(UsageText().c_str(), stderr);
      return 2;
    case TStartAction::Browse:
      break;
  }
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", kNoDisplayMessage);
    return 1;
  }

  // The current directory stays the folder the program was started from, so
  // a relative file name on the command line means what the user typed.
  QApplication app(argc, argv);
  app.setApplicationName("Lumeno");

  auto* browser = new Tmainfrm;  // builds the window and restores the settings
  if (BrowserHooks().createFavouritesWindow) BrowserHooks().createFavouritesWindow(*browser);
  browser->SelectStartupFile(app.arguments().mid(1));
  browser->show();
  if (Settings().showtip && BrowserHooks().showTipOfTheDay) BrowserHooks().showTipOfTheDay(*browser);
  const int status = app.exec();
  delete browser;
  return status;
}
