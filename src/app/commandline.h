#pragma once
// What the program is asked to do by its command line, decided before any
// window toolkit starts.
#include <functional>
#include <string>

namespace lumeno {

enum class TStartAction { Browse, Help, Version, Convert, Usage };

// argv[1] starting with "--" must be a known option ("--help", "--version",
// "--convert" for the headless conversion mode); anything else of that form
// is refused with the usage text (exit status 2), so later modes of the
// program can take such names without old command lines changing meaning.
// Everything else is the browser's optional file.
TStartAction StartActionFor(int argc, const char* const* argv);

// The usage text, ending with a line break.
std::string UsageText();

// Whether a window can be shown: QT_QPA_PLATFORM naming a platform that needs
// no display server (offscreen, minimal, vnc, linuxfb, eglfs, ...), or an X
// display (DISPLAY, whose local socket must exist) or a Wayland display
// (WAYLAND_DISPLAY) as the chosen platform needs. `getenv` and `fileExists`
// are injectable for tests.
bool DisplayAvailable(const std::function<const char*(const char*)>& getenv,
                      const std::function<bool(const std::string&)>& fileExists);
bool DisplayAvailable();

inline const char* const kNoDisplayMessage = "lumeno: no display available (set DISPLAY or run under Xvfb)";

}  // namespace lumeno
