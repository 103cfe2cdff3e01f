// Any byte string through the HEIF box walker and the libheif reader: every
// outcome but a picture or EHEIFError is a defect. The picture-size limit is
// set low so that each run stays small; what is fuzzed is that it holds.
#include <cstddef>
#include <cstdint>

#include "formats/heif/heifimage.h"
#include "formats/heif/heifstructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  (void)ReadHeifStructure(ByteSpan(data, size));
  THEIFBitmap bitmap;
  bitmap.SetDecodeLimits(TDecodeLimits{16});
  try {
    bitmap.LoadFromStream(ByteSpan(data, size));
  } catch (const EHEIFError&) {
    return 0;
  }
  if (bitmap.Empty() || std::uint64_t(bitmap.Width()) * std::uint64_t(bitmap.Height()) > 16000000u) __builtin_trap();
  return 0;
}
