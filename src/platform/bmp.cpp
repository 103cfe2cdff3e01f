// Windows BMP files: the file header around a device-independent bitmap
// (platform/dib.h reads the bitmap itself), and writing BI_RGB (BI_BITFIELDS
// for 5-6-5), after the Windows GDI documentation of BITMAPFILEHEADER.
//
// Choices for damaged files (those for the bitmap itself are in dib.h):
//  - bfOffBits is trusted only when it points at or after the colour table and
//    inside the file. When it points before the end of the colour table the
//    pixels are taken to start where it says if that is still after the header
//    (the table is cut to the entries that fit), else right after the table.
//    An offset at or past the end of the file is refused.
#include <algorithm>
#include <limits>

#include "platform/bitmap.h"
#include "platform/bytereader.h"
#include "platform/dib.h"
#include "platform/errors.h"

namespace lumeno {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

[[noreturn]] void invalid() { throw EInvalidGraphic(SInvalidBitmap); }

void put16(TBytes& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(TBytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A 128-bit count in decimal.
std::string decimal(unsigned __int128 v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + int(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

}  // namespace

void TBitmap::LoadFromStream(ByteSpan d) { Load(d, nullptr); }

void TBitmap::ReadLayout(ByteSpan data, TReadObserver& observer) {
  TBitmap bitmap;
  bitmap.Load(data, &observer);
}

// With an observer every part read is reported and the pixels are not
// decoded: the layout is wanted, not the picture.
void TBitmap::Load(ByteSpan d, TReadObserver* o) {
  const TByteReader r(d, [](std::size_t) { invalid(); }, o);
  if (d.size() < 2 || d[0] != 'B' || d[1] != 'M')
    r.Refuse(SInvalidBitmap, [] { return std::string("The file does not start with \"BM\""); });
  if (d.size() < kFileHeaderSize) {
    r.Cut(0, d.size(), "File header");
    r.Refuse(SInvalidBitmap, [] { return RunsPastEndMessage("File header", 0); });
  }
  r.Open(0, "File header", {}, kFileHeaderSize);
  r.Field(0, 2, "bfType", "BM");
  r.U32At(2, "bfSize");
  r.U16At(6, "bfReserved1");
  r.U16At(8, "bfReserved2");
  const std::uint32_t offBits = r.U32At(10, "bfOffBits");
  r.Close(kFileHeaderSize);
  const TDibHeader hd = ReadDibHeader(r, kFileHeaderSize, "file");
  const std::int64_t width = hd.Width, height = hd.TopDown() ? -hd.Height : hd.Height;
  CheckDib(r, hd, width, height);
  const int bits = hd.BitCount;

  // Colour table.
  std::size_t entries = DibIndexedEntries(r, hd);
  std::size_t dataStart = hd.TableOffset + entries * hd.EntrySize;
  if (offBits >= dataStart) {
    dataStart = offBits;
  } else if (offBits > hd.TableOffset) {
    // The table is shorter than its count says; the offset is the better witness.
    entries = (offBits - hd.TableOffset) / hd.EntrySize;
    dataStart = offBits;
  }
  if (dataStart > d.size()) {
    if (dataStart != offBits) {
      if (o) o->Cut(hd.TableOffset, d.size() - hd.TableOffset, "Colour table", std::to_string(entries) + " entries");
      r.Refuse(SInvalidBitmap, [&] { return RunsPastEndMessage("Colour table", hd.TableOffset); });
    }
    r.Refuse(SInvalidBitmap, [&] { return "The pixels' offset " + std::to_string(offBits) + " lies past the end of the file"; });
  }
  if (bits <= 8 && entries == 0)
    r.Refuse(SInvalidBitmap, [&] { return "The pixels' offset " + std::to_string(offBits) + " leaves no room for the colour table"; });
  const ByteSpan data = d.subspan(dataStart);
  TPalette palette;
  std::size_t at = hd.TableOffset;
  if (entries > 0) {
    palette = ReadColourTable(r, at, entries, hd.EntrySize);
    at += entries * hd.EntrySize;
  } else if (o && hd.ColorsUsed > 0 && dataStart > at) {
    // A table for displays of fewer colours: passed over.
    const std::size_t fits = std::min<std::size_t>(hd.ColorsUsed, (dataStart - at) / hd.EntrySize);
    if (fits > 0) ReadColourTable(r, at, fits, hd.EntrySize);
    at += fits * hd.EntrySize;
  }
  if (dataStart > at) r.Field(at, dataStart - at, "Bytes before the pixels");

  // Rows padded to 4 bytes. Rows too long for 32 bits are refused only after
  // the size check, so a file too short for its pixels is told so first.
  const std::int64_t fileStride = ((width * bits + 31) / 32) * 4;
  const auto pixelsValue = [&] {
    return std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(bits) + " bits per pixel";
  };
  if (o && hd.Rle()) {
    o->Field(dataStart, data.size(), "Pixels", pixelsValue());
  } else if (o) {
    // Rows are listed while the list stays in proportion to a picture; every
    // row but the last in full, the last may lack its padding.
    const std::int64_t lastRow = (width * bits + 7) / 8;
    o->Open(dataStart, "Pixels", pixelsValue(), 0);
    const std::uint64_t stride = std::uint64_t(fileStride);
    for (std::int64_t row = 0; row < height && row < 65536; ++row) {
      const std::uint64_t start = std::uint64_t(row) * stride;
      const std::uint64_t needed = row + 1 < height ? stride : std::uint64_t(lastRow);
      if (start + needed > data.size()) break;
      const std::uint64_t length = std::min<std::uint64_t>(stride, data.size() - start);
      o->Field(dataStart + std::size_t(start), std::size_t(length), ("Row " + std::to_string(row)).c_str(), {});
    }
    const auto whole = static_cast<unsigned __int128>(fileStride) * std::uint64_t(height);
    o->Close(dataStart + std::size_t(std::min<unsigned __int128>(whole, data.size())));
  }
  if (!DibPixelsFit(hd, width, height, data.size())) {
    r.Refuse(SInvalidBitmap, [&] {
      if (hd.Rle())
        return std::to_string(data.size()) + " bytes of run-length encoded pixels cannot describe " + pixelsValue();
      return "The pixels need " + decimal(DibPixelBytesNeeded(hd, width, height)) + " bytes, the file holds " +
             std::to_string(data.size());
    });
  }
  if (RowBytes(int(width), bits) < 0)
    r.Refuse(SInvalidBitmap, [&] { return "Rows of " + std::to_string(width) + " pixels are too long"; });
  if (offBits >= d.size())
    r.Refuse(SInvalidBitmap, [&] { return "The pixels' offset " + std::to_string(offBits) + " lies at or past the end of the file"; });
  if (o) return;
  // A picture its file could hold may still be more than the user allows.
  if (!DecodeLimits().Allows(std::uint64_t(width), std::uint64_t(height)))
    throw EInvalidGraphic(PictureTooLargeMessage(std::uint64_t(width), std::uint64_t(height), DecodeLimits()));
  TBitmap out = DecodeDibPixels(hd, width, height, std::move(palette), data);
  out.SetResolution(hd.XPelsPerMeter, hd.YPelsPerMeter);
  *this = std::move(out);
}

void TBitmap::SaveToStream(TBytes& out) const {
  if (Empty()) throw EInvalidGraphic(SInvalidBitmap);
  const int bits = BitsPerPixel();
  const std::int64_t stride = RowBytes(width_, bits);
  if (stride < 0 || stride != stride_ || pixels_.size() < std::size_t(stride) * height_) invalid();

  TPalette palette;
  if (IsIndexed()) {
    palette = palette_.empty() ? TBitmap(1, 1, format_).palette_ : palette_;
    palette.resize(std::min(palette.size(), std::size_t(1) << bits));
  }
  const bool bitfields = format_ == TPixelFormat::pf16bit;
  const std::uint64_t offBits =
      kFileHeaderSize + kInfoHeaderSize + (bitfields ? 12 : 0) + 4 * palette.size();
  const std::uint64_t imageSize = std::uint64_t(stride) * std::uint64_t(height_);
  const std::uint64_t fileSize = offBits + imageSize;
  // bfSize and biSizeImage are 32-bit fields.
  if (fileSize > std::numeric_limits<std::uint32_t>::max())
    throw EInvalidGraphic("Bitmap is too large to save");

  out.reserve(out.size() + std::size_t(fileSize));
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  put32(out, std::uint32_t(fileSize));
  put32(out, 0);  // reserved
  put32(out, std::uint32_t(offBits));
  // BITMAPINFOHEADER
  put32(out, kInfoHeaderSize);
  put32(out, std::uint32_t(width_));
  put32(out, std::uint32_t(height_));  // positive: rows bottom-up
  put16(out, 1);
  put16(out, std::uint32_t(bits));
  put32(out, bitfields ? kBiBitfields : kBiRgb);
  put32(out, std::uint32_t(imageSize));
  put32(out, 0);  // no resolution
  put32(out, 0);
  put32(out, std::uint32_t(palette.size()));
  put32(out, 0);  // all colours important
  if (bitfields) {
    put32(out, 0xF800);
    put32(out, 0x07E0);
    put32(out, 0x001F);
  }
  for (const TRGBQuad& q : palette) {
    out.push_back(q.Blue);
    out.push_back(q.Green);
    out.push_back(q.Red);
    out.push_back(0);
  }
  for (int y = height_ - 1; y >= 0; --y) {
    const std::uint8_t* row = ScanLine(y);
    out.insert(out.end(), row, row + stride);
  }
}

}  // namespace lumeno
