#include "formats/jxl/jxlstructure.h"

#include <cstring>

#include "platform/isobox.h"

namespace lumeno {

namespace {

const std::uint8_t kSignatureBox[12] = {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// Bits of the codestream, least significant first (ISO/IEC 18181-1, 9.2.1).
class TBits {
 public:
  explicit TBits(ByteSpan data) : data_(data) {}
  bool Read(unsigned count, std::uint32_t& value) {
    value = 0;
    for (unsigned i = 0; i < count; ++i, ++at_) {
      if (at_ / 8 >= data_.size()) return false;
      value |= std::uint32_t((data_[at_ / 8] >> (at_ % 8)) & 1) << i;
    }
    return true;
  }

 private:
  ByteSpan data_;
  std::size_t at_ = 0;
};

// One side of the SizeHeader: 8 x (1 + u(5)) when divisible by 8, else 1 +
// U32(u(9), u(13), u(18), u(30)).
bool readSide(TBits& bits, bool div8, std::uint64_t& side) {
  std::uint32_t v = 0;
  if (div8) {
    if (!bits.Read(5, v)) return false;
    side = 8 * (std::uint64_t(v) + 1);
    return true;
  }
  std::uint32_t selector = 0;
  static const unsigned widths[4] = {9, 13, 18, 30};
  if (!bits.Read(2, selector) || !bits.Read(widths[selector], v)) return false;
  side = std::uint64_t(v) + 1;
  return true;
}

// "4000 x 3000" from the SizeHeader after the FF 0A signature, or "" when
// the bytes end first.
std::string codestreamSize(ByteSpan codestream) {
  if (codestream.size() < 2 || codestream[0] != 0xFF || codestream[1] != 0x0A) return {};
  TBits bits(codestream.subspan(2));
  std::uint32_t div8 = 0, ratio = 0;
  std::uint64_t height = 0, width = 0;
  if (!bits.Read(1, div8) || !readSide(bits, div8, height) || !bits.Read(3, ratio)) return {};
  // Width over height for the ratio codes 1 to 7.
  static const unsigned num[8] = {0, 1, 12, 4, 3, 16, 5, 2}, den[8] = {0, 1, 10, 3, 2, 9, 4, 1};
  if (ratio == 0) {
    if (!readSide(bits, div8, width)) return {};
  } else {
    width = height * num[ratio] / den[ratio];
  }
  return std::to_string(width) + " x " + std::to_string(height);
}

std::string boxMeaning(const TIsoBox& box) {
  if (box.Is("JXL ")) return "signature";
  if (box.Is("ftyp")) return "file type";
  if (box.Is("jxll")) return "level";
  if (box.Is("jxli")) return "frame index";
  if (box.Is("jxlc")) return "codestream";
  if (box.Is("jxlp")) return "partial codestream";
  if (box.Is("Exif")) return "Exif";
  if (box.Is("xml ")) return "XMP";
  if (box.Is("jumb")) return "JUMBF";
  if (box.Is("brob")) return "Brotli-compressed box";
  if (box.Is("jbrd")) return "JPEG reconstruction data";
  return {};
}

void boxContent(const TByteReader& r, TStructureNode& node, const TIsoBox& box) {
  const std::size_t at = box.Content(), end = box.End();
  const std::size_t size = end - at;
  if (box.Is("ftyp") && size >= 8) {
    node.Add(at, 4, "Major brand", FourccText(r.U32At(at)));
    node.Add(at + 4, 4, "Minor version", std::to_string(r.U32At(at + 4)));
    std::string brands;
    for (std::size_t p = at + 8; p + 4 <= end; p += 4) brands += (brands.empty() ? "" : ", ") + FourccText(r.U32At(p));
    if (size > 8) node.Add(at + 8, size - 8, "Compatible brands", brands);
    return;
  }
  if (box.Is("jxll") && size >= 1) {
    node.Add(at, 1, "Level", std::to_string(r.U8At(at)));
    node.Value += ": " + std::to_string(r.U8At(at));
    return;
  }
  if (box.Is("jxlc")) {
    const std::string dims = codestreamSize(r.SpanAt(at, size));
    node.Add(at, size, "Codestream", dims);
    if (!dims.empty()) node.Value += ", " + dims;
    return;
  }
  if (box.Is("jxlp") && size >= 4) {
    const std::uint32_t index = r.U32At(at);
    node.Add(at, 4, "Index", std::to_string(index & 0x7FFFFFFF) + (index >> 31 ? " (last)" : ""));
    // The first part starts the codestream, with its size header.
    const std::string dims = (index & 0x7FFFFFFF) == 0 ? codestreamSize(r.SpanAt(at + 4, size - 4)) : std::string();
    if (size > 4) node.Add(at + 4, size - 4, "Codestream part", dims);
    node.Value += " " + std::to_string(index & 0x7FFFFFFF) + (index >> 31 ? " (last)" : "");
    if (!dims.empty()) node.Value += ", " + dims;
    return;
  }
  if (box.Is("Exif") && size >= 4) {
    node.Add(at, 4, "TIFF header offset", std::to_string(r.U32At(at)));
    if (size > 4) node.Add(at + 4, size - 4, "Exif data");
    return;
  }
  if (box.Is("brob") && size >= 4) {
    node.Add(at, 4, "Original type", FourccText(r.U32At(at)));
    node.Value += " (" + FourccText(r.U32At(at)) + ")";
    if (size > 4) node.Add(at + 4, size - 4, "Compressed data");
    return;
  }
  if (box.Is("JXL ")) {
    if (size > 0) node.Add(at, size, "Signature", size == 4 && r.U32At(at) == 0x0D0A870A ? "0D 0A 87 0A" : "not the JPEG XL signature");
    return;
  }
  if (size > 0) node.Add(at, size, "Data");
}

}  // namespace

bool LooksLikeJxl(ByteSpan data) {
  if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0x0A) return true;
  return data.size() >= sizeof kSignatureBox && std::memcmp(data.data(), kSignatureBox, sizeof kSignatureBox) == 0;
}

TFileStructure ReadJxlStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "JPEG XL";
  ReadStructureGuarded(out, [&] {
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0x0A) {
      const std::string dims = codestreamSize(data);
      out.Roots.push_back(TStructureNode{0, data.size(), "Codestream", dims, {}});
      if (dims.empty()) throw EStructureStop{"The codestream ends inside its size header"};
      return;
    }
    const TByteReader r(data, StopAtEndOfData, nullptr, 0, TByteOrder::BigEndian);
    std::size_t at = 0;
    while (at < data.size()) {
      const TIsoBox box = ReadIsoBox(r, at, data.size());
      TStructureNode node{box.Offset, box.Size, FourccText(box.Type), boxMeaning(box), {}};
      AddIsoBoxHeader(node, box);
      boxContent(r, node, box);
      out.Roots.push_back(std::move(node));
      if (box.Cut) throw EStructureStop{BoxRunsPastEnd(box, "the file")};
      at = box.End();
    }
  });
  return out;
}

}  // namespace lumeno
