#include "controls/fileclass.h"

#include <QRegularExpression>

namespace lumeno {

TFileClass fileClassOf(const QString& extension) {
  const QString ext = extension.toLower();
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".jfif") return fcJPEG;
  if (ext == ".bmp" || ext == ".pcx") return fcRaster;
  if (ext == ".gif") return fcGIF;
  if (ext == ".tif" || ext == ".tiff") return fcTIFF;
  if (ext == ".ico" || ext == ".icl" || ext == ".dll" || ext == ".exe" || ext == ".ocx") return fcIcons;
  if (ext == ".wmf" || ext == ".emf") return fcMetafile;
  return fcUnrecognised;
}

QString extensionOf(const QString& fileName) {
  const int slash = fileName.lastIndexOf(QLatin1Char('/'));
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < slash) return {};
  return fileName.mid(dot);
}

QStringList maskPatterns(const QString& mask) {
  QStringList parts = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& p : parts) p = p.trimmed();
  parts.removeAll(QString());
  return parts;
}

FileMaskMatcher::FileMaskMatcher(const QString& mask) : patterns_(maskPatterns(mask)) {
  QStringList alternatives;
  for (const QString& pattern : patterns_)
    alternatives << QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::DefaultWildcardConversion);
  // An empty mask matches nothing.
  expression_ = QRegularExpression(alternatives.isEmpty() ? QStringLiteral("(?!)") : alternatives.join('|'),
                                   QRegularExpression::CaseInsensitiveOption);
}

bool FileMaskMatcher::matches(const QString& fileName) const {
  return expression_.match(fileName).hasMatch();
}

}  // namespace lumeno
