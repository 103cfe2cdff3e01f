#include "app/filelists.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace lumeno {

namespace {
QString cleanAbsolute(const QString& path) {
  return QDir::cleanPath(QDir(path).absolutePath());
}
}  // namespace

// ---- TFolderModel

TFolderModel::TFolderModel(QObject* parent) : QFileSystemModel(parent) {
  setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  setOption(QFileSystemModel::DontWatchForChanges, false);
  // What was learnt about a folder's subfolders is forgotten whenever the
  // model hears of a change.
  auto forget = [this] { hasSubfolders_.clear(); };
  connect(this, &QAbstractItemModel::rowsInserted, this, forget);
  connect(this, &QAbstractItemModel::rowsRemoved, this, forget);
  connect(this, &QAbstractItemModel::layoutChanged, this, forget);
  connect(this, &QFileSystemModel::directoryLoaded, this, forget);
}

bool TFolderModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return QFileSystemModel::hasChildren(parent);
  if (!isDir(parent)) return false;
  if (rowCount(parent) > 0) return true;
  const QString path = filePath(parent);
  const auto known = hasSubfolders_.constFind(path);
  if (known != hasSubfolders_.constEnd()) return *known;
  // One entry is enough to know: the listing stops at the first subfolder.
  QDirIterator it(path, QDir::AllDirs | QDir::NoDotAndDotDot);
  const bool any = it.hasNext();
  hasSubfolders_.insert(path, any);
  return any;
}

// ---- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QTreeView(parent), model_(new TFolderModel(this)) {
  model_->setRootPath(QStringLiteral("/"));
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setUniformRowHeights(true);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { currentFolderChanged(current); });
  // The model reads and sorts folders in the background; while a folder
  // change is being revealed, each time the rows settle, bring the current
  // folder back into view.
  revealWindow_.setSingleShot(true);
  revealWindow_.setInterval(3000);
  connect(&revealWindow_, &QTimer::timeout, this, [this] { revealPending_ = false; });
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (revealPending_ && directory_.startsWith(loaded))
      QMetaObject::invokeMethod(this, &TDirectoryListBox::revealCurrentFolder, Qt::QueuedConnection);
  });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
    if (revealPending_)
      QMetaObject::invokeMethod(this, &TDirectoryListBox::revealCurrentFolder, Qt::QueuedConnection);
  });
}

void TDirectoryListBox::revealCurrentFolder() {
  if (!revealPending_) return;
  const QModelIndex index = model_->index(directory_);
  if (index.isValid()) scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TDirectoryListBox::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  // Scrolling needs the laid-out view; before the first show it has no effect.
  revealPending_ = true;
  revealWindow_.start();
  QMetaObject::invokeMethod(this, &TDirectoryListBox::revealCurrentFolder, Qt::QueuedConnection);
}

void TDirectoryListBox::mousePressEvent(QMouseEvent* event) {
  // A right click opens the context menu and changes nothing.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeView::mousePressEvent(event);
}

bool TDirectoryListBox::viewportEvent(QEvent* event) {
  // The pointer in the tree, the wheel or the scroll bar: the user has the
  // tree in hand, and it stays where they put it.
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
      revealPending_ = false;
      break;
    default:
      break;
  }
  return QTreeView::viewportEvent(event);
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
  revealPending_ = false;
  QTreeView::keyPressEvent(event);
}

void TDirectoryListBox::currentFolderChanged(const QModelIndex& current) {
  if (!current.isValid()) return;
  SetDirectory(model_->filePath(current));
}

void TDirectoryListBox::SetDirectory(const QString& path) {
  const QString dir = cleanAbsolute(path);
  if (dir == directory_) return;
  if (!QFileInfo(dir).isDir()) return;
  directory_ = dir;
  QDir::setCurrent(dir);
  const QModelIndex index = model_->index(dir);
  if (index.isValid() && selectionModel()->currentIndex() != index) {
    const QSignalBlocker block(selectionModel());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    for (QModelIndex up = index; up.isValid(); up = up.parent()) expand(up);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
  }
  revealPending_ = true;
  revealWindow_.start();
  if (fileList_) fileList_->SetDirectory(dir);
  emit changed();
}

// ---- TFileListBox

TFileListBox::TFileListBox(QWidget* parent) : QListView(parent), model_(new QStringListModel(this)) {
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A click moves the current item first and selects it after; the change is
  // announced once the item is selected, so FileName() names it.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!quiet_) emit changed();
  });
  // Other programs add and remove files: the shown folder is watched, and a
  // burst of changes is read once.
  rereadSoon_.setSingleShot(true);
  rereadSoon_.setInterval(150);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rereadSoon_.start(); });
  connect(&rereadSoon_, &QTimer::timeout, this, &TFileListBox::folderChangedOnDisk);
}

