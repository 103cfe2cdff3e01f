#pragma once
// Device-independent bitmaps: an information header, the colour masks and
// colour table that follow it, and the pixels, uncompressed or run-length
// encoded. One reader for every place they are found: BMP files, the bitmap
// kind of icon image and the bitmaps of metafile records. After the Windows
// GDI documentation of BITMAPINFOHEADER, BITMAPV4HEADER, BITMAPV5HEADER,
// BITMAPCOREHEADER and "Bitmap Compression" (RLE8/RLE4), and the OS/2 2.x
// BITMAPINFOHEADER2 description.
//
// Choices for damaged data, the same wherever the bitmap comes from:
//  - Uncompressed pixels must all be present; only the padding of the last
//    row may be missing.
//  - RLE data may describe at most 510 pixels per byte (a code pair covers at
//    most 255 pixels; twice that leaves room for deltas and end-of-line codes
//    while keeping the image in proportion to the data).
//  - RLE data that ends early, or lacks its end-of-bitmap code, leaves the
//    rest of the image at index 0; an absolute run cut short by the end of the
//    data keeps the pixels it holds; runs and deltas beyond the row or the
//    image are dropped; pixels skipped by deltas and end-of-line codes are
//    index 0.
//
// Every check takes the reader of the bitmap's bytes: with an observer (the
// structure panel) a refusal says why as EStructureStop, without one it is
// EInvalidGraphic "Bitmap image is not valid". No Qt.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/types.h"

namespace lumeno {

class TByteReader;

inline constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

struct TDibHeader {
  std::uint32_t Size = 0;  // of the information header; 12 for the core header
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // as stored (an icon's counts its mask too); negative: top-down
  int Planes = 0;
  int BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint32_t ColorsUsed = 0;
  std::int32_t XPelsPerMeter = 0, YPelsPerMeter = 0;
  std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool HaveMasks = false;
  std::size_t TableOffset = 0;  // the colour table's offset: after the header and the masks that follow it
  std::size_t EntrySize = 4;    // bytes per colour table entry (3 after a core header)

  bool TopDown() const { return Height < 0; }
  bool Rle() const { return Compression == kBiRle8 || Compression == kBiRle4; }
  // Whether a 32-bit bitmap's fourth byte is an alpha channel.
  bool HasAlpha() const { return BitCount == 32 && (Compression == kBiRgb || (HaveMasks && Masks[3] != 0)); }
};

// "BI_RGB", "BI_RLE8", ...; the number for a kind without a name.
std::string DibCompressionName(std::uint32_t compression);

// Reads the information header at `at` of the reader's bytes (the core
// header of 12 bytes, the Windows headers of 40, 52, 56, 108 and 124 bytes,
// or the OS/2 2.x header of 16 to 64) and the colour masks that follow a
// 40-byte one, telling the reader's observer each field. `end` names what
// the bitmap's bytes end with in a refusal ("file", "image").
TDibHeader ReadDibHeader(const TByteReader& r, std::size_t at, const char* end);

// Refuses a bitmap whose planes, size, depth or compression its pixels
// cannot be read with; `width` x `height` is the picture's size.
void CheckDib(const TByteReader& r, const TDibHeader& h, std::int64_t width, std::int64_t height);

// Entries of the colour table of a 1, 4 or 8-bit bitmap: biClrUsed, or 2^depth
// when it is 0, never more than 2^depth. Refuses a count over 256. 0 for the
// other depths.
std::size_t DibIndexedEntries(const TByteReader& r, const TDibHeader& h);

// Reads `entries` colour table entries at `at` (blue, green, red[, 0]),
// telling the observer each.
TPalette ReadColourTable(const TByteReader& r, std::size_t at, std::size_t entries, std::size_t entrySize);

// The colour table of a bitmap whose pixels follow it (no file header gives
// their offset): DibIndexedEntries, cut to the entries present (some writers
// store fewer than the depth implies). Above 8 bits a table that the header
// names only suggests colours for smaller displays: at most 256 entries, all
// present, passed over. `pixelsAt` is set to where the pixels start.
TPalette ReadHeaderlessColourTable(const TByteReader& r, const TDibHeader& h, const char* end, std::size_t& pixelsAt);

// Bytes the uncompressed pixels of a width x height picture need: every row
// padded to 4 bytes but the last, whose padding may be missing.
unsigned __int128 DibPixelBytesNeeded(const TDibHeader& h, std::int64_t width, std::int64_t height);
inline constexpr std::uint64_t kMaxRlePixelsPerByte = 510;
// Whether `available` bytes can hold the pixels: all of them uncompressed, or
// at most kMaxRlePixelsPerByte pixels per byte of run-length encoded data.
bool DibPixelsFit(const TDibHeader& h, std::int64_t width, std::int64_t height, std::size_t available);

// Decodes the pixels (`data` from the first) into a new bitmap of width x
// height in the depth it keeps for the kind: 1, 4 and 8 bits (RLE too) as
// indices into `palette`; 16 bits as pf15bit or, with 5-6-5 masks, pf16bit,
// other masks widened to pf24bit; 24 bits; 32 bits as pf32bit with an alpha
// mask's channel, or the file's own fourth byte, in the x byte. The caller has
// made the checks above and applied the decode limits.
TBitmap DecodeDibPixels(const TDibHeader& h, std::int64_t width, std::int64_t height, TPalette palette,
                        ByteSpan data);

// Non-premultiplied pixels, 0xAARRGGBB, rows top-down.
struct TArgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t Pixel(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};

// A decoded bitmap's pixels as ARGB; `alpha`: the x byte of a 32-bit bitmap
// is its alpha, else every pixel is opaque.
TArgbImage ArgbPixels(const TBitmap& bitmap, bool alpha);

// Decodes a bitmap as the metafile bitmap records carry it (information
// header, colour table, pixels); `bits` may be empty when the pixels follow
// the colour table in `info`. Alpha is 255. Raises EInvalidGraphic for one it
// cannot read, and PictureTooLargeMessage for one over `limits`.
TArgbImage DecodeDib(ByteSpan info, ByteSpan bits = {}, const TDecodeLimits& limits = {});

}  // namespace lumeno
