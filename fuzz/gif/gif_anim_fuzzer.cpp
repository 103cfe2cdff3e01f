// TAnimGIFImage on arbitrary bytes: load, compose every frame, save again.
// Seed corpus: tests/data/gif/corpus; crashers go to tests/data/gif/bad.
#include <cstddef>
#include <cstdint>

#include "formats/gif/animgif.h"
#include "formats/gif/animgifcompose.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumeno::TAnimGIFImage gif;
  try {
    gif.LoadFromStream(lumeno::ByteSpan(data, size));
  } catch (const lumeno::EInvalidGraphicOperation&) {
    return 0;
  }
  lumeno::TGIFComposer composer;
  for (int n = 0; n < gif.Count() && n < 64; ++n) composer.Compose(gif, n);
  if (gif.Count() > 2) {
    lumeno::TGIFComposer seek;
    seek.Compose(gif, gif.Count() - 1);
    seek.Compose(gif, 0);
  }
  if (gif.Count() > 0) {
    lumeno::TBytes out;
    gif.SaveToStream(out);
    lumeno::TAnimGIFImage again;
    try {
      again.LoadFromStream(out);
    } catch (const lumeno::EInvalidGraphicOperation&) {
      // A screen the original's padding justified may be refused in the smaller copy.
      return 0;
    }
    if (again.Count() != gif.Count()) __builtin_trap();
  }
  return 0;
}
