#include "shell/favourites.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/browsercontext.h"
#include "platform/fileio.h"
#include "platform/xdgdirs.h"
#include "controls/textlines.h"

namespace lumeno {

QString FavouritesFilePath() {
  return QString::fromStdString(XdgDataHome()) + QStringLiteral("/lumeno/lmfav.lst");
}

TBytes FavouritesFileBytes(const QStringList& paths) {
  TBytes out;
  for (const QString& path : paths) {
    const QByteArray utf8 = path.toUtf8();
    out.insert(out.end(), utf8.begin(), utf8.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

namespace {

bool listsCaption(const TFavouritesMenu& menu, const QString& path) {
  const std::vector<std::string> captions = menu.ItemCaptions();
  return std::find(captions.begin(), captions.end(), path.toStdString()) != captions.end();
}

}  // namespace

TFavourites::TFavourites(TFavouritesMenu& menu, Exists exists)
    : menu_(menu), exists_(exists ? std::move(exists) : Exists([](const QString& path) {
        return !path.isEmpty() && QFileInfo::exists(path);
      })) {}

void TFavourites::Load(const QString& fileName) {
  list_.clear();
  if (QFileInfo::exists(fileName)) {
    try {
      list_ = SplitTextLines(ReadWholeFile(fileName.toStdString()));
    } catch (const std::exception&) {
      // An unreadable list counts as none, like a missing one.
    }
  }
  for (int i = 0; i < list_.size();)
    if (buildItem(i)) ++i;
}

void TFavourites::Save(const QString& fileName) const {
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  WriteFileAtomically(fileName.toStdString(), FavouritesFileBytes(list_));
}

bool TFavourites::buildItem(int index) {
  const QString& path = list_.at(index);
  // An item stands for the entry at the same position, so an entry that gets
  // no item (its file is gone, or it repeats an earlier one) leaves the list:
  // otherwise every later item would open the entry before it.
  if (!exists_(path) || listsCaption(menu_, path)) {
    list_.removeAt(index);
    return false;
  }
  menu_.InsertItem(itemCount_, path.toStdString());
  ++itemCount_;
  menu_.SetSeparatorVisible(true);
  return true;
}

void TFavourites::rebuildItems() {
  menu_.RemoveAllItems();
  itemCount_ = 0;
  for (int i = 0; i < list_.size();)
    if (buildItem(i)) ++i;
  menu_.SetSeparatorVisible(itemCount_ > 0);
}

void TFavourites::Add(const QString& path) {
  if (path.isEmpty() || listsCaption(menu_, path)) return;
  menu_.InsertItem(itemCount_, path.toStdString());
  list_ << path;
  ++itemCount_;
  menu_.SetSeparatorVisible(true);
}

void TFavourites::Choose(int position, TBrowserContext& browser) {
  if (position < 0 || position >= list_.size()) return;
  const QString path = list_.at(position);
  if (exists_(path)) {
    browser.SelectFile(path.toStdString());
    return;
  }
  list_.removeAt(position);
  menu_.RemoveItem(position);
  --itemCount_;
  menu_.SetSeparatorVisible(itemCount_ > 0);
}

void TFavourites::Remove(int index) {
  if (index < 0 || index >= list_.size()) return;
  list_.removeAt(index);
  rebuildItems();
}

void TFavourites::Clear() {
  list_.clear();
  menu_.RemoveAllItems();
  itemCount_ = 0;
  menu_.SetSeparatorVisible(false);
}

}  // namespace lumeno
