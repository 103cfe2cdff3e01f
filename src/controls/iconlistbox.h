#pragma once
// TIconListBox: the icons of an icon container (".ico", ".icl", ".dll",
// ".exe", ".ocx") as a multi-column list, one owner-drawn cell per icon.
// With lazy loading on (the default) an icon is extracted only when its cell
// is first drawn, so a library of hundreds of icons lists at once.
#include <QListWidget>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumeno {

class TIconFile;

class TIconListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TIconListBox(QWidget* parent = nullptr);
  ~TIconListBox() override;

  const std::string& FileName() const { return fileName_; }
  // A different name stores it and reloads the list; the same name does nothing.
  void SetFileName(const std::string& fileName);

  bool LazyLoad() const { return lazyLoad_; }
  void SetLazyLoad(bool lazy) { lazyLoad_ = lazy; }
  bool EnabledOnlyWithFile() const { return enabledOnlyWithFile_; }
  void SetEnabledOnlyWithFile(bool value);

  // Icons in the file: -1 while no file is loaded.
  int IconCount() const { return iconCount_; }
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);

  // The icon of an item, extracted now if lazy loading left it empty; a null
  // image when the file gives none for that index.
  QImage Icon(int index);
  bool IconLoaded(int index) const;
  // Icons extracted since the last file change (for the tests and benchmarks
  // that show lazy loading at work).
  int ExtractedCount() const { return extracted_; }

  // Fired after the file changed and the list was filled.
  std::function<void()> OnFileChange;
  // Called for every icon extracted, with its index.
  std::function<void(int)> OnIconExtracted;

 signals:
  void fileChanged();

 private:
  friend class TIconListBoxDelegate;
  void reload();
  void applyCellSize();
  void updateEnabled();

  std::string fileName_;
  bool lazyLoad_ = true;
  bool enabledOnlyWithFile_ = true;
  int iconCount_ = -1;
  int spacing_ = 5;
  int extracted_ = 0;
  std::unique_ptr<TIconFile> file_;
  std::vector<std::optional<QImage>> icons_;
};

}  // namespace lumeno
