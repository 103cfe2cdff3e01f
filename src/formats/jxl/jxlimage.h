#pragma once
// JPEG XL reading through libjxl: the first frame (an animation's first
// frame, composed), in the stored orientation. The orientation the file asks
// for is kept apart (Orientation()) so that it is applied once, where every
// photo's orientation is. JPEG XL is read, never written.
//
// Entry points:
//   DecodeJXL(data, bitmap, limits)  a whole file (bare codestream or
//       container) -> 24-bit bitmap, or 32-bit with straight alpha in the x
//       byte; grey is widened to R = G = B; deeper samples are rounded to 8 bits.
//   TJXLBitmap                       the same as a picture class.
//
// No libjxl type leaves this folder.
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/errors.h"
#include "platform/types.h"

namespace lumeno {

// Every JPEG XL reading failure, with the user-facing text.
class EJXLError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// What the file says about how its pixels are to be turned: the values of
// the Exif Orientation tag (1 as stored, 6 a quarter turn clockwise to view, ...).
enum class TJXLOrientation {
  Identity = 1,
  FlipHorizontal = 2,
  Rotate180 = 3,
  FlipVertical = 4,
  Transpose = 5,
  Rotate90Clockwise = 6,
  AntiTranspose = 7,
  Rotate90AntiClockwise = 8,
};

// Decodes the first frame into `bitmap` (unchanged on failure) and returns
// the stored orientation. Raises EJXLError: PictureTooLargeMessage for a
// picture over `limits` (checked from the header before any pixel memory is
// taken), "Cannot read this JPEG XL file: ..." with the reason otherwise (also
// when the decoder's memory manager would pass a budget set by the picture's
// size, or the channels would hold more than the limit's worth of samples).
TJXLOrientation DecodeJXL(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits = {});

class TJXLBitmap : public TBitmap {
 public:
  void LoadFromStream(ByteSpan data) override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJXLBitmap>(*this); }
  std::string ClassName() const override { return "TJXLBitmap"; }
  // The orientation of the file last loaded; its pixels are as stored.
  TJXLOrientation Orientation() const { return orientation_; }

 private:
  TJXLOrientation orientation_ = TJXLOrientation::Identity;
};

}  // namespace lumeno
