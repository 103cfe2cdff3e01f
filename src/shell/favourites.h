#pragma once
// The favourites list: full paths of image files kept in order of addition,
// mirrored by the favourite items at the end of the browser's "&Favourites"
// menu, read from "lmfav.lst" at start and written back at exit.
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/types.h"

namespace lumeno {

class TBrowserContext;
class TFavouritesMenu;

// $XDG_DATA_HOME/lumeno/lmfav.lst: the installed program's folder is not
// writable, so the list lives with the user's data.
QString FavouritesFilePath();

// One path per line, each ended by CR LF; an empty list gives an empty file.
TBytes FavouritesFileBytes(const QStringList& paths);

// The menu shows the first so many entries (a menu of more is no use, and
// the toolkit adds menu items in time that grows with the items already
// there); the list and its file keep them all.
inline constexpr int kMaxFavouriteItems = 1000;

class TFavourites {
 public:
  // Whether a favourite's file is still there (replaced in tests).
  using Exists = std::function<bool(const QString& path)>;
  explicit TFavourites(TFavouritesMenu& menu, Exists exists = {});

  const QStringList& List() const { return list_; }
  int ItemCount() const { return itemCount_; }

  // Replaces the list with the file's entries (a missing file gives an empty
  // list) and builds their items; entries whose file is gone are dropped.
  void Load(const QString& fileName);
  // Writes the list through a temporary file renamed over the old one.
  // Raises EFOpenError/EInOutError when it cannot be written.
  void Save(const QString& fileName) const;

  // "Add to Favourites...": the path is added once; it is not checked here.
  void Add(const QString& path);
  // A favourite item was chosen: its file is shown, or, when it is gone, its
  // entry and item are removed.
  void Choose(int position, TBrowserContext& browser);
  // "Remove" in the organize window: the entry at `index`, then the items are
  // built again from the list.
  void Remove(int index);
  // "Clear": no entries, no items.
  void Clear();

 private:
  // Builds the items of list_ after those shown, dropping the entries that
  // get none.
  void buildItems();
  void rebuildItems();

  TFavouritesMenu& menu_;
  Exists exists_;
  QStringList list_;
  int itemCount_ = 0;
};

}  // namespace lumeno
