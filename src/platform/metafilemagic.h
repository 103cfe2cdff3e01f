#pragma once
// How Windows metafiles begin, without reading them: the placeable key or a
// standard header (".wmf"), the header record with its " EMF" signature
// (".emf"). Plain bytes, so the table of formats recognises metafiles without
// the players, which draw through Qt.
#include "platform/types.h"

namespace lumeno {

bool LooksLikeWmf(ByteSpan data);
bool LooksLikeEmf(ByteSpan data);

}  // namespace lumeno
