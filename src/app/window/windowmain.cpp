// The program with its windows, loaded by the program entry (main.cpp) for
// everything but a conversion that draws nothing. The command line is parsed
// before any window toolkit starts, so that a malformed line or a machine
// without a display gets one clear line instead of a toolkit abort.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/aboutbox.h"
#include "app/commandline.h"
#include "app/mainfrm.h"
#include "core/browsercontext.h"
#include "controls/commandmodes.h"
#include "core/settings.h"
#include "convert/batchdlg.h"
#include "convert/commandline.h"
#include "printing/printcommands.h"
#include "viewers/viewingtools.h"
#include "viewers/fullscreenviewer.h"
#include "shell/shellservices.h"
#include "editing/editingcommands.h"

extern "C" __attribute__((visibility("default"))) int LumenoWindowMain(int argc, char** argv) {
  using namespace lumeno;
  // Each folder registers its command-line modes.
  RegisterConvertCommandLine();
  RegisterPrintingCommands();
  RegisterEditingCommands();
  RegisterFullScreenViewer();
  RegisterViewingTools();

  const TParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.action) {
    case TCommandLineAction::Help:
      std::fputs(CommandLineUsage().c_str(), stdout);
      return 0;
    case TCommandLineAction::Version:
      std::printf("Lumeno %s\n", kLumenoVersion);
      return 0;
    case TCommandLineAction::Error:
      std::fprintf(stderr, "lumeno: %s (see lumeno --help)\n", parsed.error.c_str());
      return kUsageErrorStatus;
    case TCommandLineAction::Mode:
    case TCommandLineAction::Browse:
      break;
  }
  const TCommandLineMode* mode = parsed.mode;

  if (mode && mode->runHeadless) {
    // No window: drawing metafiles and text still wants a GUI application,
    // which the offscreen platform gives without a display.
    if (mode->needsDisplay) {
      if (!DisplayAvailable()) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        return 1;
      }
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QuietRuntimeFolderWarning();
    std::unique_ptr<QGuiApplication> headless;
    auto makeApplication = [&] {
      if (mode->needsWidgets) headless = std::make_unique<QApplication>(argc, argv);
      else headless = std::make_unique<QGuiApplication>(argc, argv);
      headless->setApplicationName("Lumeno");
    };
    if (mode->lazyApplication) SetGuiApplicationMaker(makeApplication);
    else makeApplication();
    const int status = mode->runHeadless(parsed.line, std::cout, std::cerr);
    SetGuiApplicationMaker({});
    return status;
  }

  if (!DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", kNoDisplayMessage);
    return 1;
  }

  // The current directory stays the folder the program was started from, so
  // a relative file name on the command line means what the user typed.
  QuietRuntimeFolderWarning();
  QApplication app(argc, argv);
  app.setApplicationName("Lumeno");

  // The commands one window starts in another and the browser's start and
  // stop hooks: one table of each, filled by each window folder and handed
  // to the browser, which owns them from here.
  TBrowserCommands commands;
  TBrowserHooks hooks;
  InstallBatchConversion(commands);
  InstallPrintingCommands(commands);
  InstallEditingCommands(commands);
  InstallFullScreenViewer(commands);
  InstallViewingTools(commands);
  InstallShellServices(commands, hooks);
  auto* browser = new Tmainfrm(commands, hooks);  // builds the window and restores the settings
  if (hooks.createFavouritesWindow) hooks.createFavouritesWindow(*browser);
  QStringList files;
  for (const std::string& file : parsed.line.files) files << QString::fromLocal8Bit(file.c_str());
  browser->SelectStartupFile(files);
  browser->show();
  if (Settings().showtip && hooks.showTipOfTheDay) hooks.showTipOfTheDay(*browser);
  if (mode && mode->runInBrowser) mode->runInBrowser(*browser, parsed.line);
  const int status = app.exec();
  delete browser;
  return status;
}
