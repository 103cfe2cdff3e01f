// Any byte string through the JPEG XL container walker and the libjxl
// reader: every outcome but a picture or EJXLError is a defect. The
// picture-size limit is set low so that each run stays small.
#include <cstddef>
#include <cstdint>

#include "formats/jxl/jxlimage.h"
#include "formats/jxl/jxlstructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  (void)ReadJxlStructure(ByteSpan(data, size));
  TJXLBitmap bitmap;
  bitmap.SetDecodeLimits(TDecodeLimits{16});
  try {
    bitmap.LoadFromStream(ByteSpan(data, size));
  } catch (const EJXLError&) {
    return 0;
  }
  const int orientation = int(bitmap.Orientation());
  if (bitmap.Empty() || orientation < 1 || orientation > 8) __builtin_trap();
  return 0;
}
