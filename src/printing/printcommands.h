#pragma once
// The printing folder's place in the program: the browser's "&Print..." and
// "Pr&int Setup..." commands and the "--print" command-line mode.
#include <iosfwd>
#include <string>

#include "printing/printlayout.h"

namespace lumeno {

class TBitmap;
class TBrowserContext;
struct TBrowserCommands;
struct TCommandLine;

// Fills in the browser's "&Print..." and "Pr&int Setup..." commands.
void InstallPrintingCommands(TBrowserCommands& commands);
// Registers the "--print" mode. Call once at program start.
void RegisterPrintingCommands();

// "&Print...": nothing for an icon file; "Nothing to print" when no picture
// is shown; else the print dialog with `image`, or the current image when
// null (a metafile too large to draw is refused with the limit's message).
void PrintCommand(TBrowserContext& browser, const TBitmap* image);

// "--scale" values: "stretch", "fit", "original"; false for anything else.
bool ParsePrintScale(const std::string& text, TPrintScale& scale);

// lumeno --print FILE [--pdf OUT.pdf] [--paper NAME] [--scale stretch|fit|original] [--landscape]
int RunPrintCommand(const TCommandLine& command, std::ostream& out, std::ostream& err);
inline const char* const kPrintUsage =
    "lumeno --print FILE [--pdf OUT.pdf] [--paper NAME] [--scale stretch|fit|original] [--landscape]";

}  // namespace lumeno
