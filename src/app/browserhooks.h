#pragma once
// Points where windows and services that are built separately join the
// browser: each is empty until its part of the program installs it, and the
// browser calls it at the moment the program has always done that work.
#include <functional>
#include <string>

class QWidget;

namespace lumeno {

class Tmainfrm;

struct TBrowserHooks {
  // First run only (no settings key yet): write the two "Lumeno" shortcuts.
  std::function<void()> createShortcuts;
  // At start, for each format whose association flag is set while
  // "checkassoc" is on: "bmp", "gif", "jpg", "pcx", "tif".
  std::function<void(const std::string& format)> checkAssociation;
  // Window creation: load the favourites list and add its menu items.
  std::function<void(Tmainfrm& browser)> loadFavourites;
  // Window close: write the favourites list.
  std::function<void(Tmainfrm& browser)> saveFavourites;
  // Program entry: create the hidden favourites window.
  std::function<void(Tmainfrm& browser)> createFavouritesWindow;
  // Program entry, after the browser is shown, when "showtip" is on.
  std::function<void(Tmainfrm& browser)> showTipOfTheDay;
};

TBrowserHooks& BrowserHooks();

}  // namespace lumeno
