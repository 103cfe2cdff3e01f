#pragma once
// The modes whose runners live with the windows: --print, --edit,
// --slideshow, --fullscreen, --structure and --capture. They are declared
// here, below the windows, so that the program itself parses every line and
// answers --help without loading its windows; the folder that builds a mode's
// window registers the declaration with the runner attached.
#include <string>
#include <vector>

#include "core/commandmodes.h"

namespace lumeno {

// Every window mode's declaration, without runners, in the order --help lists them.
const std::vector<TCommandLineMode>& WindowModeDeclarations();
// The declaration of `name`; raises std::logic_error for a mode not declared here.
TCommandLineMode DeclaredWindowMode(const std::string& name);
// Registers every declaration (the program entry, which runs none of them itself).
void RegisterWindowModeDeclarations();

// The "--scale" values, in the order of the print dialog's "Scale:" choices.
const std::vector<std::string>& PrintScaleNames();
// The "--paper" values: the paper sizes a picture is printed on.
const std::vector<std::string>& PaperNames();
inline const char* const kDefaultPaper = "A4";
inline const char* const kDefaultPrintScale = "fit";

}  // namespace lumeno
