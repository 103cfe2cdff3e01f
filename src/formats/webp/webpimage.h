#pragma once
// WebP reading and writing through libwebp, animations through libwebpdemux.
// No Qt, and no libwebp type past this header.
//
// Entry points:
//   DecodeWebP(data, limits)          a still picture, or an animation's first frame
//   DecodeWebPAnimation(data, limits) every frame of an animation, composed, with its delay
//   EncodeWebP(bitmap, options)       lossy or lossless WebP file image
//   TWebPImage                        the picture class of a still ("*.webp")
//   TAnimWebPImage                    an animation as the GIF animator plays it
//
// A picture with alpha decodes to 32 bits (blue, green, red, alpha, not
// premultiplied), one without to 24 bits. Lossy pictures come out exactly as
// the library's own decoder gives them (its default upsampling).
#include <memory>
#include <string>
#include <vector>

#include "formats/gif/animgif.h"
#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/errors.h"
#include "platform/types.h"

namespace lumeno {

// A WebP file that cannot be read or a bitmap that cannot be written; the
// message is one line ("WebP image is not valid: ...").
class EWebPError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

inline constexpr int kDefaultWebPQuality = 80;
// The format's own bound on each side (VP8X stores 24 bits, the bitstreams 14).
inline constexpr int kMaxWebPSide = 16383;

struct TWebPEncodeOptions {
  // 0..100 (values outside are clamped). Lossy: the picture's quality;
  // lossless: the effort spent making the file small.
  int Quality = kDefaultWebPQuality;
  // Every pixel kept exactly, the colour under transparent pixels too.
  bool Lossless = false;
};

struct TWebPInfo {
  int Width = 0;    // the canvas of an animation
  int Height = 0;
  bool HasAlpha = false;
  bool Animated = false;
  int FrameCount = 1;
};

// Reads the headers only. Raises EWebPError for a file it cannot read.
TWebPInfo ReadWebPInfo(ByteSpan data);

struct TWebPDecoded {
  TBitmap Bitmap;
  bool HasAlpha = false;
  TWebPInfo Info;
};

// The picture (an animation's first frame, composed on its canvas). Raises
// EWebPError, with PictureTooLargeMessage for one over `limits` before its
// pixels are allocated.
TWebPDecoded DecodeWebP(ByteSpan data, const TDecodeLimits& limits = {});

struct TWebPFrame {
  TBitmap Picture;  // 32 bits, the whole canvas as it shows for this frame
  int DelayMs = 0;  // how long it shows, as the file gives it
};

// Every frame of a file (a still picture gives one frame of delay 0). All
// frames together may hold no more pixels than `limits` allows one picture:
// a longer animation is refused (EWebPError) before its frames are decoded.
std::vector<TWebPFrame> DecodeWebPAnimation(ByteSpan data, const TDecodeLimits& limits = {});

// Appends the bitmap as a WebP file image (nothing on failure). A 32-bit
// bitmap keeps its alpha when CarriesAlpha (platform/bitmap.h); indexed and
// 15/16-bit bitmaps are widened.
// Raises EWebPError for an empty bitmap, one larger than kMaxWebPSide, or an
// encoder failure.
void EncodeWebP(const TBitmap& bitmap, const TWebPEncodeOptions& options, TBytes& out);

// The picture class of a still WebP (and of an animation's first frame).
class TWebPImage : public TBitmap {
 public:
  TWebPImage() = default;

  // Decodes under DecodeLimits(); on failure the picture is left as it was.
  void LoadFromStream(ByteSpan data) override;
  // Writes with EncodeOptions().
  void SaveToStream(TBytes& out) const override;

  const TWebPEncodeOptions& EncodeOptions() const { return encodeOptions_; }
  void SetEncodeOptions(const TWebPEncodeOptions& options) { encodeOptions_ = options; }
  bool HasAlpha() const { return hasAlpha_; }
  // Frames of the file last loaded (1 for a still picture).
  int FrameCount() const { return frameCount_; }

  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TWebPImage>(*this); }
  std::string ClassName() const override { return "TWebPImage"; }

 private:
  TWebPEncodeOptions encodeOptions_;
  bool hasAlpha_ = false;
  int frameCount_ = 0;
};

// An animated WebP as the GIF animator plays it: every frame composed, with
// its delay. It holds nothing TAnimGIFImage does not, so the animator takes
// it by value (TGIFAnimator::SetImage).
class TAnimWebPImage : public TAnimGIFImage {
 public:
  // Raises EWebPError; the image is left empty then.
  void LoadFromStream(ByteSpan data) override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TAnimWebPImage>(*this); }
  std::string ClassName() const override { return "TAnimWebPImage"; }
};

}  // namespace lumeno
