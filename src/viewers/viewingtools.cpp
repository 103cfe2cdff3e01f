#include "viewers/viewingtools.h"

#include "core/browsercontext.h"
#include "controls/keptwindow.h"
#include "core/windowmodes.h"
#include "viewers/capture.h"
#include "viewers/hexform.h"
#include "viewers/loupeform.h"
#include "viewers/structure.h"

namespace lumeno {

namespace {

// Made on first use and kept until the program ends; capture writes into the
// browser's folder, so it is kept for one browser.
TKeptWindow<THexform> hexform;
TKeptWindow<TLoupeform> loupeform;
TKeptWindow<TCapture> capture;

}  // namespace

void InstallViewingTools(TBrowserCommands& commands) {
  commands.hexViewer = [](TBrowserContext& browser) {
    THexform& form = hexform.Get([] { return new THexform; });
    form.show();
    form.raise();
    form.activateWindow();
    const std::string file = browser.CurrentFile();
    if (!file.empty()) {
      form.LoadFile(file);
    } else {
      form.Open1Click();
    }
  };
  commands.loupe = [](TBrowserContext&) {
    if (TLoupeform* shown = loupeform.IfMade()) {
      shown->setVisible(!shown->isVisible());
      return;
    }
    loupeform.Get([] { return new TLoupeform; }).show();
  };
  commands.screenCapture = [](TBrowserContext& browser) {
    capture.For(browser, [&browser] { return new TCapture(&browser); }).exec();
  };
}

void RegisterViewingTools() {
  TCommandLineMode structure = DeclaredWindowMode("--structure");
  structure.runHeadless = RunStructureCommand;
  RegisterCommandLineMode(std::move(structure));

  TCommandLineMode grab = DeclaredWindowMode("--capture");
  grab.runHeadless = RunCaptureCommand;
  RegisterCommandLineMode(std::move(grab));
}

}  // namespace lumeno
