#pragma once
// Shortcuts: freedesktop desktop entries, one in the applications menu
// ($XDG_DATA_HOME/applications/lumeno.desktop) and one on the desktop.
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace lumeno {

// "Unable to create .lnk file".
class EShortcutError : public Exception {
 public:
  using Exception::Exception;
};
inline const char* const SUnableToCreateLink = "Unable to create .lnk file";

enum class TShowCmd { scShowNormal, scShowMaximized, scShowMinimized };

class TShortcutLink {
 public:
  std::string ShortcutFile;  // the entry to write
  std::string Target;        // the program
  // Kept for the caller's sake, but not written: a desktop entry's Path= key
  // would start the program in that folder instead of the user's.
  std::string WorkingDir;
  std::string Description;
  std::string Arguments;     // put before the file on the command line
  // The program itself means its own icon number IconNumber, which Save
  // copies into the user's icon theme and the entry names there.
  std::string IconLocation;
  std::uint16_t IconNumber = 0;
  int HotKey = 0;            // desktops bind keys themselves: not written
  TShowCmd ShowCmd = TShowCmd::scShowNormal;

  // The entry's text.
  std::string EntryText() const;
  // Writes the entry through a temporary file. Raises EShortcutError.
  void Save() const;

  // The user's desktop folder (`xdg-user-dir DESKTOP`, else ~/Desktop).
  static std::string DesktopFolder();
  // The applications menu folder ($XDG_DATA_HOME/applications).
  static std::string ProgramsFolder();

 private:
  bool ownIcon() const;
};

// The program's icon file for an icon number: 0 the program, 1 to 5 the
// BMP, GIF, JPEG, PCX and TIFF document icons.
std::string ProgramIconFile(int number);

// A desktop entry's Exec value for running `program` with `arguments` and a file.
// Raises EShortcutError for a path no entry can hold (a line break in it).
std::string DesktopExecLine(const std::string& program, const std::string& arguments);

// The shortcut the program describes itself with (" Lumeno", the executable
// and its folder, icon 0), to be saved at `file`.
TShortcutLink ProgramShortcut(const std::string& file);

// The applications menu entry the associations name; written when missing or
// different. False when it cannot be written.
bool InstallProgramEntry();

// First start: the menu entry, then the desktop one (when the user has a
// desktop folder). Raises EShortcutError.
void CreateFirstStartShortcuts();

}  // namespace lumeno
