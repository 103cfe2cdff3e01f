#pragma once
// Every TIFF file: the rule that picks the reader. Our own reader
// (formats/tiff) reads first, silently; a file it reads whole keeps its
// result. When it refuses or passes over any page, libtiff reads the file
// (its last page). Our reader's messages reach the sink only when libtiff
// refuses the file too, followed by libtiff's own reason.
#include <string>

#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/decodelimits.h"

namespace lumeno {

// Returns true when a picture reached `bitmap` and nothing was reported.
// When both readers refuse, `bitmap` holds what our reader left in it (an
// earlier page that read, or what it had), as our reader alone did.
bool ReadTiffPicture(const std::string& fileName, TBitmap& bitmap, TTiffMessageSink& sink,
                     const TDecodeLimits& limits = {});

}  // namespace lumeno
