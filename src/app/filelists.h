#pragma once
// The browser's folder tree, path combo and file list.
#include <QComboBox>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>
#include <QListView>
#include <QStringListModel>
#include <QTreeView>

#include "controls/filemask.h"

namespace lumeno {

class TFileListBox;

// Folders only; a folder shows an expand arrow only when it has subfolders
// (the plain model promises children for every folder it has not read yet).
class TFolderModel : public QFileSystemModel {
  Q_OBJECT
 public:
  explicit TFolderModel(QObject* parent = nullptr);
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

 private:
  mutable QHash<QString, bool> hasSubfolders_;
};

// The folder tree: folders only, one current folder, which it also makes the
// process's current directory (the file commands resolve bare names against it).
class TDirectoryListBox : public QTreeView {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  QString Directory() const { return directory_; }
  // Moves to `path` (made absolute and clean); fires changed() when it differs.
  void SetDirectory(const QString& path);
  // The file list that follows this folder.
  void SetFileList(TFileListBox* list) { fileList_ = list; }

 signals:
  void changed();

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void currentFolderChanged(const QModelIndex& current);
  void revealCurrentFolder();
  TFolderModel* model_;
  QString directory_;
  TFileListBox* fileList_ = nullptr;
  // Set when the folder changes: the tree brings the new current folder into
  // view as the background reading settles, until the user takes the tree in
  // hand (or a little while has passed). Changes made by other programs then
  // leave the tree where the user has it.
  bool revealPending_ = false;
  QTimer revealWindow_;
};

// The files of one folder that match the mask, sorted by name without regard to
// case. Names come from one read of the folder; nothing is opened or decoded.
class TFileListBox : public QListView {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  QString Mask() const { return mask_; }
  void SetMask(const QString& mask);
  QString Directory() const { return directory_; }
  // Reads the folder; no item is selected afterwards.
  void SetDirectory(const QString& path);
  // Reads the same folder again (keeps no selection).
  void Update();

  // Full path of the selected file, "" when none.
  QString FileName() const;
  // Selects the file, moving the linked folder tree (and this list) to its
  // folder first when needed, and fires changed(). A file the mask excludes is
  // listed on its own beside the matching ones until the folder is read again.
  // A name without a folder is taken in the list's folder.
  void SetFileName(const QString& path);

  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const { return model_->rowCount(); }
  QStringList Items() const { return model_->stringList(); }
  // How many times the folder has been read, for whatever reason.
  int FolderReads() const { return folderReads_; }

  void SetDirectoryList(TDirectoryListBox* list) { dirList_ = list; }

 signals:
  // The selection changed (a click, the keyboard or SetFileName).
  void changed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void readFolder();
  // Lists a file outside the mask at its sorted place; its row.
  int insertUnmatched(const QString& name);
  // The folder changed on disk: read it again, keeping the selection (without
  // announcing it, so nothing is loaded again) and the scroll position.
  void folderChangedOnDisk();
  QFileSystemWatcher watcher_;
  QTimer rereadSoon_;
  QStringListModel* model_;
  QString mask_;
  TFileMaskMatcher matcher_{QString()};
  QString directory_;
  int folderReads_ = 0;
  TDirectoryListBox* dirList_ = nullptr;
  bool quiet_ = false;
};

// The path combo: the current folder and the folders above it.
class TPathComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TPathComboBox(QWidget* parent = nullptr);
  QString Path() const { return path_; }
  void SetPath(const QString& path);

 signals:
  // The user chose another folder.
  void changed();

 private:
  QString path_;
  bool quiet_ = false;
};

}  // namespace lumeno
