// Any byte string through the libtiff reader (from memory), through the
// rule that picks our reader or libtiff (from a file, as the program reads
// it) and through the structure tree. The picture-size limit is set low so
// that each run stays small; a picture read from memory must be the one the
// library reads from the file when our reader refuses it.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/libtiff/libtiffimage.h"
#include "formats/libtiff/tiffpicture.h"
#include "formats/tiff/tiffstructure.h"

namespace {

const std::string& scratchFile() {
  static const std::string name = "/tmp/lumeno-fuzz-libtiff-" + std::to_string(::getpid()) + ".tif";
  return name;
}

bool writeScratch(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(scratchFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data, size) == ssize_t(size);
  ::close(fd);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  const TDecodeLimits limits{16};
  (void)ReadTiffStructure(ByteSpan(data, size));
  TLibTiffBitmap fromMemory;
  fromMemory.SetDecodeLimits(limits);
  bool memoryRead = true;
  try {
    fromMemory.LoadFromStream(ByteSpan(data, size));
  } catch (const ELibTiffError&) {
    memoryRead = false;
  }
  if (!writeScratch(data, size)) return 0;
  TBitmap fromFile;
  TTiffMessageCollector messages;
  const bool fileRead = ReadTiffPicture(scratchFile(), fromFile, messages, limits);
  if (fileRead && !messages.Messages.empty()) __builtin_trap();
  // The library reads a mapped file as it reads the same bytes in memory.
  TBitmap direct;
  bool directRead = true;
  try {
    DecodeTiffFileWithLibrary(scratchFile(), direct, limits);
  } catch (const ELibTiffError&) {
    directRead = false;
  }
  if (directRead != memoryRead || (memoryRead && !(direct == static_cast<const TBitmap&>(fromMemory))))
    __builtin_trap();
  return 0;
}
