#pragma once
// The structure of a PNG file: the signature, then every chunk from its
// length field to its CRC, with the CRC checked against the type and data
// ("Portable Network Graphics (PNG) Specification", 5.3 Chunk layout). The
// decoder is libpng; this walker reads the chunks itself.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikePng(ByteSpan data);
// Every chunk is listed even after a CRC that does not match; the first such
// CRC is the structure's error when nothing stopped the walk earlier.
TFileStructure ReadPngStructure(ByteSpan data);

}  // namespace lumeno
