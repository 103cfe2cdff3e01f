#include "formats/png/pngstructure.h"

#include <zlib.h>

#include "platform/bytereader.h"
#include "platform/iconfile.h"

namespace lumeno {

bool LooksLikePng(ByteSpan data) { return IsPngData(data); }

namespace {

// PNG, 11.2.2 IHDR.
std::string colourTypeText(std::uint8_t type) {
  switch (type) {
    case 0: return "0 (grey)";
    case 2: return "2 (colour)";
    case 3: return "3 (palette)";
    case 4: return "4 (grey with alpha)";
    case 6: return "6 (colour with alpha)";
    default: return std::to_string(type) + " (not defined)";
  }
}

std::uint32_t crcOf(ByteSpan bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GB - 1 a call; a chunk is at most 2 GB.
  crc = crc32(crc, bytes.data(), uInt(bytes.size()));
  return std::uint32_t(crc);
}

bool isChunkType(ByteSpan type) {
  for (const std::uint8_t c : type)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::string latin1Text(ByteSpan bytes) {
  std::string out;
  for (const std::uint8_t c : bytes) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The fields of the chunks whose content says what the file is.
void addChunkFields(const TByteReader& r, const std::string& type, std::size_t body, std::size_t length,
                    TStructureNode& chunk, TStructureNode& data) {
  if (type == "IHDR" && length >= 13) {
    const std::uint32_t width = r.U32At(body), height = r.U32At(body + 4);
    const std::uint8_t depth = r.U8At(body + 8), colour = r.U8At(body + 9), interlace = r.U8At(body + 12);
    data.Add(body, 4, "Width", std::to_string(width));
    data.Add(body + 4, 4, "Height", std::to_string(height));
    data.Add(body + 8, 1, "Bit depth", std::to_string(depth));
    data.Add(body + 9, 1, "Colour type", colourTypeText(colour));
    data.Add(body + 10, 1, "Compression method", std::to_string(r.U8At(body + 10)));
    data.Add(body + 11, 1, "Filter method", std::to_string(r.U8At(body + 11)));
    data.Add(body + 12, 1, "Interlace method", std::to_string(interlace) + (interlace == 1 ? " (Adam7)" : ""));
    chunk.Value = std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(depth) +
                  "-bit, colour type " + std::to_string(colour) + (interlace == 1 ? ", interlaced" : "");
  } else if (type == "PLTE") {
    chunk.Value = std::to_string(length / 3) + " colours";
  } else if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
    std::size_t end = body;
    while (end < body + length && end - body < 80 && r.U8At(end) != 0) ++end;
    chunk.Value = latin1Text(r.SpanAt(body, end - body));
    data.Add(body, end - body, "Keyword", chunk.Value);
  } else if (type == "pHYs" && length >= 9) {
    const std::uint8_t unit = r.U8At(body + 8);
    chunk.Value = std::to_string(r.U32At(body)) + " x " + std::to_string(r.U32At(body + 4)) +
                  (unit == 1 ? " pixels per metre" : " pixels per unit");
  } else if (type == "acTL" && length >= 8) {
    chunk.Value = std::to_string(r.U32At(body)) + " frames";
    data.Add(body, 4, "Frames", std::to_string(r.U32At(body)));
    data.Add(body + 4, 4, "Plays", std::to_string(r.U32At(body + 4)));
  } else if (type == "fcTL" && length >= 26) {
    chunk.Value = "frame " + std::to_string(r.U32At(body + 4)) + " x " + std::to_string(r.U32At(body + 8)) + " at " +
                  std::to_string(r.U32At(body + 12)) + ", " + std::to_string(r.U32At(body + 16));
  } else if (type == "gAMA" && length >= 4) {
    chunk.Value = std::to_string(r.U32At(body));
  }
}

}  // namespace

TFileStructure ReadPngStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "PNG";
  const TByteReader r(data, StopAtEndOfData, nullptr, 0, TByteOrder::BigEndian);
  std::string badCrc;
  ReadStructureGuarded(out, [&] {
    if (!IsPngData(data)) throw EStructureStop{"The file does not start with the PNG signature"};
    out.Roots.push_back(TStructureNode{0, 8, "Signature", {}, {}});
    std::size_t at = 8;
    while (true) {
      if (at == data.size()) throw EStructureStop{"The file ends before IEND"};
      if (!r.Has(at, 8)) {
        out.Roots.push_back(TStructureNode{at, data.size() - at, "Cut chunk", {}, {}});
        throw EStructureStop{"The file ends inside a chunk header at offset " + MessageOffsetText(at)};
      }
      const std::uint32_t length = r.U32At(at);
      const ByteSpan typeBytes = r.SpanAt(at + 4, 4);
      if (!isChunkType(typeBytes)) {
        throw EStructureStop{"The chunk at offset " + MessageOffsetText(at) + " has no valid type (" +
                             EscapeStructureText(typeBytes) + ")"};
      }
      const std::string type(typeBytes.begin(), typeBytes.end());
      // PNG, 5.3: a length is at most 2^31 - 1.
      if (length > 0x7FFFFFFFu) {
        throw EStructureStop{"The " + type + " chunk at offset " + MessageOffsetText(at) + " has an impossible length " +
                             std::to_string(length)};
      }
      TStructureNode chunk{at, 0, type, {}, {}};
      chunk.Add(at, 4, "Length", std::to_string(length));
      chunk.Add(at + 4, 4, "Type", type);
      const std::size_t body = at + 8;
      if (!r.Has(body, std::size_t(length) + 4)) {
        chunk.Length = data.size() - at;
        if (r.Has(body, length)) chunk.Add(body, length, "Data");
        out.Roots.push_back(std::move(chunk));
        throw EStructureStop{"The " + type + " chunk at offset " + MessageOffsetText(at) +
                             " runs past the end of the file"};
      }
      chunk.Length = 12 + std::size_t(length);
      TStructureNode& payload = chunk.Add(body, length, "Data");
      addChunkFields(r, type, body, length, chunk, payload);
      const std::uint32_t stored = r.U32At(body + length);
      const std::uint32_t computed = crcOf(r.SpanAt(at + 4, 4 + std::size_t(length)));
      if (stored == computed) {
        chunk.Add(body + length, 4, "CRC", HexValue(stored, 8));
      } else {
        chunk.Add(body + length, 4, "CRC", HexValue(stored, 8) + ", does not match (the data gives " +
                                               HexValue(computed, 8) + ")");
        if (badCrc.empty())
          badCrc = "The CRC of the " + type + " chunk at offset " + MessageOffsetText(at) + " does not match its data";
      }
      out.Roots.push_back(std::move(chunk));
      at = body + length + 4;
      if (type == "IEND") {
        if (at < data.size()) out.Roots.push_back(TStructureNode{at, data.size() - at, "Data after IEND", {}, {}});
        return;
      }
    }
  });
  if (out.Error.empty()) out.Error = badCrc;
  return out;
}

}  // namespace lumeno
