#include "viewers/viewingtools.h"

#include "controls/browsercontext.h"
#include "controls/commandmodes.h"
#include "controls/keptwindow.h"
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

void RegisterViewingTools() {
  TBrowserCommands& commands = BrowserCommands();
  commands.hexViewer = [](TBrowserContext& browser) {
    THexform& form = hexform.Get([] { return new THexform; });
    form.show();
    form.raise();
    form.activateWindow();
    const QString file = browser.CurrentFile();
    if (!file.isEmpty()) {
      form.LoadFile(file.toStdString());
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
