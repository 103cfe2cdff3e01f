#include "viewers/viewingtools.h"

#include "core/browsercontext.h"
#include "controls/commandmodes.h"
#include "viewers/capture.h"
#include "viewers/hexform.h"
#include "viewers/loupeform.h"
#include "viewers/structure.h"

namespace lumeno {

// The windows are made on first use and kept until the program ends.
static THexform* hexform = nullptr;
static TLoupeform* loupeform = nullptr;
static TCapture* capture = nullptr;

void InstallViewingTools(TBrowserCommands& commands) {
  commands.hexViewer = [](TBrowserContext& browser) {
    if (!hexform) hexform = new THexform;
    hexform->show();
    hexform->raise();
    hexform->activateWindow();
    const std::string file = browser.CurrentFile();
    if (!file.empty()) {
      hexform->LoadFile(file);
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
}

void RegisterViewingTools() {
  TCommandLineMode structure;
  structure.name = "--structure";
  structure.usage = "lumeno --structure FILE";
  structure.summary = "prints FILE's structure, one element a line: offset, length, name and value";
  structure.check = [](const TCommandLine& line) {
    return line.files.size() == 1 ? std::string() : std::string("--structure takes one FILE");
  };
  structure.runHeadless = RunStructureCommand;
  RegisterCommandLineMode(std::move(structure));

  TCommandLineMode grab;
  grab.name = "--capture";
  grab.takesValue = true;
  grab.usage = "lumeno --capture screen [--output DIR] [--prefix P]";
  grab.summary = "grabs the whole screen into DIR/P<N>.bmp, the next free number, and prints its name";
  grab.checkValue = [](const std::string& value) {
    return value == "screen" ? std::string() : std::string("--capture can only take \"screen\"");
  };
  grab.check = [](const TCommandLine& line) {
    return line.files.empty() ? std::string() : std::string("--capture takes no FILE");
  };
  grab.options = {
      {"--output", true, {}, "--output DIR         write into DIR (default: the current folder)"},
      {"--prefix", true, {}, "--prefix P           start the file name with P (default: capture)"},
  };
  grab.runHeadless = RunCaptureCommand;
  grab.needsDisplay = true;
  RegisterCommandLineMode(std::move(grab));
}

}  // namespace lumeno
