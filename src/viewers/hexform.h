#pragma once
// THexform ("Hex Viewer"): loads a whole file into memory and shows it in a
// hex dump, with the file's structure beside it; selecting an element of the
// structure shows its bytes.
#include <QMainWindow>
#include <functional>
#include <cstdint>
#include <string>

#include "platform/structure.h"
#include "platform/types.h"

class QAction;
class QFileDialog;
class QLabel;
class QSplitter;
class QTreeView;

namespace lumeno {

class THexDump;

// Files above this many bytes are refused; a file of exactly this size loads.
constexpr std::uint64_t kHexViewerMaxFileSize = 10485760;
inline bool HexFileTooBig(std::uint64_t size) { return size > kHexViewerMaxFileSize; }
inline const char* const kHexFileTooBig = "File too big to load.";

// "Hex Viewer", or "Hex Viewer - " and the file's name without its folder.
std::string HexViewerCaption(const std::string& fileName);

class THexform : public QMainWindow {
  Q_OBJECT
 public:
  explicit THexform(QWidget* parent = nullptr);
  ~THexform() override;

  // Closes the current file, then loads `fileName` whole (unless it is too
  // big: the "SystemHand" sound and "File too big to load."). False when
  // nothing was loaded.
  bool LoadFile(const std::string& fileName);
  void CloseFile();
  const std::string& FileName() const { return fileName_; }
  const TBytes& Data() const { return data_; }
  const TFileStructure& Structure() const { return structure_; }

  THexDump* HexDump1() const { return HexDump1_; }
  QTreeView* StructureTree() const { return StructureTree_; }
  QAction* Open1() const { return Open1_; }
  QAction* Close1() const { return Close1_; }
  QAction* Exit1() const { return Exit1_; }

  // Tests: replaces the open dialog; returns the chosen path or "".
  void SetOpenDialogHook(std::function<std::string()> hook) { openHook_ = std::move(hook); }

 public slots:
  void Open1Click();
  void Close1Click();
  void Exit1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void StructureTreeSelectionChanged();
  void fillStructure();
  void dropStructureModel();

  THexDump* HexDump1_ = nullptr;
  QTreeView* StructureTree_ = nullptr;
  class THexStructureModel* structureModel_ = nullptr;
  QSplitter* Splitter1_ = nullptr;
  QAction* Open1_ = nullptr;
  QAction* Close1_ = nullptr;
  QAction* Exit1_ = nullptr;
  std::string fileName_;
  TBytes data_;
  TFileStructure structure_;
  std::function<std::string()> openHook_;
};

}  // namespace lumeno
