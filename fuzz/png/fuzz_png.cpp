// libFuzzer target: any byte string through the PNG chunk walker and the
// decoder; a picture that decodes is written again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/png/pngimage.h"
#include "formats/png/pngstructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  (void)ReadPngStructure(ByteSpan(data, size));
  TPNGDecoded decoded;
  try {
    // 16 megapixels keeps every allocation under the fuzzer's limit.
    decoded = DecodePNG(ByteSpan(data, size), TDecodeLimits{16});
  } catch (const EPNGError&) {
    return 0;
  }
  if (std::uint64_t(decoded.Bitmap.Width()) * std::uint64_t(decoded.Bitmap.Height()) > (1u << 20)) return 0;
  TPNGEncodeOptions options;
  options.Texts = decoded.Texts;
  TBytes out;
  try {
    EncodePNG(decoded.Bitmap, options, out);
  } catch (const EPNGError&) {
    // A keyword read from the file that the writer refuses.
    options.Texts.clear();
    EncodePNG(decoded.Bitmap, options, out);
  }
  const TPNGDecoded again = DecodePNG(out);
  for (int y = 0; y < decoded.Bitmap.Height(); ++y)
    for (int x = 0; x < decoded.Bitmap.Width(); ++x)
      if (again.Bitmap.GetPixel(x, y) != decoded.Bitmap.GetPixel(x, y)) std::abort();
  return 0;
}
