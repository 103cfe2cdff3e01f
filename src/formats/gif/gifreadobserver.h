#pragma once
// TGIFReadObserver: what the GIF reader read, told as it reads it (every
// block, sub-block and field with its offset and length). The structure panel
// builds its tree from these reports, so the tree shows the file exactly as
// the decoder sees it. Without an observer the reader reports nothing and
// builds no text.
#include <cstddef>
#include <string>

namespace lumeno {

class TGIFReadObserver {
 public:
  virtual ~TGIFReadObserver() = default;
  // A block or group of fields starts at `offset`; what is reported next
  // belongs to it until Close. `size`: the block's size when it is fixed
  // before its fields are read (a descriptor, a colour table), else 0.
  virtual void Open(std::size_t offset, const char* name, std::string value, std::size_t size) = 0;
  // The innermost open block ends just before `end`.
  virtual void Close(std::size_t end) = 0;
  // One element read: `length` bytes at `offset`.
  virtual void Field(std::size_t offset, std::size_t length, const char* name, std::string value) = 0;
  // An element whose `length` bytes at `offset` run past the end of the
  // data; the reader fails right after.
  virtual void Cut(std::size_t offset, std::size_t length, const char* name, std::string value) = 0;
};

}  // namespace lumeno
