#include "shell/favourites.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <utility>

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
  buildItems();
}

void TFavourites::Save(const QString& fileName) const {
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  WriteFileAtomically(fileName.toStdString(), FavouritesFileBytes(list_));
}

void TFavourites::buildItems() {
  // An item stands for the entry at the same position, so an entry that gets
  // no item (its file is gone, or it repeats an earlier one) leaves the list:
  // otherwise every later item would open the entry before it. One pass,
  // whatever the length of the list.
  QSet<QString> shown;
  for (const std::string& caption : menu_.ItemCaptions()) shown.insert(QString::fromStdString(caption));
  QStringList kept;
  kept.reserve(list_.size());
  for (const QString& path : std::as_const(list_)) {
    if (shown.contains(path) || !exists_(path)) continue;
    shown.insert(path);
    if (itemCount_ < kMaxFavouriteItems) {
      menu_.InsertItem(itemCount_, path.toStdString());
      ++itemCount_;
    }
    kept << path;
  }
  list_ = std::move(kept);
  menu_.SetSeparatorVisible(itemCount_ > 0);
}

void TFavourites::rebuildItems() {
  menu_.RemoveAllItems();
  itemCount_ = 0;
  buildItems();
}

void TFavourites::Add(const QString& path) {
  if (path.isEmpty() || list_.contains(path, Qt::CaseSensitive)) return;
  list_ << path;
  if (itemCount_ >= kMaxFavouriteItems) return;
  menu_.InsertItem(itemCount_, path.toStdString());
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
  if (position >= itemCount_) return;  // an entry the menu does not show
  menu_.RemoveItem(position);
  --itemCount_;
  // The first entry without an item takes the place that came free.
  if (itemCount_ < list_.size() && itemCount_ < kMaxFavouriteItems) {
    menu_.InsertItem(itemCount_, list_.at(itemCount_).toStdString());
    ++itemCount_;
  }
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
