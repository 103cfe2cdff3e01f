#pragma once
// TFolderBrowse: the folder chooser (file-system folders only), pre-selecting
// the stored folder; screen capture and batch conversion choose their output
// folders with it.
#include <string>

class QWidget;

namespace lumeno {

class TFolderBrowse {
 public:
  std::string Title;
  // At most 260 characters, as the folder field always held.
  std::string Folder;

  // Shows the chooser; on OK the stored folder becomes the chosen path and the
  // result is true, otherwise false.
  bool Execute(QWidget* owner);
};

}  // namespace lumeno
