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

// A mode taking `operands` (its value or files), its options, and exactly
// `files` files (0 or 1).
TCommandLineMode declared(std::string name, std::string summary, const std::string& operands, std::size_t files,
                          std::vector<TOptionSpec> options = {}) {
  TCommandLineMode mode;
  mode.name = std::move(name);
  mode.summary = std::move(summary);
  mode.options = std::move(options);
  mode.usage = usageLine(mode, operands);
  const std::string complaint = withUsage(mode.name + (files == 0 ? " takes no FILE" : " takes one FILE"), mode.usage);
  mode.check = [files, complaint](const TCommandLine& line) {
    return line.files.size() == files ? std::string() : complaint;
  };
  return mode;
}

std::vector<TCommandLineMode> declareModes() {
  std::vector<TCommandLineMode> modes;
  modes.push_back(declared(
      "--print", "prints the picture on one page as the print dialog lays it out, or writes the page as a PDF file",
      "FILE", 1,
      {FileOption("--pdf", "OUT.pdf", "write the page to OUT.pdf (at 1200 dpi) instead of printing"),
       ChoiceOption("--paper", PaperNames(), std::string("the paper (") + kDefaultPaper + " unless given)", "NAME"),
       ChoiceOption("--scale", PrintScaleNames(),
                    std::string("how the picture fills the page (") + kDefaultPrintScale + " unless given)"),
       SwitchOption("--landscape", "turn the page sideways")}));
  modes.push_back(declared("--edit", "opens the browser on FILE with the picture editor shown", "FILE", 1));

  TCommandLineMode slideShow = declared(
      "--slideshow", "shows the slide show of the list LIST.ssf full screen; the program ends with it", "LIST.ssf", 0);
  slideShow.takesValue = true;
  slideShow.checkValue = [usage = slideShow.usage](const std::string& value) {
    return value.empty() ? withUsage("--slideshow needs a slide show list", usage) : std::string();
  };
  modes.push_back(std::move(slideShow));

  modes.push_back(declared("--fullscreen", "shows FILE full screen; the program ends when it closes", "FILE", 1));
  modes.push_back(declared("--structure",
                           "prints FILE's structure, one element a line: offset, length, name and value", "FILE", 1));

  TCommandLineMode capture = declared(
      "--capture", "grabs the whole screen into DIR/P<N>.bmp, the next free number, and prints its name", "screen", 0,
      {FolderOption("--output", "DIR", "write into DIR (default: the current folder)"),
       TextOption("--prefix", "P", "start the file name with P (default: capture)")});
  capture.takesValue = true;
  capture.needsDisplay = true;
  capture.checkValue = [usage = capture.usage](const std::string& value) {
    return value == "screen" ? std::string() : withUsage("--capture takes only screen, not '" + value + "'", usage);
  };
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
