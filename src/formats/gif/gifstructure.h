#pragma once
// The structure of a GIF file as the GIF reader reads it: header, logical
// screen descriptor, colour tables, every extension with its sub-blocks,
// image descriptors, image data and the trailer ("GIF89a Specification",
// sections 17 to 27).
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeGif(ByteSpan data);
TFileStructure ReadGifStructure(ByteSpan data);

}  // namespace lumeno
