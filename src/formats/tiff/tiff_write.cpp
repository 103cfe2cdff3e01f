// Writing a bitmap as an uncompressed, one-strip, little-endian TIFF file.
// Palette bitmaps (4 and 8 bits) get the palette-colour layout, everything
// else the RGB layout; the data comes first and the directory last, whose
// offset is patched into the header at the end.
#include <cstring>
#include <exception>
#include <new>

#include "formats/tiff/tiff.h"
#include "platform/errors.h"
#include "platform/fileio.h"

namespace lumeno {

namespace {

// ASCII values end in a NUL, which other readers insist on (count 11).
const char kSoftware[11] = "Quellivant";
constexpr std::uint32_t kResolutionNumerator = 877;
constexpr std::uint32_t kResolutionDenominator = 10;
constexpr std::uint16_t kEntryCount = 15;
constexpr std::size_t kDirectorySize = 2 + kEntryCount * 12 + 4;

class TWriter {
 public:
  explicit TWriter(std::size_t size) : out_(size, 0) {}

  void Put16(std::size_t at, std::uint16_t v) {
    out_[at] = std::uint8_t(v);
    out_[at + 1] = std::uint8_t(v >> 8);
  }
  void Put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  }
  void PutHeader() {
    out_[0] = 'I';
    out_[1] = 'I';
    Put16(2, 42);
  }
  void PutRational(std::size_t at) {
    Put32(at, kResolutionNumerator);
    Put32(at + 4, kResolutionDenominator);
  }
  void PutSoftware(std::size_t at) { std::memcpy(out_.data() + at, kSoftware, sizeof kSoftware); }

  // Starts the directory at `at`; entries follow in ascending tag order.
  void BeginDirectory(std::size_t at) {
    directory_ = at;
    entry_ = at + 2;
    Put16(at, kEntryCount);
  }
  void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    Put16(entry_, tag);
    Put16(entry_ + 2, type);
    Put32(entry_ + 4, count);
    if (type == TiffTypeShort && count == 1)
      Put16(entry_ + 8, std::uint16_t(value));  // left-justified in the field
    else
      Put32(entry_ + 8, value);
    entry_ += 12;
  }
  // Next-directory offset 0, then the header's directory offset.
  TBytes Finish() {
    Put32(entry_, 0);
    Put32(4, std::uint32_t(directory_));
    return std::move(out_);
  }

  std::uint8_t* At(std::size_t at) { return out_.data() + at; }

 private:
  TBytes out_;
  std::size_t directory_ = 0;
  std::size_t entry_ = 0;
};

[[noreturn]] void tooLarge() { throw EInvalidGraphic("Bitmap is too large for a TIFF file"); }

TBytes encodePalette(const TBitmap& bitmap) {
  const int bits = bitmap.BitsPerPixel();
  const std::uint32_t colours = 1u << bits;
  std::uint32_t width = std::uint32_t(bitmap.Width());
  const std::uint32_t height = std::uint32_t(bitmap.Height());
  std::uint32_t rowBytes = width;
  if (bits == 4) {
    // Whole bytes of pixel pairs only, and the width written to match.
    width &= ~3u;
    rowBytes = width / 2;
  }
  const std::size_t colorMap = 8;
  const std::size_t xResolution = colorMap + 6 * colours;
  const std::size_t yResolution = xResolution + 8;
  const std::size_t software = yResolution + 8;
  const std::size_t pixels = software + sizeof kSoftware + 1;  // kept on a word boundary
  const std::uint64_t pixelBytes = std::uint64_t(rowBytes) * height;
  const std::uint64_t directory = pixels + pixelBytes;
  if (directory + kDirectorySize > 0xFFFFFFFFu) tooLarge();

  TWriter w(std::size_t(directory) + kDirectorySize);
  w.PutHeader();
  const TPalette& palette = bitmap.Palette();
  for (std::uint32_t i = 0; i < colours; ++i) {
    const TRGBQuad q = i < palette.size() ? palette[i] : TRGBQuad{};
    // Scaled by 257, so 255 becomes full scale 65535; the high byte stays the 8-bit value.
    w.Put16(colorMap + 2 * i, std::uint16_t(q.Red * 257));
    w.Put16(colorMap + 2 * (colours + i), std::uint16_t(q.Green * 257));
    w.Put16(colorMap + 2 * (2 * colours + i), std::uint16_t(q.Blue * 257));
  }
  w.PutRational(xResolution);
  w.PutRational(yResolution);
  w.PutSoftware(software);
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(w.At(pixels + std::size_t(y) * rowBytes), bitmap.ScanLine(int(y)), rowBytes);

  w.BeginDirectory(std::size_t(directory));
  w.Entry(TagNewSubfileType, TiffTypeLong, 1, 0);
  w.Entry(TagImageWidth, TiffTypeShort, 1, width);
  w.Entry(TagImageLength, TiffTypeShort, 1, height);
  w.Entry(TagBitsPerSample, TiffTypeShort, 1, std::uint32_t(bits));
  w.Entry(TagCompression, TiffTypeShort, 1, 1);
  w.Entry(TagPhotometricInterpretation, TiffTypeShort, 1, 3);
  w.Entry(TagStripOffsets, TiffTypeLong, 1, std::uint32_t(pixels));
  w.Entry(TagSamplesPerPixel, TiffTypeShort, 1, 1);
  w.Entry(TagRowsPerStrip, TiffTypeLong, 1, height);
  w.Entry(TagStripByteCounts, TiffTypeLong, 1, std::uint32_t(pixelBytes));
  w.Entry(TagXResolution, TiffTypeRational, 1, std::uint32_t(xResolution));
  w.Entry(TagYResolution, TiffTypeRational, 1, std::uint32_t(yResolution));
  w.Entry(TagResolutionUnit, TiffTypeShort, 1, 2);
  w.Entry(TagSoftware, TiffTypeAscii, sizeof kSoftware, std::uint32_t(software));
  w.Entry(TagColorMap, TiffTypeShort, 3 * colours, std::uint32_t(colorMap));
  return w.Finish();
}

