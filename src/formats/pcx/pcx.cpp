#include "formats/pcx/pcx.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bytereader.h"
#include "platform/errors.h"

namespace lumeno {

namespace {

// A run byte yields at most 63 bytes for 2 bytes read, so a complete file can
// never describe more than ~32 output bytes per input byte. Truncated files
// still load (their missing pixels are 0), hence the generous factor and the
// fixed allowance for tiny files; beyond that a header's size is a lie and is
// refused before anything is allocated.
constexpr std::uint64_t MaxOutputPerInputByte = 64;
constexpr std::uint64_t SmallImageAllowance = 1u << 20;

[[noreturn]] void refuse() { throw EInvalidGraphic(SInvalidBitmap); }

// Run-length reader shared by both kinds. The input position persists from
// line to line; a run never carries into the next line.
class TDecoder {
 public:
  TDecoder(ByteSpan data, const TPCXHeader& header, int width, int height)
      : data_(data), header_(header), width_(width), height_(height) {}
  virtual ~TDecoder() = default;

  virtual TPixelFormat Format() const = 0;
  virtual TPalette ReadPalette() const = 0;
  virtual void DecodeRows(TBitmap& bitmap) = 0;

 protected:
  // Decodes until at least `count` bytes are produced or the file ends;
  // returns the number produced (less than `count` only at the end of file).
  std::size_t DecodeLine(std::uint8_t* out, std::size_t count) {
    const std::uint8_t* in = data_.data();
    const std::size_t size = data_.size();
    std::size_t pos = pos_;
    std::size_t produced = 0;
    while (produced < count && pos < size) {
      const std::uint8_t b = in[pos++];
      if (b < 0xC0) {
        out[produced++] = b;
        continue;
      }
      // 0xC0..0xFF: a count of 0..63 for the byte that follows; a count of 0
      // still consumes that byte.
      if (pos >= size) break;
      const std::uint8_t value = in[pos++];
      const std::size_t run = std::min<std::size_t>(b - 0xC0, count - produced);
      std::memset(out + produced, value, run);
      produced += run;
    }
    pos_ = pos;
    return produced;
  }

  ByteSpan data_;
  const TPCXHeader& header_;
  int width_;
  int height_;

 private:
  std::size_t pos_ = PCXImageDataOffset;
};

class TDecoder256 final : public TDecoder {
 public:
  using TDecoder::TDecoder;

  TPixelFormat Format() const override { return TPixelFormat::pf8bit; }

  // VGA palette: a 12 marker 769 bytes before the end, then 256 triples.
  TPalette ReadPalette() const override {
    TPalette palette(256);
    const std::size_t size = data_.size();
    if (size >= 769 && data_[size - 769] == 12) {
      const std::uint8_t* p = data_.data() + size - 768;
      for (int i = 0; i < 256; ++i) palette[i] = RGBQuad(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
    } else {
      // Without the marker the colours are unknown; a grey ramp keeps the
      // picture recognisable.
      for (int i = 0; i < 256; ++i) palette[i] = RGBQuad(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
    }
    return palette;
  }

  void DecodeRows(TBitmap& bitmap) override {
    const std::size_t bytesPerLine = header_.BytesPerLine;
    const std::size_t width = std::size_t(width_);
    const std::size_t stride = std::size_t(bitmap.Stride());
    std::vector<std::uint8_t> line;
    if (bytesPerLine > stride) line.resize(bytesPerLine);
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = bitmap.ScanLine(y);
      if (bytesPerLine <= stride) {
        // Decode straight into the row (it starts zeroed), then drop the
        // filler bytes past the width.
        DecodeLine(row, bytesPerLine);
        if (bytesPerLine > width) std::memset(row + width, 0, bytesPerLine - width);
      } else {
        const std::size_t got = DecodeLine(line.data(), bytesPerLine);
        std::memcpy(row, line.data(), std::min(width, got));
      }
    }
  }
};

// Spreads one plane byte over 8 packed 4-bit pixels, most significant bit
// first, the first pixel of each pair in the high nibble.
struct TPlaneTables {
  std::uint32_t spread[4][256];
  TPlaneTables() {
    for (int plane = 0; plane < 4; ++plane)
      for (int b = 0; b < 256; ++b) {
        std::uint8_t out[4] = {0, 0, 0, 0};
        for (int j = 0; j < 8; ++j) {
          const int bit = (b >> (7 - j)) & 1;
          out[j / 2] |= std::uint8_t((bit << plane) << ((j % 2 == 0) ? 4 : 0));
        }
        std::memcpy(&spread[plane][b], out, 4);
      }
  }
};

class TDecoder16 final : public TDecoder {
 public:
  using TDecoder::TDecoder;

  TPixelFormat Format() const override { return TPixelFormat::pf4bit; }

  TPalette ReadPalette() const override {
    TPalette palette(16);
    for (int i = 0; i < 16; ++i)
      palette[i] = RGBQuad(header_.Palette[3 * i], header_.Palette[3 * i + 1], header_.Palette[3 * i + 2]);
    return palette;
  }

