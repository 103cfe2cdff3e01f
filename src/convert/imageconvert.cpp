#include "convert/imageconvert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "controls/fileclass.h"
#include "controls/settings.h"
#include "controls/settingsoptions.h"
#include "formats/gif/gifimage.h"
#include "formats/pcx/pcx.h"
#include "formats/libtiff/tiffpicture.h"
#include "formats/tiff/tiff.h"
#include "platform/fileio.h"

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

}  // namespace

TDrawnPictures& DrawnPictures() {
  static TDrawnPictures pictures;
  return pictures;
}

const char* ConvertExtension(TConvertFormat format) {
  switch (format) {
    case TConvertFormat::Bitmap: return ".bmp";
    case TConvertFormat::JPEG: return ".jpg";
    case TConvertFormat::GIF: return ".gif";
    case TConvertFormat::TIFF: return ".tif";
  }
  return ".bmp";
}

bool ParseConvertFormat(const std::string& text, TConvertFormat& format) {
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (t == "bmp") format = TConvertFormat::Bitmap;
  else if (t == "jpg" || t == "jpeg") format = TConvertFormat::JPEG;
  else if (t == "gif") format = TConvertFormat::GIF;
  else if (t == "tif" || t == "tiff") format = TConvertFormat::TIFF;
  else return false;
  return true;
}

std::string ReplaceExtension(const std::string& fileName, const std::string& extension) {
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return fileName + extension;
  return fileName.substr(0, dot) + extension;
}

TBitmap DecodeImageFile(const std::string& fileName, const TDecodeOptions& options) {
  const TImageFormat format = ImageFormatOfFile(QString::fromStdString(fileName));
  switch (format) {
    case TImageFormat::JPEG:
      return decodeJPEG(fileName, options);
    case TImageFormat::BMP: {
      TBitmap bitmap;
      bitmap.LoadFromFile(fileName, options.limits);
      return bitmap;
    }
    case TImageFormat::PCX: {
      TPCXBitmap bitmap;
      bitmap.LoadFromFile(fileName, options.limits);
      return TBitmap(static_cast<const TBitmap&>(bitmap));
    }
    case TImageFormat::GIF: {
      TGIFImage gif;
      gif.LoadFromFile(fileName, options.limits);
      if (gif.ImageCount() == 0) throw EConvertError("No image in " + fileName);
      return gif.Bitmap();
    }
    case TImageFormat::TIFF: {
      TBitmap bitmap;
      TTiffMessageCollector messages;
      if (!ReadTiffPicture(fileName, bitmap, messages, options.limits) || bitmap.Empty())
        throw EConvertError(messages.Messages.empty() ? "No image in " + fileName
                                                      : joinMessages(messages.Messages));
      return bitmap;
    }
    case TImageFormat::Icons:
    case TImageFormat::Metafile: {
      const auto decode = DrawnPictures().decode;
      if (!decode) throw EConvertError("Reading " + fileName + " needs the window libraries, which are not loaded");
      return decode(fileName, format, options.limits);
    }
    case TImageFormat::None:
      break;
  }
  throw EConvertError("Not a supported image file: " + fileName);
}

TDecodeOptions DecodeOptionsFor(const TSettings& settings) {
  TDecodeOptions options;
  options.jpegColors = JPEGColoursSetting(settings.jpegcolours).value_or(options.jpegColors);
  options.jpegGray = settings.jpeggrey;
  options.jpegDither = JPEGDitherSetting(settings.jpegdither).value_or(options.jpegDither);
  options.limits = DecodeLimitsOf(settings);
  return options;
}

namespace {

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

}  // namespace

void EncodeImageFile(TBitmap&& bitmap, TConvertFormat format, const std::string& target,
                     const TEncodeOptions& options) {
  if (format != TConvertFormat::JPEG || bitmap.Empty()) {
    EncodeImageFile(static_cast<const TBitmap&>(bitmap), format, target, options);
    return;
  }
  TJPEGImage jpeg;
  configureJPEG(jpeg, options);
  jpeg.Picture().Bitmap() = std::move(bitmap);
  saveJPEG(jpeg, target);
}

void EncodeImageFile(const TBitmap& bitmap, TConvertFormat format, const std::string& target,
                     const TEncodeOptions& options) {
  if (bitmap.Empty()) throw EConvertError("Nothing to convert");
  switch (format) {
    case TConvertFormat::Bitmap: {
      // Each worker keeps its file image between pictures: a fresh one of
      // tens of megabytes costs more in page faults than writing it.
      thread_local TBytes file;
      file.clear();
      bitmap.SaveToStream(file);
      WriteFileAtomically(target, file);
      return;
    }
    case TConvertFormat::JPEG: {
      TJPEGImage jpeg;
      configureJPEG(jpeg, options);
      jpeg.Picture().Bitmap() = bitmap;
      saveJPEG(jpeg, target);
      return;
    }
    case TConvertFormat::GIF: {
      // The image's own values, not the writer's shared defaults: conversions
      // run on several threads at once.
      TGIFImage gif;
      gif.ColorReduction = options.gifReduction;
      gif.DitherMode = options.gifDither;
      gif.Assign(bitmap);
      gif.SaveToFile(target);
      return;
    }
    case TConvertFormat::TIFF: {
      // The TIFF writer leaves an empty file for a 1-bit bitmap and cuts a
      // 4-bit one to a multiple of 4 pixels wide: write both as 8-bit palette
      // images, which keep every pixel and colour.
      const bool widen = bitmap.PixelFormat() == TPixelFormat::pf1bit || bitmap.PixelFormat() == TPixelFormat::pf4bit;
      TBitmap widened;
      if (widen) {
        widened = bitmap;
        widened.SetPixelFormat(TPixelFormat::pf8bit);
      }
      TTiffMessageCollector messages;
      if (!WriteBitmapAsTiff(widen ? widened : bitmap, target, messages))
        throw EConvertError(messages.Messages.empty() ? "Cannot write " + target
                                                      : joinMessages(messages.Messages));
      return;
    }
  }
}

}  // namespace lumeno
