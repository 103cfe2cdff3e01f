#pragma once
// The command line's modes. Each mode ("--convert FMT", "--slideshow", ...) is
// registered by the folder that builds its window, with the function that
// runs it; the program entry parses the arguments once, against every
// registered mode, and runs the one asked for.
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
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> files;

  bool Has(const std::string& option) const;
  // The last value given for `option`, or `fallback`.
  std::string Value(const std::string& option, const std::string& fallback = {}) const;
};

// Checks an option's value: "" when it is fine, else the one-line complaint
// ("--jpeg-quality needs 0 to 100").
using TValueCheck = std::function<std::string(const std::string& value)>;

struct TOptionSpec {
  // Written {"--output", true} when neither a check nor a help line is given.
  TOptionSpec(std::string name, bool takesValue = false, TValueCheck check = {}, std::string help = {})
      : name(std::move(name)), takesValue(takesValue), check(std::move(check)), help(std::move(help)) {}
  std::string name;  // "--overwrite"
  bool takesValue = false;
  TValueCheck check;  // optional
  std::string help;   // one line for --help, e.g. "--output DIR   write into DIR"
};

struct TCommandLineMode {
  std::string name;  // "--convert"
  bool takesValue = false;
  std::vector<TOptionSpec> options;  // the options this mode accepts besides its own
  std::string usage;                 // one usage line, e.g. "lumeno --convert bmp|jpg|gif|tif [options] FILE..."
  std::string summary;               // one line for --help saying what the mode does
  TValueCheck checkValue;            // checks the mode option's own value (optional)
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
  // The mode makes the GUI application itself, through EnsureGuiApplication,
  // only when its work needs one (a conversion of JPEGs draws nothing), so
  // that a small job does not pay for the GUI's start.
  bool lazyApplication = false;
  // Window modes: runs once the browser window is made and shown (its start-up
  // file is the first file of the command line).
  std::function<void(TBrowserContext&, const TCommandLine&)> runInBrowser;
};

// Adds a mode; a second mode of the same name replaces the first.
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

// For lazyApplication modes: the program entry installs how the application
// is made; EnsureGuiApplication makes it (on the main thread, before any
// worker draws) unless one exists. Without a maker it does nothing.
void SetGuiApplicationMaker(std::function<void()> maker);
void EnsureGuiApplication();

// The exit status of a malformed command line.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace lumeno
