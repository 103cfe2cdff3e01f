#pragma once
// TAnimGIFImage: the animation reader behind TGIFAnimator. It decodes every
// frame of a GIF into its own bitmap with the frame's origin, disposal,
// transparent colour and delay. Stricter than TGIFImage (no prefix before the
// signature, code sizes 2 to 9 only) and with its own messages, raised as
// EInvalidGraphicOperation. No Qt.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/graphic.h"
#include "platform/types.h"

namespace lumeno {

// The class library's error for an operation a graphic refuses.
class EInvalidGraphicOperation : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

enum class TDisposalMethod { dmUndefined = 0, dmLeave = 1, dmRestoreBackground = 2, dmRestorePrevious = 3 };

// The encoded image data of one frame as read (code size and the joined
// sub-block bytes), shared by copies so that a copied image costs no re-read
// and can be written back without re-encoding.
class TGIFItem {
 public:
  int CodeSize = 0;
  TBytes Data;
};

// What belongs to the whole stream.
class TGIFData {
 public:
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  std::uint8_t BackgroundIndex = 0;
  std::uint8_t AspectRatio = 0;
  int ColorResolution = 0;
  TPalette GlobalColors;  // empty: no global table
  std::string Comment;    // the comment extensions, joined by line breaks
  int Loops = -1;         // -1: no loop extension; 0: for ever
};

class TGIFFrame {
 public:
  TPoint Origin;
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  TRect Bounds() const { return Rect(Origin.X, Origin.Y, Origin.X + Width(), Origin.Y + Height()); }
  // 8-bit indices with the frame's palette (its local table, else the global
  // one); for a frame composed already (SetComposedFrames), 32 bits.
  const TBitmap& Bitmap() const { return bitmap_; }
  TDisposalMethod Disposal = TDisposalMethod::dmUndefined;
  // The colour the transparent index selects, when the index is inside the table.
  std::optional<TColor> TransparentColor;
  int TransparentIndex = -1;  // -1: no transparent pixels
  int AnimateInterval = 0;    // milliseconds
  bool Interlaced = false;
  bool HasLocalColors = false;
  bool UserInput = false;

 private:
  friend class TAnimGIFImage;
  TBitmap bitmap_;
  int localColorBits_ = 0;  // depth of the frame's own table as read
  std::shared_ptr<const TGIFItem> item_;
};

class TAnimGIFImage : public TGraphic {
 public:
  TAnimGIFImage();
  ~TAnimGIFImage() override;
  TAnimGIFImage(const TAnimGIFImage&);
  TAnimGIFImage& operator=(const TAnimGIFImage&);

  int Width() const override { return data_->ScreenWidth; }
  int Height() const override { return data_->ScreenHeight; }
  bool Empty() const override { return frames_.empty() || TGraphic::Empty(); }
  // Raises EInvalidGraphicOperation with the reader's message; the image is left empty.
  void LoadFromStream(ByteSpan data) override;
  // Writes the frames back (GIF89a) from their encoded data; frames composed
  // by another format's reader have none, and are refused.
  void SaveToStream(TBytes& out) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TAnimGIFImage>(*this); }
  // The current frame's bitmap, nullptr when there are no frames.
  const TBitmap* AsBitmap() const override;
  std::string ClassName() const override { return "TAnimGIFImage"; }

  void Clear();
  int Count() const { return int(frames_.size()); }
  const TGIFFrame& Frames(int index) const { return frames_.at(std::size_t(index)); }
  int FrameIndex() const { return frameIndex_; }
  // Out-of-range indexes are ignored.
  void SetFrameIndex(int index);

  const TGIFData& Data() const { return *data_; }
  // The background colour: the global table's entry at the background index,
  // when there is a global table holding that index.
  std::optional<TColor> BackgroundColor() const;

  // A frame that is a whole picture already.
  struct TComposedFrame {
    TBitmap Picture;  // 32 bits: blue, green, red, alpha (not premultiplied)
    int DelayMs = 0;
  };

 protected:
  // Replaces the content with frames of `width` x `height` pixels that the
  // readers of other animated formats composed themselves, so the animator
  // plays them as it plays a GIF's: each covers the screen and is shown as it
  // is, for its delay (under the animator's delay rule). The loop count is
  // left unset, as the animator ignores it.
  void SetComposedFrames(int width, int height, std::vector<TComposedFrame> frames);

 private:
  std::shared_ptr<TGIFData> data_;
  std::vector<TGIFFrame> frames_;
  int frameIndex_ = 0;
};

}  // namespace lumeno
