#include "convert/imageconvert.h"

#include <string>

#include "convert/formatfunctions.h"
#include "core/settings.h"
#include "core/settingsoptions.h"

namespace lumeno {

TBitmap DecodeImageFile(const std::string& fileName, const TDecodeOptions& options) {
  const TFormatRow* row = FormatRowOfFile(fileName);
  if (!row) throw EConvertError("Not a supported image file: " + fileName);
  return DecodePicture(*row, fileName, options);
}

std::string ReplaceExtension(const std::string& fileName, const std::string& extension) {
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return fileName + extension;
  return fileName.substr(0, dot) + extension;
}

TDecodeOptions DecodeOptionsFor(const TSettings& settings) {
  TDecodeOptions options;
  options.jpegColors = JPEGColoursSetting(settings.jpegcolours).value_or(options.jpegColors);
  options.jpegGray = settings.jpeggrey;
  options.jpegDither = JPEGDitherSetting(settings.jpegdither).value_or(options.jpegDither);
  options.limits = DecodeLimitsOf(settings);
  return options;
}

const TBitmap& FlattenedOntoWhite(const TBitmap& bitmap, TBitmap& flattened) {
  if (!CarriesAlpha(bitmap)) return bitmap;
  flattened.Reset(bitmap.Width(), bitmap.Height(), TPixelFormat::pf24bit);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* from = bitmap.ScanLine(y);
    std::uint8_t* to = flattened.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const unsigned alpha = from[4 * x + 3];
      for (int c = 0; c < 3; ++c)
        to[3 * x + c] = std::uint8_t((from[4 * x + c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
    }
  }
  return flattened;
}

void ApplyWebPSettings(TEncodeOptions& options, const TSettings& settings) {
  options.webpQuality = settings.webpquality;
  options.webpLossless = settings.webplossless;
}

void EncodeImageFile(TBitmap&& bitmap, TConvertFormat format, const std::string& target,
                     const TEncodeOptions& options) {
  const TFormatFunctions& functions = FunctionsOf(ConvertTargetRow(format));
  if (!functions.encodeTaking || bitmap.Empty()) {
    EncodeImageFile(static_cast<const TBitmap&>(bitmap), format, target, options);
    return;
  }
  functions.encodeTaking(std::move(bitmap), target, options);
}

void EncodeImageFile(const TBitmap& bitmap, TConvertFormat format, const std::string& target,
                     const TEncodeOptions& options) {
  if (bitmap.Empty()) throw EConvertError("Nothing to convert");
  FunctionsOf(ConvertTargetRow(format)).encode(bitmap, target, options);
}

}  // namespace lumeno
