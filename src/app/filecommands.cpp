#include "app/filecommands.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/filelists.h"
#include "app/movedlg.h"
#include "app/renamedlg.h"
#include "controls/messages.h"
#include "controls/propertiesdialog.h"
#include "platform/fileops.h"
#include "platform/gui/shellops.h"
#include "platform/gui/sounds.h"

namespace lumeno {

namespace {

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool askDestination(const TFileCommandUi& ui, const QString& caption, const QString& path, QString& to) {
  if (ui.askDestination) return ui.askDestination(caption, path, to);
  TMovedlg* dialog = Movedlg(ui.owner);
  if (!dialog->ShowFor(caption, path)) return false;
  to = dialog->Destination();
  return true;
}

// The destination field comes filled with the file's own path: an OK without
// editing must not count as a copy (the platform's copy refuses a file onto
// itself), or the refresh would move the selection for nothing.
bool sameFile(const QString& a, const QString& b) {
  struct stat sa {}, sb {};
  return ::stat(local(a).c_str(), &sa) == 0 && ::stat(local(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void refresh(const TFileCommandUi& ui) {
  if (ui.refresh) ui.refresh();
}

// A folder typed as the destination takes the file under its own name.
QString intoFolder(const QString& path, const QString& target, bool& isFolder) {
  isFolder = !target.isEmpty() && QFileInfo(target).isDir();
  return isFolder ? QDir(target).filePath(QFileInfo(path).fileName()) : target;
}

void reportFailure(const std::string& error) {
  MessageDlg(error, TMsgDlgType::mtError, mbOK);
}

}  // namespace

std::string DeleteQuestion(const QString& path) {
  return "Do you wish to permanently delete " + QFileInfo(path).fileName().toStdString() + "?";
}

std::string ReplaceQuestion(const QString& target) { return target.toStdString() + " already exists. Replace it?"; }

std::string RenameFailure(const QString& path, const QString& target, const std::string& error) {
  const std::string what = "Cannot rename " + QFileInfo(path).fileName().toStdString();
  if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
    return what + ": " + target.toStdString() + " already exists.";
  return error.empty() ? what + "." : error;
}

QString ResolveAgainstFolderOf(const QString& currentPath, const QString& typed) {
  if (typed.isEmpty()) return {};
  if (QDir::isAbsolutePath(typed)) return typed;
  return QDir(QFileInfo(currentPath).absolutePath()).filePath(typed);
}

void ExecuteFile(const QString& path, const TFileCommandUi& ui) {
  if (path.isEmpty()) return;
  const bool opened = ui.open ? ui.open(path) : ShellOpen(local(path));
  if (!opened) MessageDlg(SCouldNotExecute + path.toStdString(), TMsgDlgType::mtError, mbOK);
}

void ShowProperties(const QString& path, const TFileCommandUi& ui) {
  if (path.isEmpty()) return;
  if (ui.showProperties) ui.showProperties(path);
  else ShowPropertiesFor(local(path), ui.owner);
}

bool CopyCurrentFile(const QString& path, const TFileCommandUi& ui) {
  if (path.isEmpty()) return false;
  QString to;
  if (!askDestination(ui, QStringLiteral("Copy to..."), path, to)) return false;
  bool folder = false;
  const QString target = intoFolder(path, ResolveAgainstFolderOf(path, to), folder);
  if (target.isEmpty() || sameFile(path, target)) return false;
  // Replacing a file loses it: only on the user's word.
  if (QFileInfo(target).exists() &&
      MessageDlg(ReplaceQuestion(target), TMsgDlgType::mtConfirmation, mbYesNo | mbDefaultNo) != mrYes)
    return false;
  std::string error;
  if (!CopyFileOverwrite(local(path), local(target), &error)) {
    // Into a folder the user named, a failure is told; a mistyped file path stays as quiet as ever.
    if (folder) reportFailure(error);
    return false;
  }
  refresh(ui);
  return true;
}

bool MoveCurrentFile(const QString& path, const TFileCommandUi& ui) {
  if (path.isEmpty()) return false;
  QString to;
  if (!askDestination(ui, QStringLiteral("Move to..."), path, to)) return false;
  bool folder = false;
  const QString target = intoFolder(path, ResolveAgainstFolderOf(path, to), folder);
  if (target.isEmpty()) return false;
  // Into its own folder the file would stay where it is.
  if (folder && sameFile(path, target)) return false;
  std::string error;
  if (!MoveFileNoReplace(local(path), local(target), &error)) {
    if (folder) reportFailure(error);
    return false;
  }
  refresh(ui);
  return true;
}

bool RenameCurrentFile(const QString& path, const TFileCommandUi& ui) {
  if (path.isEmpty()) return false;
  const QString name = QFileInfo(path).fileName();
  QString newName;
  if (ui.askNewName) {
    if (!ui.askNewName(name, newName)) return false;
  } else {
    TRenamedlg* dialog = Renamedlg(ui.owner);
    if (!dialog->ShowFor(name)) return false;
    newName = dialog->NewName;
  }
  if (newName.isEmpty()) return false;
  const QString target = ResolveAgainstFolderOf(path, newName);
  std::string error;
  if (!MoveFileNoReplace(local(path), local(target), &error)) {
    reportFailure(RenameFailure(path, target, error));
    return false;
  }
  refresh(ui);
  return true;
}

bool DeleteCurrentFile(const QString& path, const TFileCommandUi& ui) {
  if (path.isEmpty()) return false;
  PlaySystemSound("SystemQuestion");
  if (MessageDlg(DeleteQuestion(path), TMsgDlgType::mtConfirmation, mbYesNo | mbDefaultNo) != mrYes) return false;
  const bool removed = DeleteFileSimple(local(path));
  refresh(ui);
  return removed;
}

void RefreshFileList(TFileListBox& list, const std::function<void()>& clearView,
                     const std::function<void()>& disableRefresh) {
  list.Update();
  if (list.Count() == 0) {
    if (clearView) clearView();
    if (disableRefresh) disableRefresh();
    return;
  }
  // The first file, also after a copy elsewhere or a rename.
  list.SetFileName(list.Items().front());
}

}  // namespace lumeno
