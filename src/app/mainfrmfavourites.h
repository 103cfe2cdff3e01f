#pragma once
// The browser's favourite menu items as the context's favourites menu: the
// items after the separator of "&Favourites". Private to the browser window.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "app/mainfrm.h"

namespace lumeno {

class Tmainfrm::FavouriteItems : public TFavouritesMenu {
 public:
  explicit FavouriteItems(Tmainfrm& browser) : browser_(browser) {}

  std::vector<std::string> ItemCaptions() const override {
    std::vector<std::string> captions;
    for (const QAction* item : items()) captions.push_back(item->text().toStdString());
    return captions;
  }
  void InsertItem(int position, const std::string& caption) override {
    const QList<QAction*> present = items();
    position = std::clamp(position, 0, int(present.size()));
    auto* item = new QAction(QString::fromStdString(caption), browser_.Favourites1);
    item->setObjectName("FavouriteItem");
    QObject::connect(item, &QAction::triggered, &browser_, [this, item] {
      const int index = int(items().indexOf(item));
      const auto& chosen = browser_.Commands().favouriteChosen;
      if (index >= 0 && chosen) chosen(browser_, index);
    });
    QAction* before = position < present.size() ? present.at(position) : nullptr;
    browser_.Favourites1->insertAction(before, item);
  }
  void RemoveItem(int position) override {
    const QList<QAction*> present = items();
    if (position < 0 || position >= present.size()) return;
    browser_.Favourites1->removeAction(present.at(position));
    present.at(position)->deleteLater();
  }
  void RemoveAllItems() override {
    for (QAction* item : items()) {
      browser_.Favourites1->removeAction(item);
      item->deleteLater();
    }
  }
  void SetSeparatorVisible(bool visible) override { browser_.FavouritesSeparator->setVisible(visible); }
  bool SeparatorVisible() const override { return browser_.FavouritesSeparator->isVisible(); }

 private:
  // The favourite items: everything after the separator.
  QList<QAction*> items() const {
    const QList<QAction*> all = browser_.Favourites1->actions();
    const qsizetype separator = all.indexOf(browser_.FavouritesSeparator);
    return separator < 0 ? QList<QAction*>{} : all.mid(separator + 1);
  }
  Tmainfrm& browser_;
};

}  // namespace lumeno
