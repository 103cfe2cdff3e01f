#include "viewers/ssf.h"

#include "controls/textlines.h"
#include "platform/fileio.h"

namespace lumeno {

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
