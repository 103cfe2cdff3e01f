#pragma once
// Reading any image the program shows into a bitmap, and writing a bitmap as
// BMP, JPEG, GIF, TIFF, PNG or WebP: the work shared by quick convert, batch conversion
// and the headless --convert mode.
#include <string>

#include "core/formattable.h"
#include "formats/gif/colorreduction.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "platform/errors.h"

namespace lumeno {

// The file name with its extension (from the last "." after the last "/")
// replaced by `extension`, or `extension` appended when it has none.
std::string ReplaceExtension(const std::string& fileName, const std::string& extension);

// A conversion failure with the user-facing text.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// How JPEG files are decoded (the browser's raster view options).
struct TDecodeOptions {
  TNumOfColors jpegColors = TNumOfColors::TrueColor;
  bool jpegGray = false;
  TDither jpegDither = TDither::FS;
  // The decoded-size limit ("maxmegapixels") every decoder applies.
  TDecodeLimits limits;
};

// Reads the file by its extension into a bitmap as the browser would show it:
// JPEG through the JPEG adaptor, BMP, PCX, the first GIF frame, the last TIFF
// page, the first icon of an icon container, a metafile drawn at its natural
// size. Raises EConvertError (or the codec's exception) with a clear text,
// also for a picture over options.limits and a metafile whose drawing stops
// at its work budget. The row's reader does the work (DecodePicture).
TBitmap DecodeImageFile(const std::string& fileName, const TDecodeOptions& options = {});

struct TSettings;
// The decode options the saved JPEG settings select (a value outside its list
// keeps the default there).
TDecodeOptions DecodeOptionsFor(const TSettings& settings);

// The GIF values default to the GIF writer's own defaults.
struct TEncodeOptions {
  int jpegQuality = 75;
  // The raster view's grey-scale switch, which its encoder also applies: a
  // one-component JPEG.
  bool jpegGray = false;
  TColorReduction gifReduction = TColorReduction::rmNetscape;
  TDitherMode gifDither = TDitherMode::dmNearest;
  int webpQuality = 80;  // 0..100
  bool webpLossless = false;
};

// The picture as a format without alpha (JPEG, GIF, TIFF) is to hold it: one
// whose alpha matters (CarriesAlpha) composed over white into `flattened` as
// 24 bits, any other as it is.
const TBitmap& FlattenedOntoWhite(const TBitmap& bitmap, TBitmap& flattened);

// The saved WebP values ("webpquality", "webplossless") in `options`.
void ApplyWebPSettings(TEncodeOptions& options, const TSettings& settings);

// Writes the bitmap in the format to `target`, through a temporary file in the
// target's folder renamed into place: on any failure the old target (which may
// be the source itself) is left as it was. A read-only target is refused.
// Raises on failure.
void EncodeImageFile(const TBitmap& bitmap, TConvertFormat format, const std::string& target,
                     const TEncodeOptions& options);
// The same, taking the picture over where the encoder needs a picture of its
// own (JPEG): a copy of a large photo costs as much as writing it.
void EncodeImageFile(TBitmap&& bitmap, TConvertFormat format, const std::string& target,
                     const TEncodeOptions& options);

}  // namespace lumeno
