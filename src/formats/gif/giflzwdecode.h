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

// Upper bound of the pixels `size` bytes of LZW data can produce: a code is
// at least 2 bits long and stands for at most 4096 pixels.
constexpr std::uint64_t MaxLZWPixels(std::uint64_t size) { return size * 4 * 4096; }

// The logical screen a file of `fileSize` bytes may claim for rendering. A
// screen larger than that is first cut to the frames' extent (writers that put
// nonsense in the screen descriptor exist); `frameRight`/`frameBottom` are the
// largest frame edges. Returns false when even that is more than the file
// justifies.
bool FitLogicalScreen(int& width, int& height, int frameRight, int frameBottom,
                      std::uint64_t fileSize);

}  // namespace lumeno
