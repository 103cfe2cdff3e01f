#pragma once
// Whole-file reads and safe writes.
#include <string>

#include "platform/types.h"

namespace lumeno {

// Reads a whole file. Raises EFOpenError "Cannot open file \"%s\". <reason>".
TBytes ReadWholeFile(const std::string& fileName);
// Writes `data` to a temporary file in the target's folder, flushes it and
// renames it over the target, so the target is either the old file or the
// complete new one. A target the user may not write is refused, as a write in
// place would be. Raises EFOpenError/EInOutError with the system's reason.
void WriteFileAtomically(const std::string& fileName, ByteSpan data);

}  // namespace lumeno
