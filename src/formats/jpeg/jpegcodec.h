#pragma once
// The codec runs behind TCustomJPEGImage: one decode or one encode, each with
// its own libjpeg object created and destroyed inside the call. Kept apart
// from the control so the rules (options, limits, progress) are testable alone.
#include <cstddef>
#include <cstdint>

#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/types.h"

namespace lumeno::jpeg {

struct DecodeOptions {
  TNumOfColors numOfColors = TNumOfColors::_256;
  TDCTMethod dctMethod = TDCTMethod::Integ;
  TDither dither = TDither::FS;
  bool fastProcessing = false;
  bool grayScale = false;
  bool noSmooth = false;
  bool onePass = false;
  // Pictures of more pixels are refused before anything is allocated.
  TDecodeLimits limits;
};

struct EncodeOptions {
  TDCTMethod dctMethod = TDCTMethod::Integ;
  bool fastProcessing = false;
  bool grayScale = false;
  bool progressive = false;
  int quality = 75;
};

// Progress goes to `sink(context, percent)` whenever the integer percentage of
// rows done changes to a multiple of `step` (0 % is never reported). The sink
// may throw; the codec object is destroyed before the exception goes on.
struct Progress {
  int step = 10;
  void (*sink)(void* context, int percent) = nullptr;
  void* context = nullptr;
};

// A Huffman-coded scan spends at least one bit on the DC difference of every
// 8x8 block of the most finely sampled component (ITU T.81, F.1.2.1), so such
// a file carries at most 512 pixels per byte. Arithmetic coding can go lower,
// so we allow eight times that; a header claiming more is hostile or belongs
// to a file cut off long before its image data.
inline constexpr std::uint64_t kMaxPixelsPerFileByte = 4096;
// A progressive (or any multi-scan) file keeps every coefficient of the
// picture in memory until its last scan, so it is held to a quarter of that.
inline constexpr std::uint64_t kMaxProgressivePixelsPerFileByte = 1024;
// Each scan of a multi-scan file sweeps the whole picture. Real progressive
// files have about ten; a file of many scans costs time out of all
// proportion to its bytes, so it is refused as its scans arrive.
inline constexpr int kMaxScans = 64;
inline constexpr std::uint64_t kMaxMegapixelScans = 2000;
// libjpeg's own memory (the coefficients of a multi-scan file) is capped at
// this many bytes per pixel that the decoded-size limit admits, and a little
// for its working rows and tables: 4:4:4 coefficients take 6, so every
// picture the limit allows still opens.
inline constexpr std::uint64_t kCodecBytesPerAllowedPixel = 6;
inline constexpr std::uint64_t kCodecWorkingBytes = 32u << 20;

// True when a file of `fileBytes` bytes may decode to width x height pixels
// (the decoded-size limit is checked apart, with its own message); a
// progressive file is allowed fewer pixels per byte.
bool DecodedSizeAllowed(std::uint64_t width, std::uint64_t height, std::size_t fileBytes, bool progressive = false);

struct DecodeResult {
  TBitmap bitmap;    // pf24bit BGR, or pf8bit with a 256-entry colour table
  long warnings = 0; // warnings libjpeg gave (corrupt or truncated data it tolerated)
};

// Decodes a whole JPEG file image. Raises EJPEGException with libjpeg's
// message for fatal errors, for an image too large for its file or with too
// many scans, and PictureTooLargeMessage for one over options.limits.
DecodeResult Decode(ByteSpan data, const DecodeOptions& options, const Progress& progress);

// Encodes an 8-bit (expanded through its colour table) or 24-bit bitmap and
// appends the JPEG file image to `out` (nothing on failure). Raises
// EJPEGException "Only 8- and 24-bit BMP files are supported" for other
// depths, "Unsupported BMP colormap format" for a table of more than 256
// entries, and libjpeg's message for its own fatal errors.
void Encode(const TBitmap& bitmap, const EncodeOptions& options, const Progress& progress,
            TBytes& out);

inline const char* const SThereAreWarnings = "There are warnings";
inline const char* const SBadBmpDepth = "Only 8- and 24-bit BMP files are supported";
inline const char* const SBadBmpColormap = "Unsupported BMP colormap format";

}  // namespace lumeno::jpeg
