// Windows BMP file images: reading every layout ordinary files use and
// writing BI_RGB (BI_BITFIELDS for 5-6-5), as described in the Windows GDI
// documentation of BITMAPFILEHEADER, BITMAPINFOHEADER, BITMAPV4HEADER,
// BITMAPV5HEADER, BITMAPCOREHEADER and "Bitmap Compression" (RLE8/RLE4), and
// in the OS/2 2.x BITMAPINFOHEADER2 description.
//
// Choices for damaged files:
//  - bfOffBits is trusted only when it points at or after the colour table and
//    inside the file. When it points before the end of the colour table the
//    pixels are taken to start where it says if that is still after the header
//    (the table is cut to the entries that fit), else right after the table.
//    An offset at or past the end of the file is refused.
//  - Uncompressed pixels must all be present; only the padding of the last row
//    may be missing. A truncated file is refused rather than shown in part.
//  - RLE data that ends early, or lacks its end-of-bitmap code, leaves the rest
//    of the image at index 0; runs and deltas beyond the row or the image are
//    dropped. Pixels skipped by deltas and end-of-line codes are index 0.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/bitmap.h"
#include "platform/bmpstructure.h"
#include "platform/errors.h"
#include "platform/structure.h"

namespace lumeno {

namespace {

constexpr std::uint32_t kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitfields = 3, kAlphaBitfields = 6;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// An RLE code pair covers at most 255 pixels; twice that per byte leaves room
// for deltas and end-of-line codes while keeping the image in proportion to the data.
constexpr std::uint64_t kMaxRlePixelsPerByte = 510;

[[noreturn]] void invalid() { throw EInvalidGraphic(SInvalidBitmap); }

// Refuses the file. Only the structure panel, which passes an observer, is
// told why; without one no text is built and the program's one message is
// raised.
template <class Why>
[[noreturn]] void refuse(TReadObserver* o, Why&& why) {
  if (o) throw EStructureStop{why()};
  invalid();
}

std::uint16_t u16(ByteSpan d, std::size_t at) {
  return std::uint16_t(d[at] | (d[at + 1] << 8));
}
std::uint32_t u32(ByteSpan d, std::size_t at) {
  return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
         (std::uint32_t(d[at + 3]) << 24);
}

void put16(TBytes& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(TBytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One channel of a BI_BITFIELDS mask.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = 32 - std::countl_zero(m >> shift);
  }
  // The channel widened or narrowed to 8 bits; narrow channels repeat their bit
  // pattern so that full scale gives 255 (5 bits: v << 3 | v >> 2).
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return std::uint8_t(v >> (bits - 8));
    std::uint32_t r = 0;
    int filled = 0;
    while (filled < 8) {
      r = (r << bits) | v;
      filled += bits;
    }
    return std::uint8_t(r >> (filled - 8));
  }
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // always positive here; topDown tells the order
  bool topDown = false;
  int planes = 0;
  int bitCount = 0;
  std::uint32_t compression = kRGB;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool haveMasks = false;
  std::size_t tableStart = 0;  // first colour table entry
  std::size_t entrySize = 4;
  std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
};

Header readHeader(ByteSpan d, TReadObserver* o) {
  if (d.size() < 2 || d[0] != 'B' || d[1] != 'M') refuse(o, [] { return std::string("The file does not start with \"BM\""); });
  if (d.size() < kFileHeaderSize) {
    if (o) o->Cut(0, d.size(), "File header", {});
    refuse(o, [] { return RunsPastEndMessage("File header", 0); });
  }
  if (o) {
    o->Open(0, "File header", {}, kFileHeaderSize);
    o->Field(0, 2, "bfType", "BM");
    o->Field(2, 4, "bfSize", std::to_string(u32(d, 2)));
    o->Field(6, 2, "bfReserved1", std::to_string(u16(d, 6)));
    o->Field(8, 2, "bfReserved2", std::to_string(u16(d, 8)));
    o->Field(10, 4, "bfOffBits", std::to_string(u32(d, 10)));
    o->Close(kFileHeaderSize);
  }
  if (d.size() < kFileHeaderSize + 4) {
    if (o) o->Cut(kFileHeaderSize, d.size() - kFileHeaderSize, "biSize", {});
    refuse(o, [] { return RunsPastEndMessage("Information header", kFileHeaderSize); });
  }
  const std::uint32_t infoSize = u32(d, 14);
  // 12: core header; 16..64: the Windows headers of 40, 52 and 56 bytes and the
  // OS/2 2.x header, which may be cut short after 16 bytes; 108: V4; 124: V5.
  const bool known = infoSize == 12 || (infoSize >= 16 && infoSize <= 64) || infoSize == 108 ||
                     infoSize == 124;
  if (!known) {
    if (o) o->Field(kFileHeaderSize, 4, "biSize", std::to_string(infoSize));
    refuse(o, [&] { return "Information header size " + std::to_string(infoSize) + " is not a known kind"; });
  }
  if (d.size() < kFileHeaderSize + infoSize) {
    if (o) o->Cut(kFileHeaderSize, d.size() - kFileHeaderSize, infoSize == 12 ? "Core header" : "Info header", {});
    refuse(o, [] { return RunsPastEndMessage("Information header", kFileHeaderSize); });
  }
  const std::size_t h = kFileHeaderSize;
  if (o) ReportDibHeader(*o, h, d.subspan(h, infoSize));
  Header hd;
  if (infoSize == 12) {
    hd.width = u16(d, h + 4);
    hd.height = u16(d, h + 6);
    hd.planes = u16(d, h + 8);
    hd.bitCount = u16(d, h + 10);
    hd.entrySize = 3;
    hd.tableStart = h + infoSize;
    return hd;
  }
  // Fields past a short OS/2 2.x header read as 0, as that description says.
  auto field32 = [&](std::size_t off) -> std::uint32_t { return off + 4 <= infoSize ? u32(d, h + off) : 0; };
  hd.width = std::int32_t(u32(d, h + 4));
  const std::int32_t height = std::int32_t(u32(d, h + 8));
  if (height == std::numeric_limits<std::int32_t>::min())
    refuse(o, [] { return std::string("The height -2147483648 has no positive counterpart"); });
  hd.topDown = height < 0;
  hd.height = height < 0 ? -std::int64_t(height) : height;
  hd.planes = u16(d, h + 12);
  hd.bitCount = u16(d, h + 14);
  hd.compression = field32(16);
  hd.colorsUsed = field32(32);
  hd.xPelsPerMeter = std::int32_t(field32(24));
  hd.yPelsPerMeter = std::int32_t(field32(28));
  const bool os2 = infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize <= 64;
  // OS/2 2.x uses 3 for Huffman 1D and 4 for RLE24: neither is read here.
  if (os2 && hd.compression != kRGB && hd.compression != kRLE8 && hd.compression != kRLE4)
    refuse(o, [&] { return "Compression " + std::to_string(hd.compression) + " of an OS/2 header is not read"; });
  std::size_t tableStart = h + infoSize;
  if (hd.compression == kBitfields || hd.compression == kAlphaBitfields) {
    if (infoSize >= 52) {
      for (int i = 0; i < 3; ++i) hd.masks[i] = u32(d, h + 40 + 4 * std::size_t(i));
      if (infoSize >= 56) hd.masks[3] = u32(d, h + 52);
    } else {
      // A 40-byte header is followed by the masks: three, or four with alpha.
      const std::size_t count = hd.compression == kAlphaBitfields ? 4 : 3;
      if (d.size() < tableStart + 4 * count) {
        if (o) o->Cut(tableStart, d.size() - tableStart, "Colour masks", {});
        refuse(o, [&] { return RunsPastEndMessage("Colour masks", tableStart); });
      }
      for (std::size_t i = 0; i < count; ++i) hd.masks[i] = u32(d, tableStart + 4 * i);
      if (o) ReportColourMasks(*o, tableStart, d.subspan(tableStart, 4 * count));
      tableStart += 4 * count;
    }
    hd.haveMasks = true;
  }
  hd.tableStart = tableStart;
  return hd;
}

TPixelFormat formatForIndexed(int bits) {
  return bits == 1 ? TPixelFormat::pf1bit : bits == 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
}

// RLE8 and RLE4 ("Bitmap Compression" in the GDI documentation). `put` is given
// file-order coordinates already checked against the image.
void decodeRle(ByteSpan data, bool rle4, std::int64_t width, std::int64_t height,
               TBitmap& bmp) {
  std::int64_t x = 0, y = 0;
  std::size_t pos = 0;
  auto put = [&](int index) {
    if (x < width && y < height) bmp.SetIndex(int(x), int(height - 1 - y), index);
    if (x < width) ++x;  // saturating: the rest of an overlong run is dropped
  };
  while (pos + 1 < data.size() && y < height) {
    const int count = data[pos];
    const int value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i)
        put(rle4 ? ((i & 1) ? (value & 0xF) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta: right and up
      if (pos + 1 >= data.size()) return;
      x = std::min<std::int64_t>(x + data[pos], width);
      y += data[pos + 1];
      pos += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const std::size_t bytes = rle4 ? (std::size_t(value) + 1) / 2 : std::size_t(value);
      const std::size_t available = std::min(bytes, data.size() - pos);
      for (int i = 0; i < value; ++i) {
        const std::size_t at = rle4 ? std::size_t(i) / 2 : std::size_t(i);
        if (at >= available) return;
        const int b = data[pos + at];
        put(rle4 ? ((i & 1) ? (b & 0xF) : (b >> 4)) : b);
      }
      pos += (bytes + 1) & ~std::size_t(1);
    }
  }
}

}  // namespace