  void DecodeRows(TBitmap& bitmap) override {
    static const TPlaneTables tables;
    const std::size_t bytesPerLine = header_.BytesPerLine;
    const std::size_t lineSize = 4 * bytesPerLine;
    const std::size_t width = std::size_t(width_);
    const std::size_t neededBytes = (width + 1) / 2;
    // Groups of 8 pixels (4 output bytes) that the line supplies and the row needs.
    const std::size_t groups = std::min(bytesPerLine, (width + 7) / 8);
    std::vector<std::uint8_t> line(lineSize);
    const std::uint8_t* p0 = line.data();
    const std::uint8_t* p1 = p0 + bytesPerLine;
    const std::uint8_t* p2 = p1 + bytesPerLine;
    const std::uint8_t* p3 = p2 + bytesPerLine;
    for (int y = 0; y < height_; ++y) {
      const std::size_t got = DecodeLine(line.data(), lineSize);
      if (got < lineSize) std::memset(line.data() + got, 0, lineSize - got);
      std::uint8_t* row = bitmap.ScanLine(y);
      // The row is a multiple of 4 bytes, so whole groups always fit in it.
      for (std::size_t i = 0; i < groups; ++i) {
        const std::uint32_t packed = tables.spread[0][p0[i]] | tables.spread[1][p1[i]] |
                                     tables.spread[2][p2[i]] | tables.spread[3][p3[i]];
        std::memcpy(row + 4 * i, &packed, 4);
      }
      // Filler pixels past the width are dropped.
      const std::size_t written = 4 * groups;
      if (written > neededBytes) std::memset(row + neededBytes, 0, written - neededBytes);
      if ((width & 1) && neededBytes <= written) row[neededBytes - 1] &= 0xF0;
    }
  }
};

}  // namespace

bool ReadPCXHeader(ByteSpan data, TPCXHeader& h) {
  if (data.size() < PCXHeaderReadSize) return false;
  const TByteReader r(data, [](std::size_t) { refuse(); });
  h.Manufacturer = r.U8At(0);
  h.Version = r.U8At(1);
  h.Encoding = r.U8At(2);
  h.BitsPerPixel = r.U8At(3);
  h.XMin = r.U16At(4);
  h.YMin = r.U16At(6);
  h.XMax = r.U16At(8);
  h.YMax = r.U16At(10);
  h.HResolution = r.U16At(12);
  h.VResolution = r.U16At(14);
  std::memcpy(h.Palette.data(), r.BytesAt(16, 48), 48);
  h.Reserved = r.U8At(64);
  h.Planes = r.U8At(65);
  h.BytesPerLine = r.U16At(66);
  h.PaletteInfo = r.U16At(68);
  return true;
}

TPCXVariant PCXVariantOf(const TPCXHeader& h) {
  if (h.Manufacturer != 10) return TPCXVariant::None;
  if (h.BitsPerPixel == 8 && h.Planes == 1) return TPCXVariant::Colors256;
  if (h.BitsPerPixel == 1 && h.Planes == 4) return TPCXVariant::Colors16;
  return TPCXVariant::None;
}

void DecodePCX(ByteSpan data, TBitmap& bitmap, TPCXHeader* headerOut, const TDecodeLimits& limits) {
  TPCXHeader header;
  if (!ReadPCXHeader(data, header)) refuse();
  const TPCXVariant variant = PCXVariantOf(header);
  if (variant == TPCXVariant::None) refuse();

  // The fields are unsigned; Xmax < Xmin gives no picture at all.
  const int width = int(header.XMax) - int(header.XMin) + 1;
  const int height = int(header.YMax) - int(header.YMin) + 1;
  if (width <= 0 || height <= 0) refuse();

  const int bits = variant == TPCXVariant::Colors256 ? 8 : 4;
  const std::int64_t rowBytes = RowBytes(width, bits);
  if (rowBytes <= 0) refuse();
  const std::uint64_t imageBytes = std::uint64_t(rowBytes) * std::uint64_t(height);
  const std::uint64_t available = data.size() > PCXImageDataOffset ? data.size() - PCXImageDataOffset : 0;
  if (imageBytes > available * MaxOutputPerInputByte + SmallImageAllowance) refuse();
  if (!limits.Allows(std::uint64_t(width), std::uint64_t(height)))
    throw EInvalidGraphic(PictureTooLargeMessage(std::uint64_t(width), std::uint64_t(height), limits));

  std::unique_ptr<TDecoder> decoder;
  if (variant == TPCXVariant::Colors256)
    decoder = std::make_unique<TDecoder256>(data, header, width, height);
  else
    decoder = std::make_unique<TDecoder16>(data, header, width, height);

  TBitmap result;
  result.Reset(width, height, decoder->Format());
  result.SetPalette(decoder->ReadPalette());
  decoder->DecodeRows(result);

  bitmap = std::move(result);
  if (headerOut) *headerOut = header;
}

void TPCXBitmap::LoadFromStream(ByteSpan data) {
  TPCXHeader header;
  const TDecodeLimits limits = DecodeLimits();
  DecodePCX(data, *this, &header, limits);
  SetDecodeLimits(limits);
  header_ = header;
  variant_ = PCXVariantOf(header);
}

void RegisterPCXFormat() {
  for (const auto& format : TPicture::FileFormats())
    if (format.extension == "PCX" && format.description == "PCX Files") return;
  TPicture::RegisterFileFormat("PCX", "PCX Files", [] { return std::make_unique<TPCXBitmap>(); });
}

}  // namespace lumeno
