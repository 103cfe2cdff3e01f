#include "formats/gif/animgifcompose.h"

#include <algorithm>
#include <cstring>

namespace lumeno {

void TGIFComposer::Reset() {
  index_ = -1;
  transparent_.reset();
  haveSaved_ = false;
  saved_.clear();
  cache_.Clear();
}

TRect TGIFComposer::Clip(const TRect& r) const {
  return Rect(std::clamp(r.Left, 0, cache_.Width()), std::clamp(r.Top, 0, cache_.Height()),
              std::clamp(r.Right, 0, cache_.Width()), std::clamp(r.Bottom, 0, cache_.Height()));
}

void TGIFComposer::Fill(const TRect& rect) {
  const TRect r = Clip(rect);
  if (r.Width() <= 0 || r.Height() <= 0) return;
  // Blue, green, red, alpha in memory: one 32-bit word on a little-endian machine.
  const std::uint8_t bytes[4] = {GetBValue(brush_.color), GetGValue(brush_.color), GetRValue(brush_.color),
                                 std::uint8_t(brush_.transparent ? 0 : 255)};
  std::uint32_t px;
  std::memcpy(&px, bytes, 4);
  for (int y = r.Top; y < r.Bottom; ++y) {
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(cache_.ScanLine(y)) + r.Left;
    std::fill(row, row + r.Width(), px);
  }
}

void TGIFComposer::Draw(const TGIFFrame& frame) {
  const TRect bounds = frame.Bounds();
  const TRect r = Clip(bounds);
  if (r.Width() <= 0 || r.Height() <= 0) return;
  if (frame.Bitmap().PixelFormat() == TPixelFormat::pf32bit) {
    // A frame composed by its own reader replaces what lies under it.
    for (int y = r.Top; y < r.Bottom; ++y)
      std::memcpy(cache_.ScanLine(y) + std::size_t(r.Left) * 4,
                  frame.Bitmap().ScanLine(y - bounds.Top) + std::size_t(r.Left - bounds.Left) * 4,
                  std::size_t(r.Width()) * 4);
    return;
  }
  // One colour per index; the transparent index leaves the pixel untouched.
  std::uint32_t lookup[256];
  const TPalette& palette = frame.Bitmap().Palette();
  for (int i = 0; i < 256; ++i) {
    const TRGBQuad q = i < int(palette.size()) ? palette[std::size_t(i)] : TRGBQuad{};
    const std::uint8_t bytes[4] = {q.Blue, q.Green, q.Red, 0xFF};
    std::memcpy(&lookup[i], bytes, 4);
  }
  const int transparent = frame.TransparentIndex;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const std::uint8_t* src = frame.Bitmap().ScanLine(y - bounds.Top) + (r.Left - bounds.Left);
    // Rows are 4-byte aligned in the 32-bit composite.
    std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(cache_.ScanLine(y)) + r.Left;
    const int n = r.Width();
    if (transparent < 0) {
      for (int x = 0; x < n; ++x) dst[x] = lookup[src[x]];
    } else {
      for (int x = 0; x < n; ++x)
        if (src[x] != transparent) dst[x] = lookup[src[x]];
    }
  }
}

void TGIFComposer::Restart(const TAnimGIFImage& image, int n) {
  const TGIFFrame& current = image.Frames(n);
  cache_.Reset(image.Width(), image.Height(), TPixelFormat::pf32bit);
  if (current.TransparentColor) {
    brush_ = {*current.TransparentColor, true};
    transparent_ = current.TransparentColor;
  } else {
    brush_ = {image.BackgroundColor().value_or(windowColor_), false};
    transparent_.reset();
  }
  Fill(Rect(0, 0, image.Width(), image.Height()));

  // The starting frame: the latest one at or before n that covers the whole
  // screen and leaves nothing of the frames before it.
  auto covers = [&](const TGIFFrame& f) {
    const TRect b = f.Bounds();
    return b.Left <= 0 && b.Top <= 0 && b.Right >= image.Width() && b.Bottom >= image.Height();
  };
  int k = 0;
  for (int j = n; j > 0; --j) {
    const TGIFFrame& f = image.Frames(j);
    if (!covers(f)) continue;
    // A covering frame restored to what was before it (disposal 3) hides
    // nothing, so it cannot start the composite.
    if (j < n && f.Disposal == TDisposalMethod::dmRestorePrevious) continue;
    if (!f.TransparentColor || (j < n && f.Disposal == TDisposalMethod::dmRestoreBackground)) {
      k = j;
      break;
    }
  }
  for (int j = k; j < n; ++j) {
    const TGIFFrame& f = image.Frames(j);
    switch (f.Disposal) {
      case TDisposalMethod::dmUndefined:
      case TDisposalMethod::dmLeave:
        Draw(f);
        break;
      case TDisposalMethod::dmRestoreBackground:
        if (j > k) Fill(f.Bounds());
        break;
      case TDisposalMethod::dmRestorePrevious:
        break;
    }
  }
}

const TBitmap& TGIFComposer::Compose(const TAnimGIFImage& image, int n) {
  if (image.Count() == 0) {
    Reset();
    return cache_;
  }
  n = std::clamp(n, 0, image.Count() - 1);
  if (n == index_) return cache_;

  const bool continues = index_ >= 0 && index_ == n - 1 && cache_.Width() == image.Width() &&
                         cache_.Height() == image.Height();
  if (continues) {
    const TGIFFrame& previous = image.Frames(index_);
    if (previous.Disposal == TDisposalMethod::dmRestoreBackground) {
      Fill(previous.Bounds());
    } else if (previous.Disposal == TDisposalMethod::dmRestorePrevious) {
      if (haveSaved_ && saved_.empty()) {
        // The frame lay outside the screen: nothing to restore.
      } else if (haveSaved_) {
        const std::size_t rowBytes = std::size_t(savedRect_.Width()) * 4;
        for (int y = savedRect_.Top; y < savedRect_.Bottom; ++y)
          std::memcpy(cache_.ScanLine(y) + std::size_t(savedRect_.Left) * 4,
                      saved_.data() + std::size_t(y - savedRect_.Top) * rowBytes, rowBytes);
      } else {
        Restart(image, n);
      }
    }
  } else {
    Restart(image, n);
  }

  const TGIFFrame& frame = image.Frames(n);
  haveSaved_ = false;
  if (frame.Disposal == TDisposalMethod::dmRestorePrevious) {
    savedRect_ = Clip(frame.Bounds());
    const std::size_t rowBytes = std::size_t(std::max(savedRect_.Width(), 0)) * 4;
    saved_.resize(rowBytes * std::size_t(std::max(savedRect_.Height(), 0)));
    for (int y = savedRect_.Top; rowBytes > 0 && y < savedRect_.Bottom; ++y)
      std::memcpy(saved_.data() + std::size_t(y - savedRect_.Top) * rowBytes,
                  cache_.ScanLine(y) + std::size_t(savedRect_.Left) * 4, rowBytes);
    haveSaved_ = true;
  }
  Draw(frame);
  index_ = n;
  return cache_;
}

}  // namespace lumeno
