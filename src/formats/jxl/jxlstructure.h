#pragma once
// The structure of a JPEG XL file from our own walk: a bare codestream is
// one node (with the picture size its header gives); a container file
// (ISO/IEC 18181-2) shows each box: the signature, ftyp, level, the
// codestream whole or in parts, Exif, XMP, JUMBF, Brotli-compressed boxes,
// the JPEG reconstruction data and the frame index.
#include "platform/structure.h"

namespace lumeno {

// A bare codestream (FF 0A) or the container's signature box.
bool LooksLikeJxl(ByteSpan data);
TFileStructure ReadJxlStructure(ByteSpan data);

}  // namespace lumeno
