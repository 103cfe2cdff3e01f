#pragma once
// What the program entry checks before any window toolkit starts (the
// command line itself is parsed by ParseCommandLine, core/commandmodes.h).
#include <functional>
#include <string>

namespace lumeno {

// Whether a window can be shown: QT_QPA_PLATFORM naming a platform that needs
// no display server (offscreen, minimal, vnc, linuxfb, eglfs, ...), or an X
// display (DISPLAY, whose local socket must exist) or a Wayland display
// (WAYLAND_DISPLAY) as the chosen platform needs. `getenv` and `fileExists`
// are injectable for tests.
bool DisplayAvailable(const std::function<const char*(const char*)>& getenv,
                      const std::function<bool(const std::string&)>& fileExists);
bool DisplayAvailable();

// Drops Qt's warning that XDG_RUNTIME_DIR is unset (a plain terminal, a
// cron job): it says nothing the user can act on. Other messages pass.
void QuietRuntimeFolderWarning();

inline const char* const kNoDisplayMessage = "lumeno: no display available (set DISPLAY or run under Xvfb)";

}  // namespace lumeno
