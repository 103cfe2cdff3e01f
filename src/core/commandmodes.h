#pragma once
// The command line's modes. Each mode ("--convert FMT", "--slideshow", ...) is
// declared once, with its options; the program entry parses the arguments
// once, against every declared mode, and runs the one asked for. A mode's
// runner is attached where its window is built, and trusts the parsed line:
// every option value it reads has passed the check its declaration implies.
//
// The contract every mode follows:
//  - at most one mode option, anywhere among the arguments; options and files
//    in any order; "--" ends the options (only files after it);
//  - exit status 0 when everything asked for was done, 1 when a file could not
//    be read or written (the rest still processed), 2 for a malformed command
//    line;
//  - standard output: one line per file done and a closing "N passed, M failed"
//    line; standard error: one line per failed file ("failed A: reason") and
//    usage errors.
//  - "-h"/"--help" and "--version" anywhere print the usage text or the
//    version and do nothing else.
// Options are written "--name VALUE" or "--name=VALUE"; an option name keeps
// one meaning (switch or valued) across every mode, since the arguments are
// split before the mode is known.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumeno {

class TBrowserContext;

// The parsed arguments.
struct TCommandLine {
  std::string mode;       // "--convert"; "" for the plain browser
  std::string modeValue;  // the mode option's value ("bmp"), when it takes one
  // Every other option in the order given, with its value ("" for a switch).
  // A choice is stored as its declaration spells it ("letter" -> "Letter").
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> files;

  bool Has(const std::string& option) const;
  // The last value given for `option`, or `fallback`.
  std::string Value(const std::string& option, const std::string& fallback = {}) const;
  // The last value of an integer option, or `fallback`.
  int Integer(const std::string& option, int fallback) const;
  // The last value of a WxH option; false (and nothing set) when not given.
  bool Size(const std::string& option, int& width, int& height) const;
};

// What an option's value is; its check, its place holder and its part of the
// help text follow from it.
enum class TValueKind {
  None,     // a switch
  Integer,  // a whole number from `low` to `high`
  Choice,   // one of `choices`, in any case
  Folder,   // a folder's name: not empty, and no file that is not a folder
  File,     // a file's name: not empty
  Size,     // "WxH", each side from `low` to `high`
  Text,     // anything
};

struct TOptionSpec {
  std::string name;  // "--overwrite"
  bool takesValue = false;
  TValueKind kind = TValueKind::None;
  int low = 0, high = 0;             // Integer and Size
  std::vector<std::string> choices;  // Choice
  // The value in the usage and help ("DIR"); a range ("0-100") or the choices
  // joined by "|" when not given.
  std::string placeholder;
  std::string help;   // what the option does, for --help
  std::string needs;  // another option that must come with this one ("--resize")

  // "" when `value` fits the kind, else the one-line complaint
  // ("--jpeg-quality needs 0 to 100, not '101'").
  std::string Check(const std::string& value) const;
  // The option with its value's place holder: "--jobs 1-256".
  std::string Synopsis() const;
  // The help sentence; a choice named by a place holder lists its choices.
  std::string HelpText() const;
};

TOptionSpec SwitchOption(std::string name, std::string help);
TOptionSpec IntegerOption(std::string name, int low, int high, std::string help);
// The choices come from the table that defines them (the filters, the papers).
TOptionSpec ChoiceOption(std::string name, std::vector<std::string> choices, std::string help,
                         std::string placeholder = {});
TOptionSpec FolderOption(std::string name, std::string placeholder, std::string help);
TOptionSpec FileOption(std::string name, std::string placeholder, std::string help);
TOptionSpec SizeOption(std::string name, int low, int high, std::string help);
TOptionSpec TextOption(std::string name, std::string placeholder, std::string help);

// Whole numbers only ("+5", " 5", "5.0" are not): false when outside low..high.
bool ParseIntegerValue(const std::string& text, int low, int high, int& value);
// "WxH" (or "WXH"), each side a whole number from low to high.
bool ParseSizeValue(const std::string& text, int low, int high, int& width, int& height);

struct TCommandLineMode {
  std::string name;  // "--convert"
  bool takesValue = false;
  std::vector<TOptionSpec> options;  // the options this mode accepts besides its own
  std::string usage;                 // one usage line, e.g. "lumeno --convert bmp|jpg|gif|tif [options] FILE..."
  std::string summary;               // one line for --help saying what the mode does
  // Checks the mode option's own value: "" or the complaint. Optional.
  std::function<std::string(const std::string& value)> checkValue;
  // Checks the whole parsed line once its options passed (e.g. that files are
  // given): "" or the complaint. Optional.
  std::function<std::string(const TCommandLine&)> check;
  // Runs without a window and returns the exit status. Drawing still has a
  // GUI application (offscreen unless `needsDisplay`).
  std::function<int(const TCommandLine&, std::ostream& out, std::ostream& err)> runHeadless;
  // Headless modes that read the screen (capture) need the real display.
  bool needsDisplay = false;
  // Headless modes that draw widgets get a widget application.
  bool needsWidgets = false;
  // The mode makes the GUI application itself, and only when its work needs
  // one (a conversion of JPEGs draws nothing), so that a small job does not
  // pay for the GUI's start.
  bool lazyApplication = false;
  // Window modes: runs once the browser window is made and shown (its start-up
  // file is the first file of the command line).
  std::function<void(TBrowserContext&, const TCommandLine&)> runInBrowser;
};

// Adds a mode; a second mode of the same name replaces the first in its place.
void RegisterCommandLineMode(TCommandLineMode mode);
const std::vector<TCommandLineMode>& CommandLineModes();
const TCommandLineMode* FindCommandLineMode(const std::string& name);

enum class TCommandLineAction {
  Browse,   // the plain browser, with the files (if any) to show
  Mode,     // run `mode`
  Help,     // print CommandLineUsage(), exit 0
  Version,  // print the version, exit 0
  Error,    // print "lumeno: " + error on standard error, exit 2
};

struct TParsedCommandLine {
  TCommandLineAction action = TCommandLineAction::Browse;
  TCommandLine line;
  const TCommandLineMode* mode = nullptr;  // for Mode
  std::string error;                       // for Error: one line, no prefix
};

// Parses the words after the program name against every registered mode.
TParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text, assembled from the registered modes, ending with a line break.
std::string CommandLineUsage();

// The exit status of a malformed command line.
inline constexpr int kUsageErrorStatus = 2;

// Help, the version and a malformed line are answered here: the text goes to
// `out` (help, version) or `err` ("lumeno: ... (see lumeno --help)", one
// line) and the exit status is returned. std::nullopt for a line that asks
// for work (a mode or the browser).
std::optional<int> AnswerCommandLine(const TParsedCommandLine& parsed, std::ostream& out, std::ostream& err);

}  // namespace lumeno
