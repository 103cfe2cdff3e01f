#include "core/fileclass.h"

#include <cctype>

#include "core/formattable.h"

namespace lumeno {

TImageFormat ImageFormatOf(std::string_view extension) {
  const TFormatRow* row = FormatRowOfExtension(extension);
  return row ? row->format : TImageFormat::None;
}

TFileClass FileClassOf(std::string_view extension) {
  const TFormatRow* row = FormatRowOfExtension(extension);
  return row ? row->fileClass : fcUnrecognised;
}

TImageFormat ImageFormatOfFile(std::string_view fileName) { return ImageFormatOf(ExtensionOf(fileName)); }

std::string ExtensionOf(std::string_view fileName) {
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(fileName.substr(dot));
}

std::string LowerExtensionOf(std::string_view fileName) {
  std::string extension = ExtensionOf(fileName);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace lumeno
