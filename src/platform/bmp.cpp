#include "platform/bitmap.h"
#include "platform/errors.h"

namespace lumeno {

// File reading and writing land shortly; until then every file is refused cleanly.
void TBitmap::LoadFromStream(ByteSpan) { throw EInvalidGraphic(SInvalidBitmap); }

void TBitmap::SaveToStream(TBytes&) const { throw EInvalidGraphic(SInvalidBitmap); }

}  // namespace lumeno
