#pragma once
// The headless conversion mode:
//   lumeno --convert bmp|jpg|gif|tif|png|webp [--overwrite] [--output DIR] [--jobs N]
//          [--gif-palette N] [--gif-dither N] [--jpeg-quality Q]
//          [--webp-quality Q] [--webp-lossless]
//          [--resize WxH [--filter NAME]] [--rotate 90|180|270] [--invert] FILE...
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/commandmodes.h"
#include "convert/imageconvert.h"

namespace lumeno {

struct TSettings;

// What the saved settings say, before the command line overrides them.
struct TConvertDefaults {
  int jpegQuality = 80;
  int gifColours = 6;  // index into the palette list; method = index + 1
  int gifDither = 0;
  int webpQuality = 80;
  bool webpLossless = false;
  TDecodeOptions decode;
};

// The saved settings' conversion values.
TConvertDefaults ConvertDefaultsFromSettings(const TSettings& saved);

// Registers "--convert" with the command line; its headless runner reads the
// saved settings and converts.
void RegisterConvertCommandLine();

// Runs a parsed "--convert" line. Prints one line per file to `out` in the
// order given, whatever the jobs ("converted A -> B", or "skipped A: B
// already exists (use --overwrite)", which counts neither as passed nor as
// failed), "failed A: reason" to `err`, and the closing "N passed, M failed"
// to `out`. Two files that would write one name: the later writes
// "name (2).ext". With `progress` a progress line is kept on `err` (a
// terminal), erased before each printed line. Saved GIF values outside the
// lists keep the writer's defaults. Returns 0 when no file failed, else 1.
int RunConvertCommand(const TCommandLine& line, const TConvertDefaults& defaults, std::ostream& out,
                      std::ostream& err, bool progress = false);

// For the lazy application of "--convert": the program installs how the GUI
// application is made (the maker makes it only where none exists yet);
// EnsureGuiApplication runs the maker, on the main thread, before any worker
// draws. Without a maker it does nothing.
void SetGuiApplicationMaker(std::function<void()> maker);
void EnsureGuiApplication();

// Parses `args` (the words after the program name) with the registered modes
// and runs them as a "--convert" line; a malformed line is reported on `err`
// and gives 2.
int RunConvertCommand(const std::vector<std::string>& args, const TConvertDefaults& defaults,
                      std::ostream& out, std::ostream& err);

}  // namespace lumeno
