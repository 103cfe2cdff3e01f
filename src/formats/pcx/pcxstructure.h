#pragma once
// The structure of a PCX file: the header fields, the encoded rows, the
// palette marker and the 256-colour palette.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikePcx(ByteSpan data);
TFileStructure ReadPcxStructure(ByteSpan data);

}  // namespace lumeno
