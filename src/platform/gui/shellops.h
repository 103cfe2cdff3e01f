#pragma once
// Handing a file to the desktop.
#include <string>

namespace lumeno {

// Opens the file with the desktop's default program (xdg-open). False when
// nothing could open it; the caller shows its own message.
bool ShellOpen(const std::string& path);

// Asks the running file manager (D-Bus org.freedesktop.FileManager1,
// ShowItemProperties) to show the file's properties. False when no file
// manager answers within a short time; the caller then shows its own window
// (controls/propertiesdialog.h).
bool ShowFileProperties(const std::string& path);

}  // namespace lumeno