TBytes encodeRgb(const TBitmap& bitmap) {
  const int bits = bitmap.BitsPerPixel();
  const std::uint32_t width = std::uint32_t(bitmap.Width());
  const std::uint32_t height = std::uint32_t(bitmap.Height());
  // Header, two rationals, three bits-per-sample values, the software name.
  const std::size_t pixels = 30 + sizeof kSoftware + 1;  // 42: kept on a word boundary
  const std::uint64_t rowBytes = std::uint64_t(width) * 3;
  const std::uint64_t pixelBytes = rowBytes * height;
  const std::uint64_t directory = pixels + pixelBytes;
  if (directory + kDirectorySize > 0xFFFFFFFFu) tooLarge();

  TWriter w(std::size_t(directory) + kDirectorySize);
  w.PutHeader();
  w.PutRational(8);
  w.PutRational(16);
  w.Put16(24, 8);
  w.Put16(26, 8);
  w.Put16(28, 8);
  w.PutSoftware(30);
  const int step = bits == 32 ? 4 : 3;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = bitmap.ScanLine(int(y));
    std::uint8_t* dst = w.At(pixels + std::size_t(y) * std::size_t(rowBytes));
    for (std::uint32_t x = 0; x < width; ++x, src += step, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }

  w.BeginDirectory(std::size_t(directory));
  w.Entry(TagNewSubfileType, TiffTypeLong, 1, 0);
  w.Entry(TagImageWidth, TiffTypeShort, 1, width);
  w.Entry(TagImageLength, TiffTypeShort, 1, height);
  w.Entry(TagBitsPerSample, TiffTypeShort, 3, 24);
  w.Entry(TagCompression, TiffTypeShort, 1, 1);
  w.Entry(TagPhotometricInterpretation, TiffTypeShort, 1, 2);
  w.Entry(TagStripOffsets, TiffTypeLong, 1, std::uint32_t(pixels));
  w.Entry(TagSamplesPerPixel, TiffTypeShort, 1, 3);
  w.Entry(TagRowsPerStrip, TiffTypeLong, 1, height);
  w.Entry(TagStripByteCounts, TiffTypeLong, 1, std::uint32_t(pixelBytes));
  w.Entry(TagXResolution, TiffTypeRational, 1, 8);
  w.Entry(TagYResolution, TiffTypeRational, 1, 16);
  w.Entry(TagPlanarConfiguration, TiffTypeShort, 1, 1);
  w.Entry(TagResolutionUnit, TiffTypeShort, 1, 2);
  w.Entry(TagSoftware, TiffTypeAscii, sizeof kSoftware, 30);
  return w.Finish();
}

}  // namespace

TBytes EncodeBitmapAsTiff(const TBitmap& bitmap) {
  const int bits = bitmap.BitsPerPixel();
  if (bits == 1) return {};
  // The SHORT width and height fields hold at most 65535.
  if (bitmap.Width() > 65535 || bitmap.Height() > 65535) tooLarge();
  if (bits == 4 || bits == 8) return encodePalette(bitmap);
  if (bits == 15 || bits == 16) {
    // The RGB layout takes 3 or 4 bytes per pixel: widen 5-5-5 and 5-6-5 first.
    TBitmap wide(bitmap);
    wide.SetPixelFormat(TPixelFormat::pf24bit);
    return encodeRgb(wide);
  }
  return encodeRgb(bitmap);
}

bool WriteBitmapAsTiff(const TBitmap& bitmap, const std::string& fileName, TTiffMessageSink& sink) {
  try {
    const TBytes data = EncodeBitmapAsTiff(bitmap);
    WriteFileAtomically(fileName, data);
    return true;
  } catch (const std::bad_alloc&) {
    sink.Message("Out of memory");
    return false;
  } catch (const std::exception& e) {
    sink.Message(e.what());
    return false;
  }
}

}  // namespace lumeno
