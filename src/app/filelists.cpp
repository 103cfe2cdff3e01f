#include "app/filelists.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <algorithm>

namespace lumeno {

namespace {
QString cleanAbsolute(const QString& path) {
  return QDir::cleanPath(QDir(path).absolutePath());
}
}  // namespace

// ---- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setOption(QFileSystemModel::DontWatchForChanges, false);
  model_->setRootPath(QStringLiteral("/"));
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setUniformRowHeights(true);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { currentFolderChanged(current); });
  // The model reads and sorts folders in the background; each time the rows
  // settle, bring the current folder back into view.
  auto reveal = [this] {
    const QModelIndex index = model_->index(directory_);
    if (index.isValid()) scrollTo(index, QAbstractItemView::PositionAtCenter);
  };
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this, reveal](const QString& loaded) {
    if (directory_.startsWith(loaded)) QMetaObject::invokeMethod(this, reveal, Qt::QueuedConnection);
  });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this, reveal] {
    QMetaObject::invokeMethod(this, reveal, Qt::QueuedConnection);
  });
}

void TDirectoryListBox::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  // Scrolling needs the laid-out view; before the first show it has no effect.
  QMetaObject::invokeMethod(this, [this] {
    const QModelIndex index = model_->index(directory_);
    if (index.isValid()) scrollTo(index, QAbstractItemView::PositionAtCenter);
  }, Qt::QueuedConnection);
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
}

void TFileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  matcher_ = TFileMaskMatcher(mask);
  if (!directory_.isEmpty()) readFolder();
}

void TFileListBox::SetDirectory(const QString& path) {
  directory_ = cleanAbsolute(path);
  readFolder();
}

void TFileListBox::Update() { readFolder(); }

void TFileListBox::readFolder() {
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
  QStringList names = model_->stringList();
  int row = int(names.indexOf(name));
  if (row < 0 && !name.isEmpty() && info.exists()) {
    // Outside the mask: list it on its own so it can be selected, without
    // narrowing the mask for the rest of the run.
    auto at = std::lower_bound(names.begin(), names.end(), name, [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    row = int(at - names.begin());
    const QSignalBlocker block(selectionModel());
    model_->insertRows(row, 1);
    model_->setData(model_->index(row), name);
  }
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

QString OpenDialogFilter(const QString& mask) {
  return QStringLiteral("All Supported Files (") + MaskPatterns(mask).join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

}  // namespace lumeno
