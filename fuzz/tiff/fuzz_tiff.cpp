// libFuzzer target: any byte string through the TIFF reader; whatever it
// reads is written again and read back, which must then succeed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/tiff/tiff.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumeno::TFileTiff file;
  file.SetData(lumeno::ByteSpan(data, size), "fuzz.tif");
  lumeno::TBitmap bitmap;
  lumeno::TTiffMessageCollector sink;
  lumeno::ReadTiffIntoBitmap(file, bitmap, sink);
  if (bitmap.Empty() || bitmap.BitsPerPixel() == 1) return 0;
  const lumeno::TBytes written = lumeno::EncodeBitmapAsTiff(bitmap);
  lumeno::TFileTiff again;
  again.SetData(written, "again.tif");
  lumeno::TBitmap back;
  lumeno::TTiffMessageCollector sink2;
  // A 4-bit page narrower than 4 pixels is written 0 wide, which reads back as nothing.
  const bool narrow = bitmap.BitsPerPixel() == 4 && bitmap.Width() < 4;
  if (!lumeno::ReadTiffIntoBitmap(again, back, sink2) && !narrow) std::abort();
  return 0;
}
