#pragma once
// The structure of a HEIF or AVIF file from our own walk of its boxes
// (ISO/IEC 14496-12 and the image file format of ISO/IEC 23008-12): ftyp,
// meta with its handler, primary item, item locations, item information and
// references, the item properties and their associations, and the media data
// with the extents each item's location names in it.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/structure.h"

namespace lumeno {

// An ftyp box first whose major or a compatible brand is a HEIF or AVIF one.
bool LooksLikeHeif(ByteSpan data);
TFileStructure ReadHeifStructure(ByteSpan data);

// The canvas sizes (width, height) that the file's grid and overlay images
// declare in their own data, which libheif allocates before it looks at
// their tiles: the reader checks them against the size limit first.
std::vector<std::pair<std::uint64_t, std::uint64_t>> HeifDerivedImageSizes(ByteSpan data);

}  // namespace lumeno
