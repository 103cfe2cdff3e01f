#include "controls/folderbrowse.h"

#include <QFileDialog>

namespace lumeno {

bool TFolderBrowse::Execute(QWidget* owner) {
  const QString chosen = QFileDialog::getExistingDirectory(owner, QString::fromStdString(Title),
                                                           QString::fromStdString(Folder), QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return false;
  Folder = chosen.toStdString();
  return true;
}

}  // namespace lumeno
