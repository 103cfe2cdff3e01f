#pragma once
// The structure of icon containers: ".ico" files (directory and each image)
// and PE and NE executables (headers and the resource tree down to each icon),
// after the same public format descriptions the icon reader follows.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeIco(ByteSpan data);
bool LooksLikeExecutable(ByteSpan data);  // "MZ" with a "PE\0\0" or "NE" header
TFileStructure ReadIcoStructure(ByteSpan data);
TFileStructure ReadExecutableStructure(ByteSpan data);

}  // namespace lumeno
