#pragma once
// The headless conversion mode:
//   lumeno --convert bmp|jpg|gif|tif [--overwrite] [--output DIR]
//          [--gif-palette N] [--gif-dither N] [--jpeg-quality Q] FILE...
#include <iosfwd>
#include <string>
#include <vector>

#include "convert/imageconvert.h"

namespace lumeno {

// What the saved settings say, before the command line overrides them.
struct TConvertDefaults {
  int jpegQuality = 80;
  int gifColours = 6;  // index into the palette list; method = index + 1
  int gifDither = 0;
  TDecodeOptions decode;
};

// Runs the conversion for `args` (the words after the program name, starting
// with "--convert"). Prints one line per file to `out` (converted, failed, or
// skipped when the target exists and --overwrite is absent; a skipped file
// counts neither as passed nor as failed) and a closing line
// "N passed, M failed"; problems with the command line itself go to `err`.
// Saved GIF values outside the lists keep the writer's defaults. Returns 0 when no file failed, 1 when
// any did, 2 for a malformed command line.
int RunConvertCommand(const std::vector<std::string>& args, const TConvertDefaults& defaults,
                      std::ostream& out, std::ostream& err);

// Usage text of the conversion mode.
std::string ConvertUsage();

}  // namespace lumeno
