#include "platform/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/bytereader.h"
#include "platform/errors.h"

namespace lumeno {

namespace {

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

TPixelFormat formatForIndexed(int bits) {
  return bits == 1 ? TPixelFormat::pf1bit : bits == 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
}

std::string maskText(std::uint32_t v) { return HexValue(v, 8); }

// RLE8 and RLE4 ("Bitmap Compression" in the GDI documentation), rows
// bottom-up into the zeroed pixels of `bmp`.
void decodeRle(ByteSpan data, bool rle4, std::int64_t width, std::int64_t height, TBitmap& bmp) {
  std::int64_t x = 0, y = 0;
  std::size_t pos = 0;
  std::uint8_t* row = bmp.ScanLine(int(height - 1));
  const auto nextRows = [&](std::int64_t rows) {
    y += rows;
    row = y < height ? bmp.ScanLine(int(height - 1 - y)) : nullptr;
  };
  const auto put = [&](int index) {
    if (x >= width) return;  // saturating: the rest of an overlong run is dropped
    if (rle4) {
      std::uint8_t& b = row[x >> 1];
      b = (x & 1) ? std::uint8_t((b & 0xF0) | (index & 0xF)) : std::uint8_t((b & 0x0F) | ((index & 0xF) << 4));
    } else {
      row[x] = std::uint8_t(index);
    }
    ++x;
  };
  while (pos + 1 < data.size() && y < height) {
    const int count = data[pos];
    const int value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(rle4 ? ((i & 1) ? (value & 0xF) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      nextRows(1);
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta: right and up
      if (pos + 1 >= data.size()) return;
      x = std::min<std::int64_t>(x + data[pos], width);
      nextRows(data[pos + 1]);
      pos += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const std::size_t bytes = rle4 ? (std::size_t(value) + 1) / 2 : std::size_t(value);
      const std::size_t available = std::min(bytes, data.size() - pos);
      for (int i = 0; i < value; ++i) {
        const std::size_t at = rle4 ? std::size_t(i) / 2 : std::size_t(i);
        if (at >= available) return;  // the data ends inside the run: its pixels so far are kept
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

TDibHeader ReadDibHeader(const TByteReader& r, std::size_t at, const char* end) {
  const auto runsPast = [&](const char* name, std::size_t offset) {
    return RunsPastEndMessage(name, r.Base() + offset, end);
  };
  if (!r.Has(at, 4)) {
    r.Cut(at, r.Size() - std::min(at, r.Size()), "biSize");
    r.Refuse(SInvalidBitmap, [&] { return runsPast("Information header", at); });
  }
  const std::uint32_t size = r.U32At(at);
  // 12: core header; 16..64: the Windows headers of 40, 52 and 56 bytes and the
  // OS/2 2.x header, which may be cut short after 16 bytes; 108: V4; 124: V5.
  const bool known = size == 12 || (size >= 16 && size <= 64) || size == 108 || size == 124;
  if (!known) {
    r.Field(at, 4, "biSize", std::to_string(size));
    r.Refuse(SInvalidBitmap, [&] { return "Information header size " + std::to_string(size) + " is not a known kind"; });
  }
  if (!r.Has(at, size)) {
    r.Cut(at, r.Size() - at, size == 12 ? "Core header" : "Info header");
    r.Refuse(SInvalidBitmap, [&] { return runsPast("Information header", at); });
  }
  TDibHeader h;
  h.Size = size;
  r.Open(at, size == 12 ? "Core header" : "Info header", {}, size);
  r.U32At(at, "biSize");
  if (size == 12) {
    h.Width = r.U16At(at + 4, "bcWidth");
    h.Height = r.U16At(at + 6, "bcHeight");
    h.Planes = r.U16At(at + 8, "bcPlanes");
    h.BitCount = r.U16At(at + 10, "bcBitCount");
    r.Close(at + size);
    h.EntrySize = 3;
    h.TableOffset = at + size;
    return h;
  }
  h.Width = r.I32At(at + 4, "biWidth");
  const std::int32_t height = r.I32At(at + 8, "biHeight", [](std::int32_t v) {
    return std::to_string(v) + (v < 0 ? " (top-down)" : "");
  });
  h.Height = height;
  h.Planes = r.U16At(at + 12, "biPlanes");
  h.BitCount = r.U16At(at + 14, "biBitCount");
  // The 32-bit fields from offset 16; those past a short OS/2 2.x header read
  // as 0, as that description says.
  static const char* const names[] = {"biCompression", "biSizeImage",    "biXPelsPerMeter", "biYPelsPerMeter",
                                      "biClrUsed",     "biClrImportant", "bV4RedMask",      "bV4GreenMask",
                                      "bV4BlueMask",   "bV4AlphaMask",   "bV4CSType"};
  std::uint32_t fields[std::size(names)] = {};
  for (std::size_t i = 0; i < std::size(names) && 16 + 4 * i + 4 <= size; ++i) {
    fields[i] = r.U32At(at + 16 + 4 * i, names[i], [i](std::uint32_t v) {
      return i == 0 ? DibCompressionName(v) : (i >= 6 && i <= 9 ? maskText(v) : std::to_string(v));
    });
  }
  if (size > 60) r.Field(at + 60, size - 60, "Colour space and profile fields");
  r.Close(at + size);
  h.Compression = fields[0];
  h.XPelsPerMeter = std::int32_t(fields[2]);
  h.YPelsPerMeter = std::int32_t(fields[3]);
  h.ColorsUsed = fields[4];
  if (height == std::numeric_limits<std::int32_t>::min())
    r.Refuse(SInvalidBitmap, [] { return std::string("The height -2147483648 has no positive counterpart"); });
  const bool os2 = size != 40 && size != 52 && size != 56 && size <= 64;
  // OS/2 2.x uses 3 for Huffman 1D and 4 for RLE24: neither is read here.
  if (os2 && h.Compression != kBiRgb && h.Compression != kBiRle8 && h.Compression != kBiRle4)
    r.Refuse(SInvalidBitmap, [&] { return "Compression " + std::to_string(h.Compression) + " of an OS/2 header is not read"; });
  std::size_t tableAt = at + size;
  if (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields) {
    if (size >= 52) {
      for (int i = 0; i < 3; ++i) h.Masks[i] = fields[6 + i];
      if (size >= 56) h.Masks[3] = fields[9];
    } else {
      // A 40-byte header is followed by the masks: three, or four with alpha.
      static const char* const maskNames[] = {"Red mask", "Green mask", "Blue mask", "Alpha mask"};
      const std::size_t count = h.Compression == kBiAlphaBitfields ? 4 : 3;
      if (!r.Has(tableAt, 4 * count)) {
        r.Cut(tableAt, r.Size() - tableAt, "Colour masks");
        r.Refuse(SInvalidBitmap, [&] { return runsPast("Colour masks", tableAt); });
      }
      r.Open(tableAt, "Colour masks", {}, 4 * count);
      for (std::size_t i = 0; i < count; ++i) h.Masks[i] = r.U32At(tableAt + 4 * i, maskNames[i], maskText);
      r.Close(tableAt + 4 * count);
      tableAt += 4 * count;
    }
    h.HaveMasks = true;
  }
  h.TableOffset = tableAt;
  return h;
}

void CheckDib(const TByteReader& r, const TDibHeader& h, std::int64_t width, std::int64_t height) {
  if (h.Planes != 1)
    r.Refuse(SInvalidBitmap, [&] { return "The header gives " + std::to_string(h.Planes) + " planes, not 1"; });
  if (width <= 0 || height <= 0 || width > std::numeric_limits<std::int32_t>::max()) {
    r.Refuse(SInvalidBitmap, [&] {
      return "A picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is impossible";
    });
  }
  const int bits = h.BitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    r.Refuse(SInvalidBitmap, [&] { return std::to_string(bits) + " bits per pixel is not a depth that is read"; });
  const auto mismatch = [&] {
    return "Compression " + DibCompressionName(h.Compression) + " does not go with " + std::to_string(bits) +
           " bits per pixel";
  };
  switch (h.Compression) {
    case kBiRgb: break;
    case kBiRle8: if (bits != 8) r.Refuse(SInvalidBitmap, mismatch); break;
    case kBiRle4: if (bits != 4) r.Refuse(SInvalidBitmap, mismatch); break;
    case kBiBitfields:
    case kBiAlphaBitfields: if (bits != 16 && bits != 32) r.Refuse(SInvalidBitmap, mismatch); break;
    default: r.Refuse(SInvalidBitmap, [&] { return "Compression " + DibCompressionName(h.Compression) + " is not read"; });
  }
  // RLE rows run bottom-up by definition; a negative height has no meaning for them.
  if (h.Rle() && h.TopDown())
    r.Refuse(SInvalidBitmap, [] { return std::string("Run-length encoded rows cannot run top-down"); });
}

std::size_t DibIndexedEntries(const TByteReader& r, const TDibHeader& h) {
  if (h.BitCount > 8) return 0;
  if (h.ColorsUsed > 256) {
    r.Refuse(SInvalidBitmap, [&] {
      return "The colour table of " + std::to_string(h.ColorsUsed) + " entries is longer than 256";
    });
  }
  const std::size_t most = std::size_t(1) << h.BitCount;
  return h.ColorsUsed == 0 ? most : std::min<std::size_t>(h.ColorsUsed, most);
}

TPalette ReadColourTable(const TByteReader& r, std::size_t at, std::size_t entries, std::size_t entrySize) {
  if (r.Reporting()) r.Open(at, "Colour table", std::to_string(entries) + " entries", entries * entrySize);
  TPalette palette(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t e = at + i * entrySize;
    const std::uint8_t* p = r.BytesAt(e, entrySize);
    palette[i] = RGBQuad(p[2], p[1], p[0]);
    if (r.Reporting()) {
      r.Field(e, entrySize, ("Colour " + std::to_string(i)).c_str(),
              "R " + std::to_string(p[2]) + ", G " + std::to_string(p[1]) + ", B " + std::to_string(p[0]));
    }
  }
  r.Close(at + entries * entrySize);
  return palette;
}

TPalette ReadHeaderlessColourTable(const TByteReader& r, const TDibHeader& h, const char* end, std::size_t& pixelsAt) {
  const std::size_t at = h.TableOffset;
  std::size_t entries = DibIndexedEntries(r, h);
  if (h.BitCount > 8) {
    if (h.ColorsUsed > 256) {
      r.Refuse(SInvalidBitmap, [&] {
        return "The colour table of " + std::to_string(h.ColorsUsed) + " entries is longer than 256";
      });
    }
    entries = h.ColorsUsed;
  }
  const std::size_t room = r.Size() - std::min(r.Size(), at);
  if (entries * h.EntrySize > room) {
    if (h.BitCount > 8) {
      r.Cut(at, room, "Colour table");
      r.Refuse(SInvalidBitmap, [&] { return RunsPastEndMessage("Colour table", r.Base() + at, end); });
    }
    entries = room / h.EntrySize;
  }
  TPalette palette = entries > 0 ? ReadColourTable(r, at, entries, h.EntrySize) : TPalette();
  pixelsAt = at + entries * h.EntrySize;
  if (h.BitCount > 8) palette.clear();
  return palette;
}

unsigned __int128 DibPixelBytesNeeded(const TDibHeader& h, std::int64_t width, std::int64_t height) {
  const std::int64_t stride = ((width * h.BitCount + 31) / 32) * 4;
  const std::int64_t lastRow = (width * h.BitCount + 7) / 8;
  return static_cast<unsigned __int128>(stride) * std::uint64_t(height - 1) + std::uint64_t(lastRow);
}

bool DibPixelsFit(const TDibHeader& h, std::int64_t width, std::int64_t height, std::size_t available) {
  if (h.Rle()) {
    return static_cast<unsigned __int128>(width) * std::uint64_t(height) <=
           static_cast<unsigned __int128>(available) * kMaxRlePixelsPerByte;
  }
  return DibPixelBytesNeeded(h, width, height) <= available;
}

TBitmap DecodeDibPixels(const TDibHeader& h, std::int64_t width, std::int64_t height, TPalette palette,
                        ByteSpan data) {
  const int bits = h.BitCount;
  TPixelFormat format;
  const Channel r(h.Masks[0]), g(h.Masks[1]), b(h.Masks[2]), a(h.Masks[3]);
  enum class Copy { Rows, Rows15, Extract16, Extract32, Rle } how = Copy::Rows;
  if (h.Rle()) {
    format = formatForIndexed(bits);
    how = Copy::Rle;
  } else if (bits <= 8) {
    format = formatForIndexed(bits);
  } else if (bits == 16) {
    const std::uint32_t m0 = h.Masks[0] & 0xFFFF, m1 = h.Masks[1] & 0xFFFF, m2 = h.Masks[2] & 0xFFFF;
    if (!h.HaveMasks || (m0 == 0x7C00 && m1 == 0x03E0 && m2 == 0x001F)) {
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
    const bool plain = !h.HaveMasks || (h.Masks[0] == 0x00FF0000 && h.Masks[1] == 0x0000FF00 &&
                                        h.Masks[2] == 0x000000FF && (h.Masks[3] == 0 || h.Masks[3] == 0xFF000000));
    how = plain ? Copy::Rows : Copy::Extract32;
  }

  TBitmap out;
  out.Reset(int(width), int(height), format);
  out.SetPalette(bits <= 8 ? std::move(palette) : TPalette());
  if (how == Copy::Rle) {
    decodeRle(data, h.Compression == kBiRle4, width, height, out);
    return out;
  }
  // Rows padded to 4 bytes in the data.
  const std::size_t fileStride = std::size_t(((width * bits + 31) / 32) * 4);
  const std::size_t rowBytes = std::size_t((width * bits + 7) / 8);
  for (std::int64_t fy = 0; fy < height; ++fy) {
    const std::uint8_t* src = data.data() + std::size_t(fy) * fileStride;
    std::uint8_t* dst = out.ScanLine(int(h.TopDown() ? fy : height - 1 - fy));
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
          const std::uint32_t v = LoadU16(src + 2 * x, TByteOrder::LittleEndian);
          dst[3 * x] = b.Extract(v);
          dst[3 * x + 1] = g.Extract(v);
          dst[3 * x + 2] = r.Extract(v);
        }
        break;
      case Copy::Extract32:
        for (std::int64_t x = 0; x < width; ++x) {
          const std::uint32_t v = LoadU32(src + 4 * x, TByteOrder::LittleEndian);
          dst[4 * x] = b.Extract(v);
          dst[4 * x + 1] = g.Extract(v);
          dst[4 * x + 2] = r.Extract(v);
          dst[4 * x + 3] = a.Extract(v);
        }
        break;
      case Copy::Rle: break;
    }
  }
  return out;
}

TArgbImage ArgbPixels(const TBitmap& bitmap, bool alpha) {
  TArgbImage out;
  out.Width = bitmap.Width();
  out.Height = bitmap.Height();
  out.Pixels.resize(std::size_t(out.Width) * std::size_t(out.Height));
  const int w = out.Width;
  const auto argb = [](TColor c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  };
  const TPixelFormat format = bitmap.PixelFormat();
  // The depths the decoders give most often by hand (8-bit indices through a
  // table of 256 colours, black past the palette as everywhere), the rest
  // through the bitmap's own row colours.
  std::uint32_t table[256];
  if (format == TPixelFormat::pf8bit) {
    const TPalette& palette = bitmap.Palette();
    for (std::size_t i = 0; i < 256; ++i)
      table[i] = i < palette.size() ? argb(RGB(palette[i].Red, palette[i].Green, palette[i].Blue)) : 0xFF000000u;
  }
  std::optional<TRowColours> colours;
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit && format != TPixelFormat::pf32bit)
    colours.emplace(bitmap);
  for (int y = 0; y < out.Height; ++y) {
    const std::uint8_t* src = bitmap.ScanLine(y);
    std::uint32_t* dst = out.Pixels.data() + std::size_t(y) * std::size_t(w);
    switch (format) {
      case TPixelFormat::pf8bit:
        for (int x = 0; x < w; ++x) dst[x] = table[src[x]];
        break;
      case TPixelFormat::pf24bit:
        for (int x = 0; x < w; ++x)
          dst[x] = 0xFF000000u | (std::uint32_t(src[3 * x + 2]) << 16) | (std::uint32_t(src[3 * x + 1]) << 8) | src[3 * x];
        break;
      case TPixelFormat::pf32bit:
        for (int x = 0; x < w; ++x) {
          const std::uint32_t a = alpha ? std::uint32_t(src[4 * x + 3]) << 24 : 0xFF000000u;
          dst[x] = a | (std::uint32_t(src[4 * x + 2]) << 16) | (std::uint32_t(src[4 * x + 1]) << 8) | src[4 * x];
        }
        break;
      default: {
        const std::vector<TColor>& row = colours->Row(y);
        for (int x = 0; x < w; ++x) dst[x] = argb(row[std::size_t(x)]);
        break;
      }
    }
  }
  return out;
}

TArgbImage DecodeDib(ByteSpan info, ByteSpan bits, const TDecodeLimits& limits) {
  const TByteReader r(info, [](std::size_t) { throw EInvalidGraphic(SInvalidBitmap); });
  const TDibHeader h = ReadDibHeader(r, 0, "image");
  const std::int64_t height = h.TopDown() ? -h.Height : h.Height;
  CheckDib(r, h, h.Width, height);
  std::size_t pixelsAt = 0;
  TPalette palette = ReadHeaderlessColourTable(r, h, "image", pixelsAt);
  if (bits.empty()) bits = info.subspan(std::min(pixelsAt, info.size()));
  if (!DibPixelsFit(h, h.Width, height, bits.size())) throw EInvalidGraphic(SInvalidBitmap);
  if (!limits.Allows(std::uint64_t(h.Width), std::uint64_t(height)))
    throw EInvalidGraphic(PictureTooLargeMessage(std::uint64_t(h.Width), std::uint64_t(height), limits));
  return ArgbPixels(DecodeDibPixels(h, h.Width, height, std::move(palette), bits), false);
}

}  // namespace lumeno
