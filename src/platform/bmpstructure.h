#pragma once
// The structure of a BMP file ("BM" file header, information header, colour
// masks, colour table, pixels), as the bitmap reader reports reading it.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeBmp(ByteSpan data);
TFileStructure ReadBmpStructure(ByteSpan data);

}  // namespace lumeno
