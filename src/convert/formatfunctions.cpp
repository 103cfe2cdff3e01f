#include "convert/formatfunctions.h"

#include <algorithm>
#include <vector>

#include "formats/gif/gifimage.h"
#include "formats/gif/gifstructure.h"
#include "formats/heif/heifimage.h"
#include "formats/heif/heifstructure.h"
#include "formats/jpeg/jpegimage.h"
#include "formats/jpeg/jpegstructure.h"
#include "formats/jxl/jxlimage.h"
#include "formats/jxl/jxlstructure.h"
#include "formats/pcx/pcx.h"
#include "formats/libtiff/tiffpicture.h"
#include "formats/pcx/pcxstructure.h"
#include "formats/png/pngimage.h"
#include "formats/png/pngstructure.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiffstructure.h"
#include "formats/webp/webpimage.h"
#include "formats/webp/webpstructure.h"
#include "platform/bitmap.h"
#include "platform/bmpstructure.h"
#include "platform/fileio.h"
#include "platform/iconstructure.h"

namespace lumeno {

namespace {

std::string joinMessages(const std::vector<std::string>& messages) {
  std::string text;
  for (const auto& m : messages) {
    if (!text.empty()) text += "; ";
    text += m;
  }
  return text;
}

// ---- Reading

TBitmap decodeJPEG(const std::string& fileName, const TDecodeOptions& options) {
  TJPEGImage jpeg;
  jpeg.SetLoading(true);  // set every option first, decode once
  jpeg.SetNumOfColors(options.jpegColors);
  jpeg.SetGrayScale(options.jpegGray);
  jpeg.SetDither(options.jpegDither);
  jpeg.SetDecodeLimits(options.limits);
  jpeg.SetLoading(false);
  jpeg.SetFileName(fileName);
  const TBitmap* bitmap = jpeg.Picture().BitmapIfAny();
  if (!bitmap || bitmap->Empty()) throw EConvertError("No image in " + fileName);
  return *bitmap;
}

TBitmap decodeBMP(const std::string& fileName, const TDecodeOptions& options) {
  TBitmap bitmap;
  bitmap.LoadFromFile(fileName, options.limits);
  return bitmap;
}

TBitmap decodePCX(const std::string& fileName, const TDecodeOptions& options) {
  TPCXBitmap bitmap;
  bitmap.LoadFromFile(fileName, options.limits);
  return TBitmap(static_cast<const TBitmap&>(bitmap));
}

TBitmap decodeGIF(const std::string& fileName, const TDecodeOptions& options) {
  TGIFImage gif;
  gif.LoadFromFile(fileName, options.limits);
  if (gif.ImageCount() == 0) throw EConvertError("No image in " + fileName);
  return gif.Bitmap();
}

// The formats whose picture class is a bitmap that loads itself.
template <class T>
TBitmap decodeThrough(const std::string& fileName, const TDecodeOptions& options) {
  T picture;
  picture.LoadFromFile(fileName, options.limits);
  if (picture.Empty()) throw EConvertError("No image in " + fileName);
  return TBitmap(std::move(static_cast<TBitmap&>(picture)));
}

TBitmap decodeTIFF(const std::string& fileName, const TDecodeOptions& options) {
  TBitmap bitmap;
  TTiffMessageCollector messages;
  if (!ReadTiffPicture(fileName, bitmap, messages, options.limits) || bitmap.Empty())
    throw EConvertError(messages.Messages.empty() ? "No image in " + fileName : joinMessages(messages.Messages));
  return bitmap;
}

template <class T>
std::unique_ptr<TGraphic> make() {
  return std::make_unique<T>();
}

// ---- Writing (each through a temporary file renamed into place)

void encodeBMP(const TBitmap& bitmap, const std::string& target, const TEncodeOptions&) {
  // Each worker keeps its file image between pictures: a fresh one of tens of
  // megabytes costs more in page faults than writing it.
  thread_local TBytes file;
  file.clear();
  bitmap.SaveToStream(file);
  WriteFileAtomically(target, file);
}

void configureJPEG(TJPEGImage& jpeg, const TEncodeOptions& options) {
  jpeg.SetLoading(true);  // nothing to decode: options only
  jpeg.SetQuality(std::clamp(options.jpegQuality, 0, 100));
  jpeg.SetGrayScale(options.jpegGray);
  jpeg.SetLoading(false);
}

// The encoder takes 8- and 24-bit bitmaps only; icons (32 bits) and 1-, 4- or
// 16-bit pictures are converted as they are shown.
void saveJPEG(TJPEGImage& jpeg, const std::string& target) {
  TBitmap& source = jpeg.Picture().Bitmap();
  if (source.PixelFormat() != TPixelFormat::pf8bit && source.PixelFormat() != TPixelFormat::pf24bit)
    source.SetPixelFormat(TPixelFormat::pf24bit);
  jpeg.SaveToFile(target);
}

void encodeJPEGTaking(TBitmap&& bitmap, const std::string& target, const TEncodeOptions& options) {
  TJPEGImage jpeg;
  configureJPEG(jpeg, options);
  TBitmap flattened;
  if (&FlattenedOntoWhite(bitmap, flattened) == &flattened) bitmap = std::move(flattened);
  jpeg.Picture().Bitmap() = std::move(bitmap);
  saveJPEG(jpeg, target);
}

void encodeJPEG(const TBitmap& bitmap, const std::string& target, const TEncodeOptions& options) {
  encodeJPEGTaking(TBitmap(bitmap), target, options);
}

void encodeGIF(const TBitmap& bitmap, const std::string& target, const TEncodeOptions& options) {
  // The image's own values, not the writer's shared defaults: conversions
  // run on several threads at once.
  TGIFImage gif;
  gif.ColorReduction = options.gifReduction;
  gif.DitherMode = options.gifDither;
  TBitmap flattened;
  gif.Assign(FlattenedOntoWhite(bitmap, flattened));
  gif.SaveToFile(target);
}

void encodeTIFF(const TBitmap& picture, const std::string& target, const TEncodeOptions&) {
  TBitmap flattened;
  const TBitmap& bitmap = FlattenedOntoWhite(picture, flattened);
  // The TIFF writer leaves an empty file for a 1-bit bitmap and cuts a 4-bit
  // one to a multiple of 4 pixels wide: write both as 8-bit palette images,
  // which keep every pixel and colour.
  const bool widen = bitmap.PixelFormat() == TPixelFormat::pf1bit || bitmap.PixelFormat() == TPixelFormat::pf4bit;
  TBitmap widened;
  if (widen) {
    widened = bitmap;
    widened.SetPixelFormat(TPixelFormat::pf8bit);
  }
  TTiffMessageCollector messages;
  if (!WriteBitmapAsTiff(widen ? widened : bitmap, target, messages))
    throw EConvertError(messages.Messages.empty() ? "Cannot write " + target : joinMessages(messages.Messages));
}

void encodePNG(const TBitmap& bitmap, const std::string& target, const TEncodeOptions&) {
  thread_local TBytes file;
  file.clear();
  EncodePNG(bitmap, TPNGEncodeOptions{}, file);
  WriteFileAtomically(target, file);
}

void encodeWebP(const TBitmap& bitmap, const std::string& target, const TEncodeOptions& options) {
  thread_local TBytes file;
  file.clear();
  EncodeWebP(bitmap, {.Quality = std::clamp(options.webpQuality, 0, 100), .Lossless = options.webpLossless}, file);
  WriteFileAtomically(target, file);
}

// ---- Structure

TFileStructure readIconStructure(ByteSpan data) {
  return LooksLikeExecutable(data) ? ReadExecutableStructure(data) : ReadIcoStructure(data);
}

// One row for each row of the table of formats.
std::vector<TFormatFunctions>& functionRows() {
  static std::vector<TFormatFunctions> rows = {
        {.format = TImageFormat::BMP,
         .decode = decodeBMP,
         .makeGraphic = make<TBitmap>,
         .encode = encodeBMP,
         .readStructure = ReadBmpStructure,
         .structureNames = "BMP"},
        {.format = TImageFormat::GIF,
         .decode = decodeGIF,
         .makeGraphic = make<TGIFImage>,
         .encode = encodeGIF,
         .readStructure = ReadGifStructure,
         .structureNames = "GIF"},
        {.format = TImageFormat::JPEG,
         .decode = decodeJPEG,
         .encode = encodeJPEG,
         .encodeTaking = encodeJPEGTaking,
         .readStructure = ReadJpegStructure,
         .structureNames = "JPEG"},
        {.format = TImageFormat::PNG,
         .decode = decodeThrough<TPNGImage>,
         .makeGraphic = make<TPNGImage>,
         .encode = encodePNG,
         .readStructure = ReadPngStructure,
         .structureNames = "PNG"},
        {.format = TImageFormat::WebP,
         .decode = decodeThrough<TWebPImage>,
         .makeGraphic = make<TWebPImage>,
         .encode = encodeWebP,
         .readStructure = ReadWebPStructure,
         .structureNames = "WebP"},
        {.format = TImageFormat::HEIF,
         .decode = decodeThrough<THEIFBitmap>,
         .makeGraphic = make<THEIFBitmap>,
         .readStructure = ReadHeifStructure,
         .structureNames = "HEIF, AVIF"},
        {.format = TImageFormat::JXL,
         .decode = decodeThrough<TJXLBitmap>,
         .makeGraphic = make<TJXLBitmap>,
         .readStructure = ReadJxlStructure,
         .structureNames = "JPEG XL"},
        {.format = TImageFormat::TIFF,
         .decode = decodeTIFF,
         .encode = encodeTIFF,
         .readStructure = ReadTiffStructure,
         .structureNames = "TIFF"},
        {.format = TImageFormat::PCX,
         .decode = decodePCX,
         .makeGraphic = make<TPCXBitmap>,
         .readStructure = ReadPcxStructure,
         .structureNames = "PCX"},
        // Drawn: decode and picture class come from the window library.
        {.format = TImageFormat::Icons, .readStructure = readIconStructure, .structureNames = "ICO, PE/NE"},
        {.format = TImageFormat::Metafile, .structureNames = "WMF, EMF"},
  };
  return rows;
}

TFormatFunctions& functionsOf(TImageFormat format) {
  for (TFormatFunctions& row : functionRows())
    if (row.format == format) return row;
  throw Exception("No functions for a format outside the table");
}

std::string needsWindows(const std::string& fileName) {
  return "Reading " + fileName + " needs the window libraries, which are not loaded";
}

}  // namespace

const TFormatFunctions& FunctionsOf(const TFormatRow& row) { return functionsOf(row.format); }

TFormatFunctions& DrawnFormatFunctions(TImageFormat format) { return functionsOf(format); }

TBitmap DecodePicture(const TFormatRow& row, const std::string& fileName, const TDecodeOptions& options) {
  const TFormatFunctions& functions = FunctionsOf(row);
  if (!functions.decode) {
    if (row.drawn) throw EConvertError(needsWindows(fileName));
    throw EConvertError("Not a supported image file: " + fileName);
  }
  return functions.decode(fileName, options);
}

void LoadPicture(TPicture& picture, const TFormatRow& row, const std::string& fileName,
                 const TDecodeLimits& limits) {
  const TFormatFunctions& functions = FunctionsOf(row);
  if (!functions.makeGraphic) {
    if (row.drawn) throw EConvertError(needsWindows(fileName));
    throw EConvertError("No picture class holds " + std::string(row.name) + " files: " + fileName);
  }
  std::unique_ptr<TGraphic> graphic = functions.makeGraphic();
  graphic->LoadFromFile(fileName, limits);
  picture.SetGraphic(std::move(graphic));
}

TFileStructure ReadFileStructure(ByteSpan data) {
  TFileStructure none;
  if (const TFormatRow* row = FormatRowOfContents(data)) {
    if (const auto read = FunctionsOf(*row).readStructure) return read(data);
    none.Error = "Reading the structure of this " + std::string(row->name) +
                 " file needs the window libraries, which are not loaded";
    return none;
  }
  none.Error = NoStructureFormatText();
  return none;
}

std::string NoStructureFormatText() {
  std::string names;
  for (const TFormatRow& row : FormatTable()) {
    if (!names.empty()) names += ", ";
    names += FunctionsOf(row).structureNames;
  }
  return "not a file of a format the program reads (" + names + ")";
}

}  // namespace lumeno
