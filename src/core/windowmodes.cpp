#include "core/windowmodes.h"

#include <stdexcept>

namespace lumeno {

namespace {

// "lumeno --print FILE [--pdf OUT.pdf] [--landscape]": the mode, what it
// takes besides its options, then each option.
std::string usageLine(const TCommandLineMode& mode, const std::string& operands) {
  std::string line = "lumeno " + mode.name;
  if (!operands.empty()) line += " " + operands;
  for (const TOptionSpec& option : mode.options) line += " [" + option.Synopsis() + "]";
  return line;
}

// A complaint about the mode's own value or files, with the mode's usage,
// which shows what it takes.
std::string withUsage(const std::string& complaint, const std::string& usage) {
  return complaint + "; usage: " + usage;
}

// `mode.check` for a mode taking exactly `count` files (0 or 1).
void takeFiles(TCommandLineMode& mode, std::size_t count) {
  const std::string complaint = mode.name + (count == 0 ? " takes no FILE" : " takes one FILE");
  mode.check = [count, complaint, usage = mode.usage](const TCommandLine& line) {
    return line.files.size() == count ? std::string() : withUsage(complaint, usage);
  };
}

std::vector<TCommandLineMode> declareModes() {
  std::vector<TCommandLineMode> modes;

  TCommandLineMode print;
  print.name = "--print";
  print.summary = "prints the picture on one page as the print dialog lays it out, or writes the page as a PDF file";
  print.options = {
      FileOption("--pdf", "OUT.pdf", "write the page to OUT.pdf (at 1200 dpi) instead of printing"),
      ChoiceOption("--paper", PaperNames(), std::string("the paper (") + kDefaultPaper + " unless given)", "NAME"),
      ChoiceOption("--scale", PrintScaleNames(),
                   std::string("how the picture fills the page (") + kDefaultPrintScale + " unless given)"),
      SwitchOption("--landscape", "turn the page sideways"),
  };
  print.usage = usageLine(print, "FILE");
  takeFiles(print, 1);
  modes.push_back(std::move(print));

  TCommandLineMode edit;
  edit.name = "--edit";
  edit.summary = "opens the browser on FILE with the picture editor shown";
  edit.usage = usageLine(edit, "FILE");
  takeFiles(edit, 1);
  modes.push_back(std::move(edit));

  TCommandLineMode slideShow;
  slideShow.name = "--slideshow";
  slideShow.takesValue = true;
  slideShow.summary = "shows the slide show of the list LIST.ssf full screen; the program ends with it";
  slideShow.usage = usageLine(slideShow, "LIST.ssf");
  slideShow.checkValue = [usage = slideShow.usage](const std::string& value) {
    return value.empty() ? withUsage("--slideshow needs a slide show list", usage) : std::string();
  };
  takeFiles(slideShow, 0);
  modes.push_back(std::move(slideShow));

  TCommandLineMode fullScreen;
  fullScreen.name = "--fullscreen";
  fullScreen.summary = "shows FILE full screen; the program ends when it closes";
  fullScreen.usage = usageLine(fullScreen, "FILE");
  takeFiles(fullScreen, 1);
  modes.push_back(std::move(fullScreen));

  TCommandLineMode structure;
  structure.name = "--structure";
  structure.summary = "prints FILE's structure, one element a line: offset, length, name and value";
  structure.usage = usageLine(structure, "FILE");
  takeFiles(structure, 1);
  modes.push_back(std::move(structure));

  TCommandLineMode capture;
  capture.name = "--capture";
  capture.takesValue = true;
  capture.needsDisplay = true;
  capture.summary = "grabs the whole screen into DIR/P<N>.bmp, the next free number, and prints its name";
  capture.options = {
      FolderOption("--output", "DIR", "write into DIR (default: the current folder)"),
      TextOption("--prefix", "P", "start the file name with P (default: capture)"),
  };
  capture.usage = usageLine(capture, "screen");
  capture.checkValue = [usage = capture.usage](const std::string& value) {
    return value == "screen" ? std::string() : withUsage("--capture takes only screen, not '" + value + "'", usage);
  };
  takeFiles(capture, 0);
  modes.push_back(std::move(capture));

  return modes;
}

}  // namespace

const std::vector<TCommandLineMode>& WindowModeDeclarations() {
  static const std::vector<TCommandLineMode> modes = declareModes();
  return modes;
}

TCommandLineMode DeclaredWindowMode(const std::string& name) {
  for (const TCommandLineMode& mode : WindowModeDeclarations())
    if (mode.name == name) return mode;
  throw std::logic_error("no window mode " + name + " is declared");
}

void RegisterWindowModeDeclarations() {
  for (const TCommandLineMode& mode : WindowModeDeclarations()) RegisterCommandLineMode(mode);
}

const std::vector<std::string>& PrintScaleNames() {
  static const std::vector<std::string> names = {"stretch", "fit", "original"};
  return names;
}

const std::vector<std::string>& PaperNames() {
  static const std::vector<std::string> names = {
      "A0",     "A1",     "A2",        "A3",     "A4",        "A5",      "A6",     "A7",
      "A8",     "A9",     "A10",       "B0",     "B1",        "B2",      "B3",     "B4",
      "B5",     "B6",     "B7",        "B8",     "B9",        "B10",     "Letter", "Legal",
      "Ledger", "Tabloid", "Executive", "Folio", "Statement", "Quarto",  "Postcard"};
  return names;
}

}  // namespace lumeno
