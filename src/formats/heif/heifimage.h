#pragma once
// HEIF (HEIC) and AVIF reading: the file's primary image, decoded by libheif
// (HEVC through libde265, AV1 through dav1d or aom) with the image's own
// rotation, mirroring and cropping applied by the library. HEIF is read,
// never written.
//
// Entry points:
//   DecodeHEIF(data, bitmap, limits)  a whole HEIF file image -> 24-bit bitmap,
//       or 32-bit with the alpha in the x byte (straight, not premultiplied)
//       when the image has an alpha plane. Samples of more than 8 bits are
//       reduced to 8 by rounding.
//   THEIFBitmap                       the same as a picture class.
//
// No libheif type leaves this folder.
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/errors.h"
#include "platform/types.h"

namespace lumeno {

// Every HEIF reading failure, with the user-facing text.
class EHEIFError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// Decodes the primary image into `bitmap` (left unchanged on failure).
// Raises EHEIFError: PictureTooLargeMessage for a picture over `limits`
// (checked before anything is decoded), or "Cannot read this HEIF file: "
// followed by the library's reason.
void DecodeHEIF(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits = {});

class THEIFBitmap : public TBitmap {
 public:
  void LoadFromStream(ByteSpan data) override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<THEIFBitmap>(*this); }
  std::string ClassName() const override { return "THEIFBitmap"; }
};

}  // namespace lumeno