std::string DibCompressionName(std::uint32_t c) {
  switch (c) {
    case 0: return "BI_RGB";
    case 1: return "BI_RLE8";
    case 2: return "BI_RLE4";
    case 3: return "BI_BITFIELDS";
    case 4: return "BI_JPEG";
    case 5: return "BI_PNG";
    case 6: return "BI_ALPHABITFIELDS";
    default: return std::to_string(c);
  }
}

void ReportDibHeader(TReadObserver& o, std::size_t at, ByteSpan h) {
  const std::uint32_t size = std::uint32_t(h.size());
  o.Open(at, size == 12 ? "Core header" : "Info header", {}, size);
  o.Field(at, 4, "biSize", std::to_string(size));
  if (size == 12) {
    o.Field(at + 4, 2, "bcWidth", std::to_string(u16(h, 4)));
    o.Field(at + 6, 2, "bcHeight", std::to_string(u16(h, 6)));
    o.Field(at + 8, 2, "bcPlanes", std::to_string(u16(h, 8)));
    o.Field(at + 10, 2, "bcBitCount", std::to_string(u16(h, 10)));
  } else if (size >= 16) {
    const std::int32_t height = std::int32_t(u32(h, 8));
    o.Field(at + 4, 4, "biWidth", std::to_string(std::int32_t(u32(h, 4))));
    o.Field(at + 8, 4, "biHeight", std::to_string(height) + (height < 0 ? " (top-down)" : ""));
    o.Field(at + 12, 2, "biPlanes", std::to_string(u16(h, 12)));
    o.Field(at + 14, 2, "biBitCount", std::to_string(u16(h, 14)));
    static const char* const names[] = {"biCompression", "biSizeImage",   "biXPelsPerMeter", "biYPelsPerMeter",
                                        "biClrUsed",     "biClrImportant", "bV4RedMask",     "bV4GreenMask",
                                        "bV4BlueMask",   "bV4AlphaMask",   "bV4CSType"};
    for (std::size_t i = 0; i < std::size(names) && 16 + 4 * i + 4 <= size; ++i) {
      const std::size_t off = 16 + 4 * i;
      const std::uint32_t v = u32(h, off);
      o.Field(at + off, 4, names[i],
              i == 0 ? DibCompressionName(v) : (i >= 6 && i <= 9 ? HexValue(v, 8) : std::to_string(v)));
    }
    if (size > 60) o.Field(at + 60, size - 60, "Colour space and profile fields", {});
  }
  o.Close(at + size);
}

