#pragma once
// GIF image data decoding (GIF89a, 22. Table Based Image Data and Appendix F):
// variable-width LZW codes, least significant bit first, over the data of the
// sub-blocks already joined together. No I/O and no allocation beyond the
// caller's output buffer and a fixed 4096-entry table.
#include <cstddef>
#include <cstdint>

namespace lumeno {

enum class TLZWDecodeResult {
  Ok,                  // every pixel decoded, or the end code came first
  ClearCodeTooLarge,   // minimum code size outside 1..11
  CodeTooLarge,        // a code past the next free table entry
  CircularEntry,       // a code that would define itself (first code = next free code)
  BitBufferUnderrun,   // the data ran out in the middle of the image
  StartIndexTooLarge,  // pixel codes after the image was already complete
};

// Decodes into `out`, `pixelCount` indices in stream order (interlaced rows
// are not reordered here). Pixels the data leaves out (an early end code)
// stay as the caller initialised them. Always terminates: every code consumes
// input bits, and each string is bounded by the table size.
TLZWDecodeResult DecodeGIFLZW(const std::uint8_t* data, std::size_t size, int minCodeSize,
                              std::uint8_t* out, std::size_t pixelCount);

// Upper bound of the pixels `size` bytes of LZW data can produce. A code read
// at width w names a string shorter than 2^w pixels (the table never holds
// more entries than that width addresses), so no code gives more than 2^w / w
// pixels per bit: at most 4096 / 12 with 12-bit codes, 2731 pixels per byte.
constexpr std::uint64_t MaxLZWPixels(std::uint64_t size) { return (size * 8 * 4096 + 11) / 12; }

// Screens up to this many pixels are kept whatever the frames cover: a small
// frame on a screen of ordinary size is common and costs little to draw.
inline constexpr std::uint64_t kFreeScreenPixels = std::uint64_t(4096) * 4096;

enum class TScreenFit { Kept, Cut, TooLarge, OverLimit };

// The logical screen the frames may be drawn on. A screen larger than both
// kFreeScreenPixels and the pixels the frames cover (`framePixels`, the sum
// of their areas) is cut to the frames' extent (writers that put nonsense in
// the screen descriptor exist); `frameRight`/`frameBottom` are the largest
// frame edges. TooLarge when even that is more than the frames justify,
// OverLimit when the screen left is more than the decoded-size limit.
TScreenFit FitLogicalScreen(int& width, int& height, int frameRight, int frameBottom,
                            std::uint64_t framePixels, std::uint64_t maxPixels);

}  // namespace lumeno
