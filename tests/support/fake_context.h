#pragma once
// A browser context without a browser, for window tests: it holds the
// settings, a current file and the pictures, and records what the window
// asked of the browser.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "controls/browsercontext.h"
#include "formats/gif/gifimage.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace lumeno::test {

class TFakeFavouritesMenu : public TFavouritesMenu {
 public:
  QStringList ItemCaptions() const override { return items; }
  void InsertItem(int position, const QString& caption) override {
    items.insert(std::clamp(position, 0, int(items.size())), caption);
  }
  void RemoveItem(int position) override {
    if (position >= 0 && position < items.size()) items.removeAt(position);
  }
  void RemoveAllItems() override { items.clear(); }
  void SetSeparatorVisible(bool visible) override { separatorVisible = visible; }
  bool SeparatorVisible() const override { return separatorVisible; }

  QStringList items;
  bool separatorVisible = false;
};

class TFakeBrowserContext : public TBrowserContext {
 public:
  TSettings& Settings() override { return settings; }
  QString CurrentFile() const override { return currentFile; }
  QString CurrentFolder() const override {
    return currentFolder.isEmpty() && !currentFile.isEmpty() ? QFileInfo(currentFile).absolutePath() : currentFolder;
  }
  QString CurrentExtension() const override {
    return ExtensionOf(QFileInfo(currentFile).fileName());
  }
  TFileClass CurrentFileClass() const override { return FileClassOf(CurrentExtension()); }
  QStringList ListedFiles() const override { return listedFiles; }
  TPicture& RasterPicture() override { return jpeg.Picture(); }
  TJPEGImage& RasterJPEG() override { return jpeg; }
  TPicture& MetafilePicture() override { return metafile; }
  TGIFImage* AnimatedGIF() override { return animated.get(); }
  bool HasPicture() const override { return jpeg.Picture().Height() != 0 || metafile.Height() != 0; }
  void SelectFile(const QString& path) override {
    selected << path;
    currentFile = path;
  }
  void RefreshList(bool keepSelection) override {
    ++refreshes;
    lastRefreshKeptSelection = keepSelection;
  }
  void SetPicture(const TBitmap& bitmap) override {
    jpeg.Picture().Bitmap() = bitmap;
    ++picturesSet;
  }
  void ReloadCurrentFile() override { ++reloads; }
  void ApplyDecoderSettings() override { ++decoderSettingsApplied; }
  void ApplyToolbarBackground() override { ++backgroundsApplied; }
  TFavouritesMenu& FavouritesMenu() override { return favourites; }
  void ShowHelp() override { ++helpShown; }
  void PrintImage(const TBitmap* image) override {
    ++printRequests;
    lastPrintHadImage = image != nullptr;
  }
  void ShowFullScreen() override { ++fullScreenShown; }
  QWidget* Window() override { return window; }

  TSettings settings;
  QString currentFile;
  QString currentFolder;
  QStringList listedFiles;
  TJPEGImage jpeg;
  TPicture metafile;
  std::unique_ptr<TGIFImage> animated;
  TFakeFavouritesMenu favourites;
  QWidget* window = nullptr;

  QStringList selected;
  int refreshes = 0;
  bool lastRefreshKeptSelection = false;
  int picturesSet = 0;
  int reloads = 0;
  int decoderSettingsApplied = 0;
  int backgroundsApplied = 0;
  int helpShown = 0;
  int printRequests = 0;
  bool lastPrintHadImage = false;
  int fullScreenShown = 0;
};

}  // namespace lumeno::test
