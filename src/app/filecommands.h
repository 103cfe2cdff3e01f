#pragma once
// The six file commands on the current file (the file list's full path):
// Execute, Properties, Copy, Move, Delete and Rename, and the refresh that
// follows a change of the folder. The window hands in what the commands ask
// of it, so they run without it too.
#include <QString>
#include <functional>

class QWidget;

namespace lumeno {

class TFileListBox;

struct TFileCommandUi {
  // The destination dialog: caption "Move to..." / "Copy to...", the full
  // path; true on OK with `to` set. Unset: TMovedlg.
  std::function<bool(const QString& caption, const QString& from, QString& to)> askDestination;
  // The rename dialog: the bare name; true on OK with `newName` set. Unset: TRenamedlg.
  std::function<bool(const QString& name, QString& newName)> askNewName;
  // Hands the file to the desktop; false when nothing opened it. Unset: ShellOpen.
  std::function<bool(const QString& path)> open;
  // Shows the file's properties. Unset: the file manager's sheet, else our window.
  std::function<void(const QString& path)> showProperties;
  // The refresh rule of the window (RefreshFileList on its list).
  std::function<void()> refresh;
  // Owner of the dialogs and the properties window.
  QWidget* owner = nullptr;
};

// The texts the commands show.
inline const char* const SCouldNotExecute = "Could not execute ";
// "Do you wish to permanently delete NAME?", NAME without its folder.
std::string DeleteQuestion(const QString& path);
// "PATH already exists. Replace it?", asked before a copy replaces a file.
std::string ReplaceQuestion(const QString& target);
// Why a rename to `target` failed: an existing name is said as such, any
// other failure in the system's words (`error`).
std::string RenameFailure(const QString& path, const QString& target, const std::string& error);

// A typed destination or new name: a bare name or a relative path is taken in
// the folder of `currentPath` (the folder shown); an absolute path as it is.
QString ResolveAgainstFolderOf(const QString& currentPath, const QString& typed);

// Opens the file with the desktop's program; on failure an error box "Could
// not execute " + the full path.
void ExecuteFile(const QString& path, const TFileCommandUi& ui);
// The file's properties; reports nothing.
void ShowProperties(const QString& path, const TFileCommandUi& ui);
// Copy; an existing destination is replaced only after the user said Yes to
// the replace question (No focused). Refreshes after a copy that worked. A destination that is the file itself fails, silently. A folder as
// the destination takes the file under its own name, and a failure there is
// reported in an error box. Returns true when the file was copied.
bool CopyCurrentFile(const QString& path, const TFileCommandUi& ui);
// Move; fails when the destination exists (silently for a file path, in an
// error box when the destination is a folder, which takes the file under its
// own name). Refreshes on success.
bool MoveCurrentFile(const QString& path, const TFileCommandUi& ui);
// Rename within the folder (a typed path moves the file); an empty name does
// nothing; an existing name, or any other failure, is refused in an error box
// that says why. Refreshes on success.
bool RenameCurrentFile(const QString& path, const TFileCommandUi& ui);
// "SystemQuestion", then the Yes/No confirmation naming the file (No
// focused); on Yes the file is removed
// for good and the list refreshed, whether the removal worked or not.
// Returns true when the file was removed.
bool DeleteCurrentFile(const QString& path, const TFileCommandUi& ui);

// The refresh after a file command: re-read the list's folder; when no file is
// left, run `clearView` and `disableRefresh`; otherwise select the first file,
// which loads and shows it.
void RefreshFileList(TFileListBox& list, const std::function<void()>& clearView,
                     const std::function<void()>& disableRefresh);

}  // namespace lumeno
