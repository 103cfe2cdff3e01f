#include "controls/textlines.h"

namespace lumeno {

QStringList SplitTextLines(ByteSpan data, std::size_t maxLineBytes) {
  QStringList lines;
  const auto* text = reinterpret_cast<const char*>(data.data());
  const std::size_t size = data.size();
  std::size_t start = 0;
  while (start < size) {
    std::size_t end = start;
    while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
    std::size_t length = end - start;
    if (length > maxLineBytes) {
      // Cut before a continuation byte, so the kept part is whole characters.
      length = maxLineBytes;
      while (length > 0 && (std::uint8_t(text[start + length]) & 0xC0) == 0x80) --length;
      lines << QString::fromUtf8(text + start, qsizetype(length)) + QChar(0x2026);
    } else {
      lines << QString::fromUtf8(text + start, qsizetype(length));
    }
    if (end == size) break;
    start = end + (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace lumeno
