#pragma once
// The line rule of the program's plain text lists (favourites, tips, slide-show lists).
#include <QStringList>

#include "platform/types.h"

namespace lumeno {

// The lines of UTF-8 text as they stand: CR, LF and CR LF each end a line, and
// a final line end starts no further line.
QStringList SplitTextLines(ByteSpan data);

}  // namespace lumeno
