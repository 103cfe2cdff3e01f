#include "platform/bmpstructure.h"

#include <algorithm>

namespace lumeno {

bool LooksLikeBmp(ByteSpan data) { return data.size() >= 2 && data[0] == 'B' && data[1] == 'M'; }

static std::string CompressionName(std::uint32_t c) {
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

TDibLayout AddDibHeaderNodes(const TStructureReader& r, std::size_t offset, TStructureNode& parent,
                             bool heightIsDoubled) {
  TDibLayout layout;
  const std::uint32_t headerSize = r.U32(offset);
  if (headerSize != 12 && headerSize < 16) {
    throw EStructureStop{"Information header size " + std::to_string(headerSize) + " is not a known kind"};
  }
  r.Require(offset, headerSize, "The information header");
  std::uint32_t clrUsed = 0;
  std::size_t masksInHeader = 0;
  {
    TStructureNode& h = parent.Add(offset, headerSize, headerSize == 12 ? "Core header" : "Info header");
    h.Add(offset, 4, "biSize", std::to_string(headerSize));
    if (headerSize == 12) {
      layout.Width = r.U16(offset + 4);
      layout.Height = r.U16(offset + 6);
      layout.BitCount = r.U16(offset + 10);
      h.Add(offset + 4, 2, "bcWidth", std::to_string(layout.Width));
      h.Add(offset + 6, 2, "bcHeight", std::to_string(layout.Height));
      h.Add(offset + 8, 2, "bcPlanes", std::to_string(r.U16(offset + 8)));
      h.Add(offset + 10, 2, "bcBitCount", std::to_string(layout.BitCount));
    } else {
      layout.Width = r.I32(offset + 4);
      const std::int32_t height = r.I32(offset + 8);
      layout.BitCount = r.U16(offset + 14);
      h.Add(offset + 4, 4, "biWidth", std::to_string(layout.Width));
      h.Add(offset + 8, 4, "biHeight", std::to_string(height) + (height < 0 ? " (top-down)" : ""));
      h.Add(offset + 12, 2, "biPlanes", std::to_string(r.U16(offset + 12)));
      h.Add(offset + 14, 2, "biBitCount", std::to_string(layout.BitCount));
      layout.Height = height < 0 ? -std::int64_t(height) : height;
      static const char* const names[] = {"biCompression", "biSizeImage",     "biXPelsPerMeter",
                                          "biYPelsPerMeter", "biClrUsed",     "biClrImportant",
                                          "bV4RedMask",      "bV4GreenMask",   "bV4BlueMask",
                                          "bV4AlphaMask",    "bV4CSType"};
      for (std::size_t i = 0; i < std::size(names) && 16 + 4 * i + 4 <= headerSize; ++i) {
        const std::size_t at = offset + 16 + 4 * i;
        const std::uint32_t v = r.U32(at);
        std::string value = i == 0 ? CompressionName(v) : (i >= 6 && i <= 9 ? HexValue(v, 8) : std::to_string(v));
        h.Add(at, 4, names[i], value);
        if (i == 0) layout.Compression = v;
        if (i == 4) clrUsed = v;
        if (i >= 6 && i <= 8) masksInHeader = 12;
      }
      if (headerSize > 60) h.Add(offset + 60, headerSize - 60, "Colour space and profile fields");
    }
  }
  if (heightIsDoubled) layout.Height /= 2;
  if (layout.Width < 0 || layout.Width > 0x7FFFFFFF || layout.BitCount == 0 || layout.BitCount > 32) {
    throw EStructureStop{"Information header at offset " + HexOffsetText(offset).substr(0, 8) +
                         " has an impossible width or depth"};
  }
  layout.RowBytes = ((std::uint64_t(layout.Width) * std::uint64_t(layout.BitCount) + 31) / 32) * 4;
  std::size_t at = offset + headerSize;
  const bool bitfields = layout.Compression == 3 || layout.Compression == 6;
  if (bitfields && masksInHeader == 0) {
    const std::size_t count = layout.Compression == 6 ? 4 : 3;
    r.Require(at, 4 * count, "The colour masks");
    TStructureNode& m = parent.Add(at, 4 * count, "Colour masks");
    static const char* const names[] = {"Red mask", "Green mask", "Blue mask", "Alpha mask"};
    for (std::size_t i = 0; i < count; ++i) m.Add(at + 4 * i, 4, names[i], HexValue(r.U32(at + 4 * i), 8));
    at += 4 * count;
  }
  std::uint64_t entries = clrUsed;
  if (entries == 0 && layout.BitCount <= 8) entries = 1u << layout.BitCount;
  const std::size_t entrySize = headerSize == 12 ? 3 : 4;
  if (entries > 0) {
    if (entries > 256 && layout.BitCount <= 8) entries = std::min<std::uint64_t>(entries, 256);
    const std::uint64_t bytes = entries * entrySize;
    r.Require(at, std::size_t(std::min<std::uint64_t>(bytes, r.Size() + 1)), "The colour table");
    TStructureNode& t = parent.Add(at, std::size_t(bytes), "Colour table", std::to_string(entries) + " entries");
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::size_t e = at + std::size_t(i) * entrySize;
      t.Add(e, entrySize, "Colour " + std::to_string(i),
            "R " + std::to_string(r.U8(e + 2)) + ", G " + std::to_string(r.U8(e + 1)) + ", B " +
                std::to_string(r.U8(e)));
    }
    at += std::size_t(bytes);
  }
  layout.PixelsOffset = at;
  return layout;
}

TFileStructure ReadBmpStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "BMP";
  const TStructureReader r(data);
  ReadStructureGuarded(out, [&] {
    r.Require(0, 14, "The file header");
    TStructureNode file{0, 14, "File header", {}, {}};
    file.Add(0, 2, "bfType", "BM");
    file.Add(2, 4, "bfSize", std::to_string(r.U32(2)));
    file.Add(6, 2, "bfReserved1", std::to_string(r.U16(6)));
    file.Add(8, 2, "bfReserved2", std::to_string(r.U16(8)));
    const std::uint32_t offBits = r.U32(10);
    file.Add(10, 4, "bfOffBits", std::to_string(offBits));
    out.Roots.push_back(std::move(file));
    TStructureNode dib;  // collects the header nodes, which become roots
    TDibLayout layout;
    try {
      layout = AddDibHeaderNodes(r, 14, dib, false);
    } catch (...) {
      for (auto& n : dib.Children) out.Roots.push_back(std::move(n));
      throw;
    }
    for (auto& n : dib.Children) out.Roots.push_back(std::move(n));
    if (offBits > data.size()) {
      throw EStructureStop{"The pixels' offset " + std::to_string(offBits) + " lies past the end of the file"};
    }
    const bool compressed = layout.Compression == 1 || layout.Compression == 2 || layout.Compression == 4 ||
                            layout.Compression == 5;
    const std::uint64_t expected = compressed ? data.size() - offBits : layout.RowBytes * std::uint64_t(layout.Height);
    const std::uint64_t present = std::min<std::uint64_t>(expected, data.size() - offBits);
    TStructureNode& pixels = out.Roots.emplace_back(TStructureNode{
        offBits, std::size_t(present), "Pixels",
        std::to_string(layout.Width) + " x " + std::to_string(layout.Height) + ", " + std::to_string(layout.BitCount) +
            " bits per pixel",
        {}});
    if (!compressed && layout.RowBytes > 0 && layout.Height <= 65536) {
      for (std::int64_t row = 0; row < layout.Height; ++row) {
        const std::uint64_t start = offBits + std::uint64_t(row) * layout.RowBytes;
        if (start + layout.RowBytes > data.size()) break;
        pixels.Add(std::size_t(start), std::size_t(layout.RowBytes), "Row " + std::to_string(row));
      }
    }
    if (present < expected) {
      throw EStructureStop{"The pixels need " + std::to_string(expected) + " bytes, the file holds " +
                           std::to_string(present)};
    }
  });
  return out;
}

}  // namespace lumeno
