#include "controls/fileclass.h"

#include <QRegularExpression>

namespace lumeno {

namespace {

struct TExtensionEntry {
  const char* extension;
  TImageFormat format;
};

// Every extension the program reads.
constexpr TExtensionEntry kExtensions[] = {
    {".jpg", TImageFormat::JPEG},    {".jpeg", TImageFormat::JPEG},  {".jfif", TImageFormat::JPEG},
    {".bmp", TImageFormat::BMP},     {".pcx", TImageFormat::PCX},    {".gif", TImageFormat::GIF},
    {".tif", TImageFormat::TIFF},    {".tiff", TImageFormat::TIFF},  {".ico", TImageFormat::Icons},
    {".icl", TImageFormat::Icons},   {".dll", TImageFormat::Icons},  {".exe", TImageFormat::Icons},
    {".ocx", TImageFormat::Icons},   {".wmf", TImageFormat::Metafile}, {".emf", TImageFormat::Metafile},
};

}  // namespace

TImageFormat ImageFormatOf(const QString& extension) {
  for (const TExtensionEntry& entry : kExtensions)
    if (extension.compare(QLatin1String(entry.extension), Qt::CaseInsensitive) == 0) return entry.format;
  return TImageFormat::None;
}

TFileClass FileClassOf(const QString& extension) {
  switch (ImageFormatOf(extension)) {
    case TImageFormat::JPEG: return fcJPEG;
    case TImageFormat::BMP:
    case TImageFormat::PCX: return fcRaster;
    case TImageFormat::GIF: return fcGIF;
    case TImageFormat::TIFF: return fcTIFF;
    case TImageFormat::Icons: return fcIcons;
    case TImageFormat::Metafile: return fcMetafile;
    case TImageFormat::None: break;
  }
  return fcUnrecognised;
}

TImageFormat ImageFormatOfFile(const QString& fileName) { return ImageFormatOf(ExtensionOf(fileName)); }

QString ExtensionOf(const QString& fileName) {
  const int slash = fileName.lastIndexOf(QLatin1Char('/'));
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < slash) return {};
  return fileName.mid(dot);
}

QStringList MaskPatterns(const QString& mask) {
  QStringList parts = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& p : parts) p = p.trimmed();
  parts.removeAll(QString());
  return parts;
}

TFileMaskMatcher::TFileMaskMatcher(const QString& mask) : patterns_(MaskPatterns(mask)) {
  QStringList alternatives;
  for (const QString& pattern : patterns_)
    alternatives << QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::DefaultWildcardConversion);
  // An empty mask matches nothing.
  expression_ = QRegularExpression(alternatives.isEmpty() ? QStringLiteral("(?!)") : alternatives.join('|'),
                                   QRegularExpression::CaseInsensitiveOption);
}

bool TFileMaskMatcher::Matches(const QString& fileName) const {
  return expression_.match(fileName).hasMatch();
}

}  // namespace lumeno
