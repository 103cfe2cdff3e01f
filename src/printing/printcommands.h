#pragma once
// The printing folder's place in the program: the browser's "&Print..." and
// "Pr&int Setup..." commands and the "--print" command-line mode.
#include <QPageSize>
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

// The page size a "--paper" name gives (Qt's name or key, any case);
// invalid for a name Qt does not know.
QPageSize PaperSize(const std::string& name);
// The print scale a "--scale" name gives; "fit" for a name not among PrintScaleNames().
TPrintScale PrintScaleNamed(const std::string& name);

// Runs a parsed "--print" line (its options declared in core/windowmodes.h).
int RunPrintCommand(const TCommandLine& command, std::ostream& out, std::ostream& err);

}  // namespace lumeno
