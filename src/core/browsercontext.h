#pragma once
// What every window shares with the browser: its settings, the current file
// and picture, the file list, and the commands one window asks of another.
// The browser window implements TBrowserContext and hands it to each window
// it opens, so the windows below the browser never reach it directly (and
// tests give them a fake instead). Paths and texts are UTF-8; each window
// converts them at its edge.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fileclass.h"
#include "core/settings.h"

class QWidget;

namespace lumeno {

class TBitmap;
class TGIFImage;
class TJPEGImage;
class TPicture;
class TBrowserContext;

// The favourite items at the end of the browser's "&Favourites" menu.
class TFavouritesMenu {
 public:
  virtual ~TFavouritesMenu() = default;
  // Captions of the favourite items, in menu order.
  virtual std::vector<std::string> ItemCaptions() const = 0;
  // Inserts an item at `position` among the favourite items (0 = first).
  virtual void InsertItem(int position, const std::string& caption) = 0;
  virtual void RemoveItem(int position) = 0;
  virtual void RemoveAllItems() = 0;
  // The separator after "Organize Favourites...".
  virtual void SetSeparatorVisible(bool visible) = 0;
  virtual bool SeparatorVisible() const = 0;
};

// The commands of windows built in other folders. The program makes one
// table at start, lets each window folder fill in its commands, and hands it
// to the browser it makes; the browser's menu items, buttons and
// context-menu items for a command stay disabled while it is empty and call
// it otherwise. Other windows reach the same commands through the context.
struct TBrowserCommands {
  using Command = std::function<void(TBrowserContext&)>;
  // "&Print..." (null = the current picture; the editor passes its own image).
  std::function<void(TBrowserContext&, const TBitmap* image)> print;
  Command printSetup;
  Command editImage;
  Command fullScreen;
  Command addToRecentDocuments;
  Command setAsWallpaper;
  Command hexViewer;
  Command loupe;
  Command screenCapture;
  Command slideShow;
  Command batchConversion;
  Command options;             // "&Options..." (the preferences dialog)
  Command conversionOptions;   // "Conversion Options..." (the preferences' conversion page)
  Command addToFavourites;
  Command organizeFavourites;
  // A favourite item was chosen: its position among the favourite items.
  std::function<void(TBrowserContext&, int position)> favouriteChosen;
  Command webSite;
  Command tipOfTheDay;
  Command contents;            // help contents
};

// Points where work built elsewhere joins the browser's start and stop; made
// and handed over like the commands.
struct TBrowserHooks {
  // First run only (no settings key yet): write the two "Lumeno" shortcuts.
  std::function<void()> createShortcuts;
  // At start, for each format whose association flag is set while
  // "checkassoc" is on: "bmp", "gif", "jpg", "pcx", "tif".
  std::function<void(const std::string& format)> checkAssociation;
  // Window creation: load the favourites list and add its menu items.
  std::function<void(TBrowserContext& browser)> loadFavourites;
  // Window close: write the favourites list.
  std::function<void(TBrowserContext& browser)> saveFavourites;
  // Program entry: create the hidden favourites window.
  std::function<void(TBrowserContext& browser)> createFavouritesWindow;
  // Program entry, after the browser is shown, when "showtip" is on.
  std::function<void(TBrowserContext& browser)> showTipOfTheDay;
};

class TBrowserContext {
 public:
  virtual ~TBrowserContext() = default;

  // The program's settings variables (read and changed in place).
  virtual TSettings& Settings() = 0;

  // ---- The current file: the file list's selection ("" when none)
  virtual std::string CurrentFile() const = 0;
  virtual std::string CurrentFolder() const = 0;
  // Of the last file loaded: its extension as written, with the dot, and its class.
  virtual std::string CurrentExtension() const = 0;
  virtual TFileClass CurrentFileClass() const = 0;
  // The file list's entries, full paths, in list order.
  virtual std::vector<std::string> ListedFiles() const = 0;

  // ---- The displayed picture (commands take it as a bitmap through
  // CurrentImageBitmap, convert/currentimage.h)
  // The raster view's picture: every raster format is decoded into its bitmap.
  virtual TPicture& RasterPicture() = 0;
  // The raster view's JPEG holder (its encoder and decoder options).
  virtual TJPEGImage& RasterJPEG() = 0;
  // The metafile view's picture (".wmf", ".emf").
  virtual TPicture& MetafilePicture() = 0;
  // The shared GIF image when the shown file is an animated GIF, else null.
  virtual TGIFImage* AnimatedGIF() = 0;
  // Whether a picture is on show (raster or metafile).
  virtual bool HasPicture() const = 0;

  // ---- Asking the browser
  // Selects the file in the list, changing folder when needed; loads it.
  virtual void SelectFile(const std::string& path) = 0;
  // Re-reads the folder; with keepSelection the current file is selected again
  // (which loads it again).
  virtual void RefreshList(bool keepSelection) = 0;
  // Replaces the raster view's picture with a copy of `bitmap` and lays it out.
  virtual void SetPicture(const TBitmap& bitmap) = 0;
  // Loads the current file again.
  virtual void ReloadCurrentFile() = 0;
  // Applies the JPEG decoder settings to the raster view (redecoding a shown JPEG).
  virtual void ApplyDecoderSettings() = 0;
  // Applies the skin settings to the toolbar and image-area background.
  virtual void ApplyToolbarBackground() = 0;
  virtual TFavouritesMenu& FavouritesMenu() = 0;

  // ---- Commands of other windows (printing, help, full screen, ...): the
  // browser's table, the one way to start them.
  virtual const TBrowserCommands& Commands() const = 0;

  // The browser's window, as owner of other windows (null in tests).
  virtual QWidget* Window() = 0;

  // Which browser this is, for the windows kept for it: the same for this
  // context only, never for one made later at the same address.
  std::weak_ptr<const void> Identity() const { return identity_; }

 private:
  std::shared_ptr<const void> identity_ = std::make_shared<const char>(0);
};

}  // namespace lumeno
