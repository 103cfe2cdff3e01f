#pragma once
// The structure of a BMP file ("BM" file header, information header, colour
// masks, colour table, pixels), as the bitmap reader reports reading it.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeBmp(ByteSpan data);
TFileStructure ReadBmpStructure(ByteSpan data);

// Reports shared by the readers of device-independent bitmaps (the BMP reader
// and the icon image reader), given only bytes the reader has checked are
// there: `at` is the file offset of their first byte.
// "BI_RGB", "BI_RLE8", ...; the number for a kind without a name.
std::string DibCompressionName(std::uint32_t compression);
// An information header (12 bytes: the core header) and each of its fields.
void ReportDibHeader(TReadObserver& o, std::size_t at, ByteSpan header);
// The red, green, blue (and alpha) masks that follow a 40-byte header.
void ReportColourMasks(TReadObserver& o, std::size_t at, ByteSpan masks);
// A colour table of `entrySize`-byte entries (blue, green, red[, 0]).
void ReportColourTable(TReadObserver& o, std::size_t at, ByteSpan table, std::size_t entrySize);

}  // namespace lumeno
