#pragma once
// The functions of the table of formats, keyed by its rows (the facts are in
// core/formattable.h): reading a file into a bitmap, the picture class a view
// holds the format in, writing a bitmap in it, and walking a file's
// structure. Every mode reads a file through DecodePicture with its row; no
// format has to be registered first.
//
// Icons and metafiles are drawn to be read, which needs the window
// libraries: their drawing functions are filled in by the code that links
// those (drawndecoders.cpp, part of every program and test with windows) when
// it loads, so that a conversion of photos links no Qt at all.
#include <memory>
#include <string>
#include <string_view>

#include "convert/imageconvert.h"
#include "core/formattable.h"
#include "platform/graphic.h"
#include "platform/structure.h"

namespace lumeno {

struct TFormatFunctions {
  TImageFormat format = TImageFormat::None;
  // The file as the browser would show it, as one bitmap.
  TBitmap (*decode)(const std::string& fileName, const TDecodeOptions& options) = nullptr;
  // The picture class a view's picture holds a file of the format in; null
  // where the browser holds it otherwise (the JPEG adaptor, the TIFF reader).
  std::unique_ptr<TGraphic> (*makeGraphic)() = nullptr;
  // Writing a bitmap, for the formats any picture is written in; the second
  // form may take the bitmap over (a copy of a large photo costs as much as
  // writing it).
  void (*encode)(const TBitmap& bitmap, const std::string& target, const TEncodeOptions& options) = nullptr;
  void (*encodeTaking)(TBitmap&& bitmap, const std::string& target, const TEncodeOptions& options) = nullptr;
  // The file's structure for the hex viewer's panel and --structure, and the
  // names of the kinds of file it reads ("ICO, PE/NE").
  TFileStructure (*readStructure)(ByteSpan data) = nullptr;
  std::string_view structureNames;
};

const TFormatFunctions& FunctionsOf(const TFormatRow& row);

// The one hook: the functions of a drawn format (icons, metafiles), for the
// window library to fill in when it loads.
TFormatFunctions& DrawnFormatFunctions(TImageFormat format);

// Reads the file in the row's format (see DecodeImageFile). A drawn format
// without the window libraries fails with a message that says so.
TBitmap DecodePicture(const TFormatRow& row, const std::string& fileName, const TDecodeOptions& options);

// Loads the file into `picture` through the row's picture class, with the
// decoded-size limit; the picture is left as it was when loading fails.
void LoadPicture(TPicture& picture, const TFormatRow& row, const std::string& fileName,
                 const TDecodeLimits& limits);

// The structure of a file by its first bytes (not its name). For content of
// no format the result has no format and its Error says why.
TFileStructure ReadFileStructure(ByteSpan data);
// "not a file of a format the program reads (BMP, GIF, ...)".
std::string NoStructureFormatText();

}  // namespace lumeno
