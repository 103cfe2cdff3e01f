#include "formats/webp/webpstructure.h"

#include <cstring>

#include "platform/bytereader.h"

namespace lumeno {

bool LooksLikeWebP(ByteSpan data) {
  return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

namespace {

std::uint32_t u24(const TByteReader& r, std::size_t at) {
  return std::uint32_t(r.U8At(at)) | (std::uint32_t(r.U8At(at + 1)) << 8) | (std::uint32_t(r.U8At(at + 2)) << 16);
}

std::string flagList(std::uint8_t flags) {
  // VP8X: Rsv(2) I L E X A R, most significant bit first.
  std::string out;
  const auto add = [&](bool on, const char* name) {
    if (!on) return;
    if (!out.empty()) out += ", ";
    out += name;
  };
  add(flags & 0x20, "ICC profile");
  add(flags & 0x10, "alpha");
  add(flags & 0x08, "EXIF");
  add(flags & 0x04, "XMP");
  add(flags & 0x02, "animation");
  return out.empty() ? "none" : out;
}

void readChunks(const TByteReader& r, std::size_t at, std::size_t end, std::vector<TStructureNode>& into,
                int depth);

// The fields of the chunks that say what the picture is.
void addChunkFields(const TByteReader& r, const std::string& id, std::size_t body, std::size_t size,
                    TStructureNode& chunk, TStructureNode& data, int depth) {
  if (id == "VP8X" && size >= 10) {
    const std::uint8_t flags = r.U8At(body);
    const std::uint32_t width = u24(r, body + 4) + 1, height = u24(r, body + 7) + 1;
    data.Add(body, 1, "Flags", flagList(flags));
    data.Add(body + 1, 3, "Reserved");
    data.Add(body + 4, 3, "Canvas width", std::to_string(width));
    data.Add(body + 7, 3, "Canvas height", std::to_string(height));
    chunk.Value = std::to_string(width) + " x " + std::to_string(height) + "; " + flagList(flags);
  } else if (id == "VP8 " && size >= 10) {
    // RFC 6386, 9.1: a 3-byte frame tag, then for a key frame the start code
    // and two 16-bit fields of 14-bit size and 2-bit scale.
    const std::uint32_t tag = u24(r, body);
    const bool key = (tag & 1) == 0;
    data.Add(body, 3, "Frame tag", key ? "key frame" : "inter frame");
    if (key) {
      data.Add(body + 3, 3, "Start code");
      const unsigned width = r.U16At(body + 6) & 0x3FFF, height = r.U16At(body + 8) & 0x3FFF;
      data.Add(body + 6, 2, "Width", std::to_string(width));
      data.Add(body + 8, 2, "Height", std::to_string(height));
      chunk.Value = std::to_string(width) + " x " + std::to_string(height) + ", lossy";
    }
  } else if (id == "VP8L" && size >= 5) {
    // WebP Lossless Bitstream, 3.: signature 0x2F, then 14-bit width - 1,
    // 14-bit height - 1, the alpha hint and a 3-bit version.
    const std::uint32_t bits = r.U32At(body + 1);
    const std::uint32_t width = (bits & 0x3FFF) + 1, height = ((bits >> 14) & 0x3FFF) + 1;
    data.Add(body, 1, "Signature", HexValue(r.U8At(body), 2));
    data.Add(body + 1, 4, "Size and flags",
             std::to_string(width) + " x " + std::to_string(height) + ((bits >> 28) & 1 ? ", alpha" : "") +
                 ", version " + std::to_string(bits >> 29));
    chunk.Value = std::to_string(width) + " x " + std::to_string(height) + ", lossless";
  } else if (id == "ANIM" && size >= 6) {
    data.Add(body, 4, "Background colour", HexValue(r.U32At(body), 8));
    data.Add(body + 4, 2, "Loop count", std::to_string(r.U16At(body + 4)));
  } else if (id == "ANMF" && size >= 16) {
    const std::uint32_t x = 2 * u24(r, body), y = 2 * u24(r, body + 3);
    const std::uint32_t width = u24(r, body + 6) + 1, height = u24(r, body + 9) + 1;
    const std::uint32_t duration = u24(r, body + 12);
    const std::uint8_t flags = r.U8At(body + 15);
    data.Add(body, 3, "Frame X", std::to_string(x));
    data.Add(body + 3, 3, "Frame Y", std::to_string(y));
    data.Add(body + 6, 3, "Frame width", std::to_string(width));
    data.Add(body + 9, 3, "Frame height", std::to_string(height));
    data.Add(body + 12, 3, "Duration", std::to_string(duration) + " ms");
    data.Add(body + 15, 1, "Flags", std::string((flags & 2) ? "no blending" : "alpha blending") +
                                        ((flags & 1) ? ", dispose to background" : ", no disposal"));
    chunk.Value = std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(x) + ", " +
                  std::to_string(y) + ", " + std::to_string(duration) + " ms";
    // The frame's own chunks (ALPH, VP8, VP8L) follow its 16 bytes.
    if (depth == 0) readChunks(r, body + 16, body + size, data.Children, depth + 1);
  } else if (id == "ALPH" && size >= 1) {
    const std::uint8_t flags = r.U8At(body);
    data.Add(body, 1, "Header", (flags & 3) == 1 ? "lossless compressed" : (flags & 3) == 0 ? "uncompressed" : "compression " + std::to_string(flags & 3));
  }
}

std::string chunkName(const std::string& fourcc) {
  std::string name = fourcc;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

void readChunks(const TByteReader& r, std::size_t at, std::size_t end, std::vector<TStructureNode>& into,
                int depth) {
  while (at < end) {
    if (end - at < 8) {
      into.push_back(TStructureNode{at, end - at, "Cut chunk", {}, {}});
      throw EStructureStop{"A chunk header at offset " + MessageOffsetText(at) + " runs past the end of " +
                           (depth ? "its frame" : "the file")};
    }
    const ByteSpan fourccBytes = r.SpanAt(at, 4);
    const std::string fourcc(fourccBytes.begin(), fourccBytes.end());
    const std::string name = chunkName(EscapeStructureText(fourccBytes));
    const std::uint32_t size = r.U32At(at + 4);
    const std::size_t padded = std::size_t(size) + (size & 1);
    TStructureNode chunk{at, 0, name, {}, {}};
    chunk.Add(at, 4, "FourCC", EscapeStructureText(fourccBytes));
    chunk.Add(at + 4, 4, "Size", std::to_string(size));
    const std::size_t body = at + 8;
    if (size > end - body) {
      chunk.Length = end - at;
      into.push_back(std::move(chunk));
      throw EStructureStop{"The " + name + " chunk at offset " + MessageOffsetText(at) + " runs past the end of " +
                           (depth ? "its frame" : "the file")};
    }
    TStructureNode& data = chunk.Add(body, size, "Data");
    try {
      addChunkFields(r, fourcc, body, size, chunk, data, depth);
    } catch (...) {
      chunk.Length = 8 + std::size_t(size);
      into.push_back(std::move(chunk));
      throw;
    }
    // The padding byte of an odd size may be missing at the very end.
    const std::size_t length = 8 + std::min(padded, end - body);
    if (length > 8 + std::size_t(size)) chunk.Add(body + size, 1, "Padding");
    chunk.Length = length;
    into.push_back(std::move(chunk));
    at += length;
  }
}

}  // namespace

TFileStructure ReadWebPStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "WebP";
  const TByteReader r(data, StopAtEndOfData);
  ReadStructureGuarded(out, [&] {
    if (!LooksLikeWebP(data)) throw EStructureStop{"The file does not start with a RIFF WEBP header"};
    const std::uint32_t riffSize = r.U32At(4);
    TStructureNode header{0, 12, "RIFF header", {}, {}};
    header.Add(0, 4, "Signature", "RIFF");
    header.Add(4, 4, "File size", std::to_string(riffSize) + " (+ 8)");
    header.Add(8, 4, "Form type", "WEBP");
    out.Roots.push_back(std::move(header));
    if (riffSize < 4) throw EStructureStop{"The RIFF size " + std::to_string(riffSize) + " cannot hold the form type"};
    const std::size_t claimed = std::size_t(riffSize) + 8;
    const std::size_t end = std::min(claimed, data.size());
    readChunks(r, 12, end, out.Roots, 0);
    if (claimed > data.size()) {
      throw EStructureStop{"The file ends " + std::to_string(claimed - data.size()) +
                           " bytes before the end its RIFF header gives"};
    }
    if (claimed < data.size())
      out.Roots.push_back(TStructureNode{claimed, data.size() - claimed, "Data after the RIFF chunk", {}, {}});
  });
  return out;
}

}  // namespace lumeno
