#include "viewers/ssf.h"

#include "platform/fileio.h"

namespace lumeno {

QStringList SplitTextLines(ByteSpan data) {
  QStringList lines;
  const auto* bytes = reinterpret_cast<const char*>(data.data());
  const std::size_t size = data.size();
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines << QString::fromUtf8(bytes + start, qsizetype(i - start));
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < size) lines << QString::fromUtf8(bytes + start, qsizetype(size - start));
  return lines;
}

TBytes FormatSlideShowFile(const QStringList& paths, const QStringList& descriptions) {
  QByteArray text;
  for (qsizetype k = 0; k < paths.size(); ++k) {
    text += paths[k].toUtf8();
    text += "\r\n";
    text += k < descriptions.size() ? descriptions[k].toUtf8() : QByteArray(" ");
    text += "\r\n";
  }
  return TBytes(reinterpret_cast<const std::uint8_t*>(text.constData()),
                reinterpret_cast<const std::uint8_t*>(text.constData()) + text.size());
}

QStringList ReadSlideShowFile(const std::string& fileName) {
  const TBytes data = ReadWholeFile(fileName);
  return SplitTextLines(data);
}

void WriteSlideShowFile(const std::string& fileName, const QStringList& paths,
                        const QStringList& descriptions) {
  WriteFileAtomically(fileName, FormatSlideShowFile(paths, descriptions));
}

}  // namespace lumeno
