// Feeds arbitrary bytes to the structure walker and to the control under the option sets the program's
// windows use. Every outcome but a clean picture or EJPEGException is a defect.
#include <cstddef>
#include <cstdint>

#include "formats/jpeg/jpegimage.h"
#include "formats/jpeg/jpegstructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  // The structure tree's marker walker is our own parser, unlike the decoder.
  (void)ReadJpegStructure(ByteSpan(data, size));
  TCustomJPEGImage image;
  image.SetLoading(true);
  // The last byte picks the options, so one corpus reaches them all. The
  // first byte is 0xFF in every file the library accepts, which would pin the
  // options; the decoder ignores what follows the end-of-image marker, so
  // scripts/fuzz.sh seeds each file with a byte appended for every colour count.
  const std::uint8_t pick = size ? data[size - 1] : 0;
  image.SetNumOfColors(pick % 3 == 0 ? TNumOfColors::TrueColor : pick % 3 == 1 ? TNumOfColors::_256 : TNumOfColors::_16);
  image.SetGrayScale(pick & 0x04);
  image.SetFastProcessing(pick & 0x08);
  image.SetDither((pick & 0x30) == 0x10 ? TDither::None : (pick & 0x30) == 0x20 ? TDither::Ordered : TDither::FS);
  image.SetProgressStep(1 + pick % 100);
  image.SetLoading(false);
  try {
    image.SetSource(TBytes(data, data + size));
  } catch (const EJPEGException&) {
    return 0;
  }
  // A decoded picture re-encodes (small ones only, to keep the runs quick).
  if (const TBitmap* bitmap = image.Picture().BitmapIfAny();
      bitmap && !bitmap->Empty() && std::int64_t(bitmap->Width()) * bitmap->Height() <= (1 << 20)) {
    TBytes out;
    image.SaveToStream(out);
  }
  return 0;
}
