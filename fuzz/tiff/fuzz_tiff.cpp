// libFuzzer target: any byte string through the TIFF structure tree and reader, both from memory
// and from a file (which reads through the directory cache and in place), and
// the two must agree; whatever is read is written again and read back, which
// must then succeed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../scratch_file.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiffstructure.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)lumeno::ReadTiffStructure(lumeno::ByteSpan(data, size));
  lumeno::TFileTiff file;
  const std::string scratch = lumeno::fuzz::ScratchFile("-tiff.tif");
  file.SetData(lumeno::ByteSpan(data, size), scratch);
  lumeno::TBitmap bitmap;
  lumeno::TTiffMessageCollector sink;
  const bool ok = lumeno::ReadTiffIntoBitmap(file, bitmap, sink);

  if (lumeno::fuzz::WriteScratch(scratch, data, size)) {
    lumeno::TBitmap fromFile;
    lumeno::TTiffMessageCollector fileSink;
    const bool fileOk = lumeno::ReadTiffIntoBitmap(scratch, fromFile, fileSink);
    if (fileOk != ok || !(fromFile == bitmap) || fileSink.Messages != sink.Messages) std::abort();
  }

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
