#include "app/attributepanel.h"

#include "platform/fileattr.h"

namespace lumeno {

std::optional<QString> attributeText(int attr) {
  const std::string text = AttributeWordText(attr);
  if (text.empty()) return std::nullopt;
  return QString::fromStdString(text);
}

}  // namespace lumeno
