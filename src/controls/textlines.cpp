#include "controls/textlines.h"

#include <QByteArray>

namespace lumeno {

QStringList SplitTextLines(ByteSpan data) {
  QStringList lines;
  QByteArray line;
  bool open = false;  // a line has begun that no line end has closed yet
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = char(data[i]);
    if (c == '\r' || c == '\n') {
      lines << QString::fromUtf8(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines << QString::fromUtf8(line);
  return lines;
}

}  // namespace lumeno
