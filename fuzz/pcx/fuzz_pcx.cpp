// libFuzzer target: any byte string through the PCX structure tree and decoder.
#include <cstddef>
#include <cstdint>

#include "formats/pcx/pcx.h"
#include "formats/pcx/pcxstructure.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)lumeno::ReadPcxStructure(lumeno::ByteSpan(data, size));
  lumeno::TPCXBitmap bitmap;
  try {
    bitmap.LoadFromStream(lumeno::ByteSpan(data, size));
  } catch (const lumeno::EInvalidGraphic&) {
    // Refusals are the expected outcome for most inputs.
  }
  return 0;
}
