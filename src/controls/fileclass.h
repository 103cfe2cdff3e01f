#pragma once
// How the browser sorts files: the file class of an extension and the file
// list's mask.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace lumeno {

enum TFileClass {
  fcUnrecognised = -1,
  fcJPEG = 0,
  fcRaster = 1,   // .bmp, .pcx: read through the picture's own loader
  fcGIF = 2,
  fcTIFF = 3,
  fcIcons = 4,    // .ico, .icl, .dll, .exe, .ocx
  fcMetafile = 5  // .wmf, .emf
};

// `extension` with its dot, in any case (".JPG" is a JPEG).
TFileClass fileClassOf(const QString& extension);
// The extension of a file name as written, with the dot; "" when none.
QString extensionOf(const QString& fileName);

// The file list's mask.
inline const char* const kFileMask = "*.pcx;*.jpg;*.jpeg;*.jfif;*.bmp;*.gif;*.tif*;*.tiff;*.wmf;*.ico;*.emf;*.icl;";
// The mask split at ";" (empty parts dropped).
QStringList maskPatterns(const QString& mask);
// Matches bare file names against a mask's patterns ("*" and "?"), without
// regard to case. The patterns are compiled once, so a folder of many
// thousand names costs one pass.
class FileMaskMatcher {
 public:
  explicit FileMaskMatcher(const QString& mask);
  bool matches(const QString& fileName) const;
  const QStringList& patterns() const { return patterns_; }

 private:
  QStringList patterns_;
  QRegularExpression expression_;
};

}  // namespace lumeno
