#pragma once
// The GIF reader reports what it reads through the common read observer.
#include "platform/structure.h"

namespace lumeno {

using TGIFReadObserver = TReadObserver;

}  // namespace lumeno
