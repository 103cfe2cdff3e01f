#pragma once
// The printing folder's place in the program: the browser's "&Print..." and
// "Pr&int Setup..." commands and the "--print" command-line mode.
#include <iosfwd>
#include <string>

#include "printing/printlayout.h"

namespace lumeno {

class TBitmap;
class TBrowserContext;
struct TCommandLine;

// Installs the print commands and the "--print" mode. Call before the
// browser window is made.
void RegisterPrintingCommands();

// "&Print...": nothing for an icon file; "Nothing to print" when no picture
// is shown; else the print dialog with `image`, or the shown picture when null.
void PrintCommand(TBrowserContext& browser, const TBitmap* image);

// The shown picture as a bitmap: the raster view's, or the metafile drawn at
// its natural size on white.
TBitmap DisplayedBitmap(TBrowserContext& browser);

// "--scale" values: "stretch", "fit", "original"; false for anything else.
bool ParsePrintScale(const std::string& text, TPrintScale& scale);

// lumeno --print FILE [--pdf OUT.pdf] [--paper NAME] [--scale stretch|fit|original] [--landscape]
int RunPrintCommand(const TCommandLine& command, std::ostream& out, std::ostream& err);
inline const char* const kPrintUsage =
    "lumeno --print FILE [--pdf OUT.pdf] [--paper NAME] [--scale stretch|fit|original] [--landscape]";

}  // namespace lumeno
