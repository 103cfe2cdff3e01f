// TGIFImage writing: the stream layout of GIF89a (17. Header through 27.
// Trailer); the LZW image data itself comes from gifencoder.
#include <algorithm>

#include "formats/gif/gifencoder.h"
#include "formats/gif/gifimage.h"

namespace lumeno {

namespace {

void putWord(TBytes& out, unsigned v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

// The table written padded with black to 2^bits entries.
void writeColorMap(TBytes& out, const TGIFColorMap& map, int bits) {
  const int entries = 1 << bits;
  for (int i = 0; i < entries; ++i) {
    const TGIFColor c = i < map.Count() ? map.Colors[std::size_t(i)] : TGIFColor{};
    out.push_back(c.Red);
    out.push_back(c.Green);
    out.push_back(c.Blue);
  }
}

}  // namespace

void TGIFImage::SaveToStream(TBytes& out) const {
  const TGIFVersion version = Version();
  if (version == TGIFVersion::gvUnknown) throw GIFException("Unsupported GIF version");
  Progress("Saving...", 0);

  const std::size_t start = out.size();
  try {
    out.insert(out.end(), {'G', 'I', 'F', '8', version == TGIFVersion::gv89a ? std::uint8_t('9') : std::uint8_t('7'), 'a'});

    // GIF89a, 18. Logical Screen Descriptor. The colour resolution is the
    // largest table's depth; the size field describes the global table itself
    // when there is one, so that a reader takes exactly the entries written.
    const int globalBits = GlobalColorMap.BitsPerPixel();
    int largestBits = globalBits;
    for (const TGIFSubImage& f : images_) largestBits = std::max(largestBits, f.ColorMap.BitsPerPixel());
    const int resolution = std::max(largestBits, 1) - 1;
    std::uint8_t packed = std::uint8_t(resolution << 4);
    if (globalBits > 0) {
      packed |= 0x80 | (GlobalColorMap.Sorted ? 0x08 : 0) | std::uint8_t(globalBits - 1);
    } else {
      packed |= std::uint8_t(resolution);
    }
    putWord(out, unsigned(screenWidth_));
    putWord(out, unsigned(screenHeight_));
    out.push_back(packed);
    out.push_back(BackgroundColorIndex);
    out.push_back(AspectRatio);
    if (globalBits > 0) writeColorMap(out, GlobalColorMap, globalBits);

    int done = 0;
    for (const TGIFSubImage& frame : images_) {
      for (const auto& ext : frame.Extensions) ext->Write(out);

      // GIF89a, 20. Image Descriptor.
      const int localBits = frame.ColorMap.BitsPerPixel();
      std::uint8_t flags = frame.Interlaced ? 0x40 : 0;
      if (localBits > 0)
        flags |= 0x80 | (frame.ColorMap.Sorted ? 0x20 : 0) | std::uint8_t(localBits - 1);
      out.push_back(0x2C);
      putWord(out, frame.Left);
      putWord(out, frame.Top);
      putWord(out, frame.Width);
      putWord(out, frame.Height);
      out.push_back(flags);
      if (localBits > 0) writeColorMap(out, frame.ColorMap, localBits);

      const std::size_t pixels = std::size_t(frame.Width) * frame.Height;
      if (frame.Data.size() < pixels) throw GIFException("Bitmap image is not valid");
      int colorCount = 256, bits = 8;
      if (localBits > 0) {
        colorCount = frame.ColorMap.Count();
        bits = localBits;
      } else if (globalBits > 0) {
        colorCount = GlobalColorMap.Count();
        bits = globalBits;
      }
      WriteLZWImageData(out, frame.Data.data(), frame.Width, frame.Height, colorCount, bits,
                        frame.Interlaced);
      ++done;
      Progress("Saving...", done * 100 / int(images_.size()));
    }
    for (const auto& ext : TrailingExtensions) ext->Write(out);
    out.push_back(0x3B);
  } catch (...) {
    out.resize(start);
    throw;
  }
  Progress("Saving...", 100);
}

}  // namespace lumeno