void TFileListBox::mousePressEvent(QMouseEvent* event) {
  // A right click opens the context menu and changes nothing: no selection, no load.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QListView::mousePressEvent(event);
}

void TFileListBox::folderChangedOnDisk() {
  if (directory_.isEmpty()) return;
  const int selected = ItemIndex();
  const QString name = selected >= 0 ? model_->stringList().at(selected) : QString();
  const int scroll = verticalScrollBar()->value();
  readFolder();
  if (!name.isEmpty()) {
    int row = int(model_->stringList().indexOf(name));
    if (row < 0 && QFileInfo(QDir(directory_).filePath(name)).isFile()) row = insertUnmatched(name);
    SetItemIndex(row);
    // The shown file is gone: say so, as an emptied selection does.
    if (row < 0) emit changed();
  }
  verticalScrollBar()->setValue(scroll);
}

void TFileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  matcher_ = TFileMaskMatcher(mask);
  if (!directory_.isEmpty()) readFolder();
}

void TFileListBox::SetDirectory(const QString& path) {
  const QString dir = cleanAbsolute(path);
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  directory_ = dir;
  if (QFileInfo(dir).isDir()) watcher_.addPath(dir);
  readFolder();
  // A new folder shows from its top, not at the last folder's scroll position.
  scrollToTop();
}

void TFileListBox::Update() { readFolder(); }

void TFileListBox::readFolder() {
  ++folderReads_;
  // One read of the folder; QDir learns the entry kinds from the folder itself,
  // so no file is opened.
  QDir dir(directory_);
  const QStringList all = dir.entryList(QDir::Files, QDir::NoSort);
  QStringList names;
  names.reserve(all.size());
  for (const QString& name : all)
    if (matcher_.Matches(name)) names.push_back(name);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  const QSignalBlocker block(selectionModel());
  model_->setStringList(names);
  selectionModel()->clear();
}

int TFileListBox::insertUnmatched(const QString& name) {
  const QStringList names = model_->stringList();
  auto at = std::lower_bound(names.begin(), names.end(), name, [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  const int row = int(at - names.begin());
  const QSignalBlocker block(selectionModel());
  model_->insertRows(row, 1);
  model_->setData(model_->index(row), name);
  return row;
}

QString TFileListBox::FileName() const {
  const int index = ItemIndex();
  if (index < 0) return {};
  return QDir(directory_).filePath(model_->stringList().at(index));
}

int TFileListBox::ItemIndex() const {
  const QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TFileListBox::SetItemIndex(int index) {
  quiet_ = true;
  if (index < 0 || index >= Count()) selectionModel()->clear();
  else selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
  quiet_ = false;
}

void TFileListBox::SetFileName(const QString& path) {
  const QFileInfo info(QDir(directory_).filePath(path));
  const QString folder = cleanAbsolute(info.absolutePath());
  if (folder != directory_) {
    if (dirList_) dirList_->SetDirectory(folder);
    if (folder != directory_) SetDirectory(folder);
  }
  const QString name = info.fileName();
  int row = int(model_->stringList().indexOf(name));
  // Outside the mask: list it on its own so it can be selected, without
  // narrowing the mask for the rest of the run.
  if (row < 0 && !name.isEmpty() && info.exists()) row = insertUnmatched(name);
  SetItemIndex(row);
  if (row >= 0) scrollTo(model_->index(row));
  emit changed();
}

// ---- TPathComboBox

TPathComboBox::TPathComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (quiet_ || index < 0) return;
    const QString chosen = itemData(index).toString();
    if (chosen.isEmpty() || chosen == path_) return;
    path_ = chosen;
    emit changed();
  });
}

void TPathComboBox::SetPath(const QString& path) {
  path_ = cleanAbsolute(path);
  quiet_ = true;
  clear();
  // "/" first, then each folder down to the current one, indented by depth.
  QStringList chain;
  for (QDir dir(path_);; ) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  for (int i = 0; i < chain.size(); ++i) {
    const QString name = i == 0 ? chain[i] : QFileInfo(chain[i]).fileName();
    addItem(QString(i * 2, QLatin1Char(' ')) + name, chain[i]);
  }
  setCurrentIndex(count() - 1);
  setToolTip(path_);
  quiet_ = false;
}

}  // namespace lumeno
