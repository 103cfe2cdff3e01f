#include "shell/shellpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumeno {

QString ProgramPath() { return QCoreApplication::applicationFilePath(); }

QString ShippedFile(const QString& relative) {
  const QDir bin(QCoreApplication::applicationDirPath());
  const QString beside = bin.absoluteFilePath(relative);
  const QString installed = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/lumeno/") + relative));
  if (QFileInfo::exists(beside)) return beside;
  if (QFileInfo::exists(installed)) return installed;
  return beside;
}

}  // namespace lumeno
