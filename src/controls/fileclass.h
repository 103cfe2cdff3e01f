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

// The reader an extension selects: the file class, with BMP and PCX apart.
enum class TImageFormat { None, JPEG, BMP, PCX, GIF, TIFF, Icons, Metafile };

// `extension` with its dot, in any case (".JPG" is a JPEG). Both come from
// one table of extensions.
TImageFormat ImageFormatOf(const QString& extension);
TFileClass FileClassOf(const QString& extension);
// The format of a file by its name's extension.
TImageFormat ImageFormatOfFile(const QString& fileName);
// The extension of a file name as written, with the dot; "" when none.
QString ExtensionOf(const QString& fileName);

// The names these had before the project settled on one naming style; windows
// written against the first interface still call them.
inline TFileClass fileClassOf(const QString& extension) { return FileClassOf(extension); }
inline QString extensionOf(const QString& fileName) { return ExtensionOf(fileName); }

// The file list's mask.
inline const char* const kFileMask = "*.pcx;*.jpg;*.jpeg;*.jfif;*.bmp;*.gif;*.tif*;*.tiff;*.wmf;*.ico;*.emf;*.icl;";
// The mask split at ";" (empty parts dropped).
QStringList MaskPatterns(const QString& mask);
// Matches bare file names against a mask's patterns ("*" and "?"), without
// regard to case. The patterns are compiled once, so a folder of many
// thousand names costs one pass.
class TFileMaskMatcher {
 public:
  explicit TFileMaskMatcher(const QString& mask);
  bool Matches(const QString& fileName) const;
  const QStringList& Patterns() const { return patterns_; }

 private:
  QStringList patterns_;
  QRegularExpression expression_;
};

}  // namespace lumeno
