// Any byte string through the libtiff reader (from memory), through the
// rule that picks our reader or libtiff (from a file, as the program reads
// it) and through the structure tree. The picture-size limit is set low so
// that each run stays small; a picture read from memory must be the one the
// library reads from the file when our reader refuses it.
#include <cstddef>
#include <cstdint>

#include "../scratch_file.h"
#include "formats/libtiff/libtiffimage.h"
#include "formats/libtiff/tiffpicture.h"
#include "formats/tiff/tiffstructure.h"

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
  const std::string scratch = fuzz::ScratchFile("-libtiff.tif");
  if (!fuzz::WriteScratch(scratch, data, size)) return 0;
  TBitmap fromFile;
  TTiffMessageCollector messages;
  const bool fileRead = ReadTiffPicture(scratch, fromFile, messages, limits);
  if (fileRead && !messages.Messages.empty()) __builtin_trap();
  // The library reads a mapped file as it reads the same bytes in memory.
  TBitmap direct;
  bool directRead = true;
  try {
    DecodeTiffFileWithLibrary(scratch, direct, limits);
  } catch (const ELibTiffError&) {
    directRead = false;
  }
  if (directRead != memoryRead || (memoryRead && !(direct == static_cast<const TBitmap&>(fromMemory))))
    __builtin_trap();
  return 0;
}
