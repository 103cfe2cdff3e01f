#pragma once
// Our own small properties window, for when no file manager shows one:
// name, folder, type, size, modified time and permissions; caption "Properties".
#include <string>

class QWidget;
class QDialog;

namespace lumeno {

// Builds the dialog (not shown); the caller owns it.
QDialog* CreatePropertiesDialog(const std::string& path, QWidget* parent = nullptr);

// Asks the file manager first; otherwise shows our window modelessly
// (deleted on close). Never reports failure, like the old shell call.
void ShowPropertiesFor(const std::string& path, QWidget* parent = nullptr);

}  // namespace lumeno
