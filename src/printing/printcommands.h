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

// The page size a "--paper" name gives (Qt's name or key, any case);
// invalid for a name Qt does not know.
QPageSize PaperSize(const std::string& name);
// The print scale a "--scale" name gives; "fit" for a name not among PrintScaleNames().
TPrintScale PrintScaleNamed(const std::string& name);

// Runs a parsed "--print" line (its options declared in core/windowmodes.h).
int RunPrintCommand(const TCommandLine& command, std::ostream& out, std::ostream& err);

}  // namespace lumeno
