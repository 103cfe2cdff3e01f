#pragma once
// TIFF through libtiff: every kind our own reader (formats/tiff) refuses:
// LZW, Deflate, PackBits, JPEG and CCITT compression, tiles, 16-bit samples,
// separate planes, CMYK, YCbCr, alpha, BigTIFF. The file's last page is read,
// in its stored orientation (the Orientation tag is reported apart, as JPEG
// XL's is), into a 24-bit bitmap, or 32-bit with straight alpha in the x byte
// when the page has an alpha sample. 16-bit samples are rounded to 8 bits.
// libtiff's warnings and errors are caught, never printed; the first error
// becomes the message.
//
// No libtiff type leaves this folder. The rule that picks between our
// reader and this one is in tiffpicture.h.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/errors.h"
#include "platform/types.h"

namespace lumeno {

class ELibTiffError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// Reads the last page of a TIFF file image held in memory, or of a file by
// name (mapped, not copied), into `bitmap` (unchanged on failure); returns
// the page's Orientation tag (1 when absent). Raises ELibTiffError with
// PictureTooLargeMessage for a page over `limits` or one that claims more
// pixels than its image data can hold (both before any pixel memory is
// taken), or with libtiff's reason ("LZWDecode: Corrupted LZW table at
// scanline 3").
int DecodeTiffWithLibrary(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits = {});
int DecodeTiffFileWithLibrary(const std::string& fileName, TBitmap& bitmap, const TDecodeLimits& limits = {});

class TLibTiffBitmap : public TBitmap {
 public:
  void LoadFromStream(ByteSpan data) override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TLibTiffBitmap>(*this); }
  std::string ClassName() const override { return "TLibTiffBitmap"; }
  // The Orientation tag of the page last loaded (1 to 8); its pixels are as stored.
  int Orientation() const { return orientation_; }

 private:
  int orientation_ = 1;
};

}  // namespace lumeno
