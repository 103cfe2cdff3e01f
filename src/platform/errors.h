#pragma once
// Exceptions of the class-library layer. Codecs add their own (EJPEGException,
// GIFException); these are the ones the picture classes and files raise.
#include <stdexcept>
#include <string>

namespace lumeno {

// Base of the program's own errors: the message is the user-facing text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A picture that cannot be read or written ("Bitmap image is not valid", ...).
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened or created.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// Reading or writing a file failed part-way.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

inline const char* const SInvalidBitmap = "Bitmap image is not valid";
inline const char* const SUnknownExtension = "Unknown picture file extension (.%s)";

}  // namespace lumeno
