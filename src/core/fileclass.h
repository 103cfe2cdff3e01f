#pragma once
// How the browser sorts files: the file class and the reader an extension
// selects. Both are columns of the table of formats (core/formattable.h).
#include <string>
#include <string_view>

namespace lumeno {

enum TFileClass {
  fcUnrecognised = -1,
  fcJPEG = 0,
  fcRaster = 1,   // .bmp, .pcx, .png, ...: read through the picture's own loader
  fcGIF = 2,
  fcTIFF = 3,
  fcIcons = 4,    // .ico, .icl, .dll, .exe, .ocx
  fcMetafile = 5  // .wmf, .emf
};

// The reader an extension selects: the file class, with BMP and PCX apart.
enum class TImageFormat { None, JPEG, BMP, PCX, GIF, TIFF, Icons, Metafile, PNG, WebP, HEIF, JXL };

// `extension` with its dot, in any case (".JPG" is a JPEG).
TImageFormat ImageFormatOf(std::string_view extension);
TFileClass FileClassOf(std::string_view extension);
// The format of a file by its name's extension.
TImageFormat ImageFormatOfFile(std::string_view fileName);
// The extension of a file name as written, with the dot; "" when none.
std::string ExtensionOf(std::string_view fileName);
// The same in lower case (ASCII letters only, as every listed extension is).
std::string LowerExtensionOf(std::string_view fileName);

}  // namespace lumeno
