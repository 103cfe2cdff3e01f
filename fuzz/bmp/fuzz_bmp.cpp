// libFuzzer target: any byte string through the BMP reader, its structure
// tree (the same reader with an observer), and a decoded picture written back
// and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap.h"
#include "platform/bmpstructure.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)lumeno::ReadBmpStructure(lumeno::ByteSpan(data, size));
  lumeno::TBitmap bitmap;
  try {
    bitmap.LoadFromStream(lumeno::ByteSpan(data, size));
  } catch (const lumeno::EInvalidGraphic&) {
    return 0;  // refusals are the expected outcome for most inputs
  }
  lumeno::TBytes written;
  bitmap.SaveToStream(written);
  lumeno::TBitmap again;
  again.LoadFromStream(written);
  if (!(again == bitmap)) std::abort();  // what we write we must read back unchanged
  return 0;
}
