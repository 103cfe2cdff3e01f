#pragma once
// The composition of an animation's frames into the picture shown for frame
// n (GIF89a, 23. Graphic Control Extension, disposal methods), kept apart from
// the animator widget so that it is testable without a window. No Qt.
#include <optional>
#include <vector>

#include "formats/gif/animgif.h"
#include "platform/bitmap.h"

namespace lumeno {

class TGIFComposer {
 public:
  // `windowColor` is the system window colour, the brush for images that have
  // no background colour of their own.
  explicit TGIFComposer(TColor windowColor = clWhite) : windowColor_(windowColor) {}

  void SetWindowColor(TColor color) { windowColor_ = color; }
  TColor WindowColor() const { return windowColor_; }

  // Forgets the cached composite (cached index -1, no transparent colour).
  void Reset();

  // The picture for frame n (clamped to the frames), a 32-bit bitmap the
  // size of the logical screen in blue, green, red, alpha order: alpha 255
  // where something is painted, 0 where the transparent background brush
  // shows (only when the frame that started the composite is transparent);
  // a frame composed by its own reader (32 bits) brings its own alpha.
  // Sequential frames continue from the cached frame n - 1, costing at most
  // the area of two frame rectangles; a frame with disposal 3 saves what lies
  // under it so the next frame restores it instead of starting over.
  const TBitmap& Compose(const TAnimGIFImage& image, int n);

  int CachedIndex() const { return index_; }
  const TBitmap& Composite() const { return cache_; }
  // The transparent colour chosen for the composite (the transparent frame's
  // colour as the background brush), or none.
  std::optional<TColor> TransparentColor() const { return transparent_; }

 private:
  struct Brush {
    TColor color = clWhite;
    bool transparent = false;
  };
  void Fill(const TRect& rect);
  void Draw(const TGIFFrame& frame);
  TRect Clip(const TRect& rect) const;
  void Restart(const TAnimGIFImage& image, int n);

  TColor windowColor_;
  TBitmap cache_;
  int index_ = -1;
  std::optional<TColor> transparent_;
  Brush brush_;
  // What lay under the cached frame when its disposal is 3.
  bool haveSaved_ = false;
  TRect savedRect_;
  std::vector<std::uint8_t> saved_;
};

}  // namespace lumeno
