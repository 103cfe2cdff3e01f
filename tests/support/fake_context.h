#pragma once
// A browser context without a browser, for window tests: it holds the
// settings, a current file and the pictures, and records what the window
// asked of the browser.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "core/browsercontext.h"
#include "core/fileclass.h"
#include "formats/gif/gifimage.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace lumeno::test {

class TFakeFavouritesMenu : public TFavouritesMenu {
 public:
  std::vector<std::string> ItemCaptions() const override {
    std::vector<std::string> captions;
    for (const QString& item : items) captions.push_back(item.toStdString());
    return captions;
  }
  void InsertItem(int position, const std::string& caption) override {
    items.insert(std::clamp(position, 0, int(items.size())), QString::fromStdString(caption));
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
  TFakeBrowserContext() {
    // The commands a window starts in another are recorded.
    commands.print = [this](TBrowserContext&, const TBitmap* image) {
      ++printRequests;
      lastPrintHadImage = image != nullptr;
    };
    commands.contents = [this](TBrowserContext&) { ++helpShown; };
    commands.fullScreen = [this](TBrowserContext&) { ++fullScreenShown; };
  }
  TFakeBrowserContext(const TFakeBrowserContext&) = delete;
  TFakeBrowserContext& operator=(const TFakeBrowserContext&) = delete;

  TSettings& Settings() override { return settings; }
  std::string CurrentFile() const override { return currentFile.toStdString(); }
  std::string CurrentFolder() const override {
    return (currentFolder.isEmpty() && !currentFile.isEmpty() ? QFileInfo(currentFile).absolutePath() : currentFolder)
        .toStdString();
  }
  std::string CurrentExtension() const override {
    return ExtensionOf(QFileInfo(currentFile).fileName().toStdString());
  }
  TFileClass CurrentFileClass() const override { return FileClassOf(CurrentExtension()); }
  std::vector<std::string> ListedFiles() const override {
    std::vector<std::string> paths;
    for (const QString& path : listedFiles) paths.push_back(path.toStdString());
    return paths;
  }
  TPicture& RasterPicture() override { return jpeg.Picture(); }
  TJPEGImage& RasterJPEG() override { return jpeg; }
  TPicture& MetafilePicture() override { return metafile; }
  TGIFImage* AnimatedGIF() override { return animated.get(); }
  bool HasPicture() const override { return jpeg.Picture().Height() != 0 || metafile.Height() != 0; }
  void SelectFile(const std::string& path) override {
    selected << QString::fromStdString(path);
    currentFile = QString::fromStdString(path);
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
  const TBrowserCommands& Commands() const override { return commands; }
  QWidget* Window() override { return window; }

  TSettings settings;
  QString currentFile;
  QString currentFolder;
  QStringList listedFiles;
  TJPEGImage jpeg;
  TPicture metafile;
  std::unique_ptr<TGIFImage> animated;
  TFakeFavouritesMenu favourites;
  TBrowserCommands commands;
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
