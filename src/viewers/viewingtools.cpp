#include "viewers/viewingtools.h"

#include "controls/browsercontext.h"
#include "core/windowmodes.h"
#include "viewers/capture.h"
#include "viewers/hexform.h"
#include "viewers/loupeform.h"
#include "viewers/structure.h"

namespace lumeno {

// The windows are made on first use and kept until the program ends.
static THexform* hexform = nullptr;
static TLoupeform* loupeform = nullptr;
static TCapture* capture = nullptr;

void RegisterViewingTools() {
  TBrowserCommands& commands = BrowserCommands();
  commands.hexViewer = [](TBrowserContext& browser) {
    if (!hexform) hexform = new THexform;
    hexform->show();
    hexform->raise();
    hexform->activateWindow();
    const QString file = browser.CurrentFile();
    if (!file.isEmpty()) {
      hexform->LoadFile(file.toStdString());
    } else {
      hexform->Open1Click();
    }
  };
  commands.loupe = [](TBrowserContext&) {
    if (!loupeform) {
      loupeform = new TLoupeform;
      loupeform->show();
      return;
    }
    loupeform->setVisible(!loupeform->isVisible());
  };
  commands.screenCapture = [](TBrowserContext& browser) {
    if (!capture) capture = new TCapture(&browser);
    capture->exec();
  };

  TCommandLineMode structure = DeclaredWindowMode("--structure");
  structure.runHeadless = RunStructureCommand;
  RegisterCommandLineMode(std::move(structure));

  TCommandLineMode grab = DeclaredWindowMode("--capture");
  grab.runHeadless = RunCaptureCommand;
  RegisterCommandLineMode(std::move(grab));
}

}  // namespace lumeno
