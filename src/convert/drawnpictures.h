#pragma once
// Drawing a picture that is drawn to be read (a metafile) into a bitmap, as
// the engine reads metafile files and as the commands take a metafile on show.
#include <string>

#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/graphic.h"

namespace lumeno {

// The graphic at its natural size over white, 24 bits. Refused with
// EConvertError before anything is allocated when the size is over `limits`
// or a side is longer than any page-sized drawing needs; a metafile whose
// drawing stops at its work budget is refused too. `name` names the file in
// the messages.
TBitmap DrawnPictureBitmap(const TGraphic& graphic, const TDecodeLimits& limits, const std::string& name);

}  // namespace lumeno
