#pragma once
// GIF image data writing: the LZW encoder with its 8009-slot hash table and
// the 255-byte data sub-block writer. No Qt.
#include <cstdint>

#include "formats/gif/gifexception.h"
#include "platform/types.h"

namespace lumeno {

// Appends one frame's image data: the LZW minimum code size byte
// (max(2, bitsPerPixel)), the codes in data sub-blocks and the zero-length
// block. `pixels` holds width * height colour indices, rows top to bottom;
// `interlaced` takes rows in the four GIF passes. A pixel value not below
// `colorCount` raises GIFException "Color not in color table". An empty frame
// (no pixels) is written as the end code alone.
void WriteLZWImageData(TBytes& out, const std::uint8_t* pixels, int width, int height,
                       int colorCount, int bitsPerPixel, bool interlaced = false);

// Bits per pixel of a colour table of n entries: the smallest b >= 1 with 2^b >= n (0 for n = 0).
int ColorTableBits(int entryCount);

}  // namespace lumeno
