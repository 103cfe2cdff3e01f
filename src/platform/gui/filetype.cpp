#include "platform/gui/filetype.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include "platform/registry.h"

namespace lumeno {

namespace {

// The default value of a classes key, "" when the key or the value is
// missing or the value is not a string.
std::string classesDefault(const std::string& key) {
  if (key.empty()) return "";
  try {
    TRegistry reg(TRootKey::ClassesRoot);
    if (!reg.OpenKey("\\" + key, false)) return "";
    if (reg.GetDataType("") != TRegDataType::rdString) return "";
    return reg.ReadString("");
  } catch (const Exception&) {
    return "";
  }
}

}  // namespace

std::string ClassesStoreTypeDescription(const std::string& extensionAsWritten) {
  const std::string className = classesDefault(extensionAsWritten);
  if (className.empty()) return "";
  return classesDefault(className);
}

std::string FileTypeDescription(const std::string& path, const std::string& extensionAsWritten) {
  std::string text = ClassesStoreTypeDescription(extensionAsWritten);
  if (!text.empty()) return text;
  if (!path.empty()) {
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QString::fromStdString(path));
    // The catch-all type's comment ("unknown") says less than "XYZ File".
    if (type.isValid() && !type.isDefault() && !type.comment().isEmpty()) {
      return type.comment().toStdString();
    }
  }
  return extensionAsWritten + " File";
}

}  // namespace lumeno
