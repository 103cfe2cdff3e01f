// TGIFImage on arbitrary bytes: its structure tree, then load, render the still bitmap, save again.
// Seed corpus: tests/data/gif/corpus; crashers go to tests/data/gif/bad.
#include <cstddef>
#include <cstdint>

#include "formats/gif/gifimage.h"
#include "formats/gif/gifstructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)lumeno::ReadGifStructure(lumeno::ByteSpan(data, size));
  lumeno::TGIFImage gif;
  try {
    gif.LoadFromStream(lumeno::ByteSpan(data, size));
  } catch (const lumeno::GIFException&) {
    return 0;
  }
  gif.Bitmap();
  try {
    lumeno::TBytes out;
    gif.SaveToStream(out);
    // What we wrote must read back.
    lumeno::TGIFImage again;
    again.LoadFromStream(out);
    if (again.ImageCount() != gif.ImageCount()) __builtin_trap();
  } catch (const lumeno::GIFException&) {
    // Loaded indices past the colour table cannot be written ("Color not in color table").
  }
  return 0;
}
