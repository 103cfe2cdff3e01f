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

#include "app/displaycheck.h"
#include "app/mainfrm.h"
#include "core/browsercontext.h"
#include "core/settings.h"
#include "convert/batchdlg.h"
#include "convert/commandline.h"
#include "core/commandmodes.h"
#include "core/windowmodes.h"
#include "printing/printcommands.h"
#include "viewers/viewingtools.h"
#include "viewers/fullscreenviewer.h"
#include "shell/shellservices.h"
#include "editing/editingcommands.h"

extern "C" __attribute__((visibility("default"))) int LumenoWindowMain(int argc, char** argv) {
  using namespace lumeno;
  // Each folder registers its command-line modes, declared in the core, with
  // their runners.
  RegisterConvertCommandLine();
  RegisterWindowModeDeclarations();
  RegisterPrintingCommands();
  RegisterEditingCommands();
  RegisterFullScreenViewer();
  RegisterViewingTools();

  // The program entry answered help, the version and malformed lines; the
  // line parses the same here, against the same declarations.
  const TParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto answered = AnswerCommandLine(parsed, std::cout, std::cerr)) return *answered;
  const TCommandLineMode* mode = parsed.mode;
  if (mode && !mode->runHeadless && !mode->runInBrowser) {
    std::fprintf(stderr, "lumeno: the window library has no runner for %s\n", mode->name.c_str());
    return 1;
  }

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
      if (QCoreApplication::instance()) return;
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