void ReportColourMasks(TReadObserver& o, std::size_t at, ByteSpan masks) {
  static const char* const names[] = {"Red mask", "Green mask", "Blue mask", "Alpha mask"};
  o.Open(at, "Colour masks", {}, masks.size());
  for (std::size_t i = 0; i < masks.size() / 4 && i < 4; ++i) o.Field(at + 4 * i, 4, names[i], HexValue(u32(masks, 4 * i), 8));
  o.Close(at + masks.size());
}

void ReportColourTable(TReadObserver& o, std::size_t at, ByteSpan table, std::size_t entrySize) {
  const std::size_t entries = table.size() / entrySize;
  o.Open(at, "Colour table", std::to_string(entries) + " entries", table.size());
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t e = i * entrySize;
    o.Field(at + e, entrySize, ("Colour " + std::to_string(i)).c_str(),
            "R " + std::to_string(table[e + 2]) + ", G " + std::to_string(table[e + 1]) + ", B " +
                std::to_string(table[e]));
  }
  o.Close(at + table.size());
}

void TBitmap::LoadFromStream(ByteSpan d) { Load(d, nullptr); }

void TBitmap::ReadLayout(ByteSpan data, TReadObserver& observer) {
  TBitmap bitmap;
  bitmap.Load(data, &observer);
}

