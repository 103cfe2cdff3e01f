// libFuzzer target: any byte string through the RIFF walker, the still
// decoder and the animation decoder (whose frames the composer then draws);
// a small picture that decodes is written losslessly and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/gif/animgifcompose.h"
#include "formats/webp/webpimage.h"
#include "formats/webp/webpstructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  const ByteSpan bytes(data, size);
  (void)ReadWebPStructure(bytes);
  // 16 megapixels keeps every allocation under the fuzzer's limit.
  const TDecodeLimits limits{16};
  try {
    TAnimWebPImage animation;
    animation.SetDecodeLimits(limits);
    animation.LoadFromStream(bytes);
    TGIFComposer composer;
    for (int n = 0; n < animation.Count(); ++n) (void)composer.Compose(animation, n);
  } catch (const EWebPError&) {
  }
  TWebPDecoded decoded;
  try {
    decoded = DecodeWebP(bytes, limits);
  } catch (const EWebPError&) {
    return 0;
  }
  const TBitmap& b = decoded.Bitmap;
  if (std::uint64_t(b.Width()) * std::uint64_t(b.Height()) > (1u << 18)) return 0;
  TWebPEncodeOptions options;
  options.Lossless = true;
  options.Quality = 0;
  TBytes out;
  EncodeWebP(b, options, out);
  const TWebPDecoded again = DecodeWebP(out);
  const bool alpha = CarriesAlpha(b);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      if (again.Bitmap.GetPixel(x, y) != b.GetPixel(x, y)) std::abort();
      if (alpha && again.Bitmap.ScanLine(y)[4 * x + 3] != b.ScanLine(y)[4 * x + 3]) std::abort();
    }
  return 0;
}
