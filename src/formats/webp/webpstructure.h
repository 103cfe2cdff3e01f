#pragma once
// The structure of a WebP file: the RIFF header and every chunk (VP8, VP8L,
// VP8X, ALPH, ANIM, ANMF with the chunks inside it, ICCP, EXIF, XMP), each
// from its FourCC to its padding byte ("WebP Container Specification",
// RIFF file format). The decoder is libwebp; this walker reads the chunks itself.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeWebP(ByteSpan data);
TFileStructure ReadWebPStructure(ByteSpan data);

}  // namespace lumeno