// With an observer every part read is reported and the pixels are not
// decoded: the layout is wanted, not the picture.
void TBitmap::Load(ByteSpan d, TReadObserver* o) {
  const Header hd = readHeader(d, o);
  if (hd.planes != 1) refuse(o, [&] { return "The header gives " + std::to_string(hd.planes) + " planes, not 1"; });
  if (hd.width <= 0 || hd.height <= 0 || hd.width > std::numeric_limits<std::int32_t>::max())
    refuse(o, [&] { return "A picture of " + std::to_string(hd.width) + " x " + std::to_string(hd.height) + " pixels is impossible"; });
  const int bits = hd.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    refuse(o, [&] { return std::to_string(bits) + " bits per pixel is not a depth that is read"; });

  const bool rle = hd.compression == kRLE8 || hd.compression == kRLE4;
  const auto mismatch = [&] {
    return "Compression " + DibCompressionName(hd.compression) + " does not go with " + std::to_string(bits) +
           " bits per pixel";
  };
  switch (hd.compression) {
    case kRGB: break;
    case kRLE8: if (bits != 8) refuse(o, mismatch); break;
    case kRLE4: if (bits != 4) refuse(o, mismatch); break;
    case kBitfields:
    case kAlphaBitfields: if (bits != 16 && bits != 32) refuse(o, mismatch); break;
    default: refuse(o, [&] { return "Compression " + DibCompressionName(hd.compression) + " is not read"; });
  }
  // RLE rows run bottom-up by definition; a negative height has no meaning for them.
  if (rle && hd.topDown) refuse(o, [] { return std::string("Run-length encoded rows cannot run top-down"); });

  // Colour table.
  std::size_t entries = 0;
  if (bits <= 8) {
    if (hd.colorsUsed > 256)
      refuse(o, [&] { return "The colour table of " + std::to_string(hd.colorsUsed) + " entries is longer than 256"; });
    entries = hd.colorsUsed == 0 ? (std::size_t(1) << bits) : hd.colorsUsed;
    entries = std::min(entries, std::size_t(1) << bits);
  }
  const std::uint32_t offBits = u32(d, 10);
  std::size_t dataStart = hd.tableStart + entries * hd.entrySize;
  if (offBits >= dataStart) {
    dataStart = offBits;
  } else if (offBits > hd.tableStart) {
    // The table is shorter than its count says; the offset is the better witness.
    entries = (offBits - hd.tableStart) / hd.entrySize;
    dataStart = offBits;
  }
  if (dataStart > d.size()) {
    if (dataStart != offBits) {
      if (o) o->Cut(hd.tableStart, d.size() - hd.tableStart, "Colour table", std::to_string(entries) + " entries");
      refuse(o, [&] { return RunsPastEndMessage("Colour table", hd.tableStart); });
    }
    refuse(o, [&] { return "The pixels' offset " + std::to_string(offBits) + " lies past the end of the file"; });
  }
  if (bits <= 8 && entries == 0)
    refuse(o, [&] { return "The pixels' offset " + std::to_string(offBits) + " leaves no room for the colour table"; });
  const ByteSpan data = d.subspan(dataStart);
  if (o) {
    std::size_t at = hd.tableStart;
    if (entries > 0) {
      ReportColourTable(*o, at, d.subspan(at, entries * hd.entrySize), hd.entrySize);
      at += entries * hd.entrySize;
    } else if (hd.colorsUsed > 0 && dataStart > at) {
      // A table for displays of fewer colours: passed over.
      const std::size_t fits = std::min<std::size_t>(hd.colorsUsed, (dataStart - at) / hd.entrySize);
      if (fits > 0) ReportColourTable(*o, at, d.subspan(at, fits * hd.entrySize), hd.entrySize);
      at += fits * hd.entrySize;
    }
    if (dataStart > at) o->Field(at, dataStart - at, "Bytes before the pixels", {});
  }

  const std::int64_t width = hd.width, height = hd.height;
  // Rows padded to 4 bytes. Rows too long for 32 bits are refused only after
  // the size check, so a file too short for its pixels is told so first.
  const std::int64_t fileStride = ((width * bits + 31) / 32) * 4;
  const auto pixelsValue = [&] {
    return std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(bits) + " bits per pixel";
  };

  if (rle) {
    if (o) o->Field(dataStart, data.size(), "Pixels", pixelsValue());
    const auto pixels = static_cast<unsigned __int128>(width) * std::uint64_t(height);
    if (pixels > static_cast<unsigned __int128>(data.size()) * kMaxRlePixelsPerByte)
      refuse(o, [&] { return std::to_string(data.size()) + " bytes of run-length encoded pixels cannot describe " + pixelsValue(); });
  } else {
    // Every row but the last in full; the last may lack its padding.
    const std::int64_t lastRow = (width * bits + 7) / 8;
    const auto need = static_cast<unsigned __int128>(fileStride) * std::uint64_t(height - 1) +
                      std::uint64_t(lastRow);
    if (o) {
      // Rows are listed while the list stays in proportion to a picture.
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
    if (need > data.size()) {
      refuse(o, [&] {
        const auto text = [](unsigned __int128 v) {
          std::string digits;
          do {
            digits.insert(digits.begin(), char('0' + int(v % 10)));
            v /= 10;
          } while (v != 0);
          return digits;
        };
        return "The pixels need " + text(need) + " bytes, the file holds " + std::to_string(data.size());
      });
    }
  }
  if (RowBytes(int(hd.width), bits) < 0)
    refuse(o, [&] { return "Rows of " + std::to_string(hd.width) + " pixels are too long"; });
  if (offBits >= d.size())
    refuse(o, [&] { return "The pixels' offset " + std::to_string(offBits) + " lies at or past the end of the file"; });
  if (o) return;
  // A picture its file could hold may still be more than the user allows.
  if (!DecodeLimits().Allows(std::uint64_t(hd.width), std::uint64_t(hd.height)))
    throw EInvalidGraphic(PictureTooLargeMessage(std::uint64_t(hd.width), std::uint64_t(hd.height), DecodeLimits()));

  // Pick the depth we keep.
  TPixelFormat format;
  const Channel r(hd.masks[0]), g(hd.masks[1]), b(hd.masks[2]), a(hd.masks[3]);
  enum class Copy { Rows, Rows15, Extract16, Extract32, Rle } how = Copy::Rows;
  if (rle) {
    format = formatForIndexed(bits);
    how = Copy::Rle;
  } else if (bits <= 8) {
    format = formatForIndexed(bits);
  } else if (bits == 16) {
    const std::uint32_t m0 = hd.masks[0] & 0xFFFF, m1 = hd.masks[1] & 0xFFFF, m2 = hd.masks[2] & 0xFFFF;
    if (!hd.haveMasks || (m0 == 0x7C00 && m1 == 0x03E0 && m2 == 0x001F)) {
      format = TPixelFormat::pf15bit;
      how = Copy::Rows15;
    } else if (m0 == 0xF800 && m1 == 0x07E0 && m2 == 0x001F) {
      format = TPixelFormat::pf16bit;
    } else {
      format = TPixelFormat::pf24bit;
      how = Copy::Extract16;
    }
  } else if (bits == 24) {
    format = TPixelFormat::pf24bit;
  } else {
    format = TPixelFormat::pf32bit;
    const bool plain = !hd.haveMasks || (hd.masks[0] == 0x00FF0000 && hd.masks[1] == 0x0000FF00 &&
                                         hd.masks[2] == 0x000000FF &&
                                         (hd.masks[3] == 0 || hd.masks[3] == 0xFF000000));
    how = plain ? Copy::Rows : Copy::Extract32;
  }

  TBitmap out;
  out.Reset(int(width), int(height), format);
  out.SetResolution(hd.xPelsPerMeter, hd.yPelsPerMeter);
  if (bits <= 8) {
    TPalette palette(entries);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t at = hd.tableStart + i * hd.entrySize;
      palette[i] = RGBQuad(d[at + 2], d[at + 1], d[at]);
    }
    out.palette_ = std::move(palette);
  } else {
    out.palette_.clear();
  }

  if (how == Copy::Rle) {
    decodeRle(data, hd.compression == kRLE4, width, height, out);
  } else {
    const std::size_t rowBytes = std::size_t((width * bits + 7) / 8);
    for (std::int64_t fy = 0; fy < height; ++fy) {
      const std::uint8_t* src = data.data() + std::size_t(fy) * std::size_t(fileStride);
      std::uint8_t* dst = out.ScanLine(int(hd.topDown ? fy : height - 1 - fy));
      switch (how) {
        case Copy::Rows:
          std::memcpy(dst, src, rowBytes);
          if (bits < 8 && (width * bits) % 8) {
            // Bits past the last pixel are not ours to keep.
            const int used = int((width * bits) % 8);
            dst[rowBytes - 1] &= std::uint8_t(0xFF << (8 - used));
          }
          break;
        case Copy::Rows15:
          for (std::int64_t x = 0; x < width; ++x) {
            dst[2 * x] = src[2 * x];
            dst[2 * x + 1] = src[2 * x + 1] & 0x7F;
          }
          break;
        case Copy::Extract16:
          for (std::int64_t x = 0; x < width; ++x) {
            const std::uint32_t v = src[2 * x] | (std::uint32_t(src[2 * x + 1]) << 8);
            dst[3 * x] = b.Extract(v);
            dst[3 * x + 1] = g.Extract(v);
            dst[3 * x + 2] = r.Extract(v);
          }
          break;
        case Copy::Extract32:
          for (std::int64_t x = 0; x < width; ++x) {
            const std::uint32_t v = u32(ByteSpan(src + 4 * x, 4), 0);
            dst[4 * x] = b.Extract(v);
            dst[4 * x + 1] = g.Extract(v);
            dst[4 * x + 2] = r.Extract(v);
            dst[4 * x + 3] = a.Extract(v);
          }
          break;
        case Copy::Rle: break;
      }
    }
  }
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
  put32(out, bitfields ? kBitfields : kRGB);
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
