#pragma once
// The structure of a HEIF or AVIF file from our own walk of its boxes
// (ISO/IEC 14496-12 and the image file format of ISO/IEC 23008-12): ftyp,
// meta with its handler, primary item, item locations, item information and
// references, the item properties and their associations, and the media data
// with the extents each item's location names in it.
#include "platform/structure.h"

namespace lumeno {

// An ftyp box first whose major or a compatible brand is a HEIF or AVIF one.
bool LooksLikeHeif(ByteSpan data);
TFileStructure ReadHeifStructure(ByteSpan data);

}  // namespace lumeno
