#pragma once
#include "platform/errors.h"

namespace lumeno {

// Every GIF reading and writing failure, carrying the user-facing text.
class GIFException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace lumeno
