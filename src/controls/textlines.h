#pragma once
// The line rule of the program's plain text lists (favourites, tips, slide-show lists).
#include <QStringList>
#include <cstddef>

#include "platform/types.h"

namespace lumeno {

// A path is at most this long; a list line longer than any path can be
// holds none, and costs only what this many bytes cost.
inline constexpr std::size_t kMaxListLineBytes = 4096;

// The lines of UTF-8 text as they stand: CR, LF and CR LF each end a line, and
// a final line end starts no further line. A line longer than `maxLineBytes`
// reads as its first bytes (whole characters) and "…": an entry no file has
// the name of.
QStringList SplitTextLines(ByteSpan data, std::size_t maxLineBytes = kMaxListLineBytes);

}  // namespace lumeno
