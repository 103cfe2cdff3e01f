// Program entry: the display check and the command line come first, so that a
// machine without a display gets one clear line instead of a toolkit abort.
#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/aboutbox.h"
#include "controls/browsercontext.h"
#include "app/commandline.h"
#include "app/mainfrm.h"
#include "controls/settings.h"
#include "convert/commandline.h"
#include "convert/formatregistration.h"
#include "editing/editingcommands.h"

int main(int argc, char** argv) {
  using namespace lumeno;
  RegisterEditingCommands();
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
    case TStartAction::Convert: {
      // Headless: the saved settings give the defaults, no window is made.
      // Drawing metafiles and text still wants a GUI application; the
      // offscreen platform needs no display.
      if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
      QGuiApplication headless(argc, argv);
      RegisterAllPictureFormats();
      TSettings saved;
      ReadSettings(saved);
      TConvertDefaults defaults;
      defaults.jpegQuality = saved.jpegquality;
      defaults.gifColours = saved.gifcolours;
      defaults.gifDither = saved.gifdither;
      const TNumOfColors colours[] = {TNumOfColors::_16, TNumOfColors::_256, TNumOfColors::TrueColor};
      if (saved.jpegcolours >= 0 && saved.jpegcolours <= 2) defaults.decode.jpegColors = colours[saved.jpegcolours];
      defaults.decode.jpegGray = saved.jpeggrey;
      if (saved.jpegdither == 0) defaults.decode.jpegDither = TDither::Ordered;
      if (saved.jpegdither == 1) defaults.decode.jpegDither = TDither::None;
      const std::vector<std::string> args(argv + 1, argv + argc);
      return RunConvertCommand(args, defaults, std::cout, std::cerr);
    }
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
