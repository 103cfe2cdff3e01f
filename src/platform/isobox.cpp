#include "platform/isobox.h"

namespace lumeno {

namespace {

std::uint32_t fourcc(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint8_t(text[3]);
}

}  // namespace

bool TIsoBox::Is(const char (&text)[5]) const { return Type == fourcc(text); }

std::string FourccText(std::uint32_t type) {
  const std::uint8_t bytes[4] = {std::uint8_t(type >> 24), std::uint8_t(type >> 16), std::uint8_t(type >> 8),
                                 std::uint8_t(type)};
  return EscapeStructureText(ByteSpan(bytes, 4));
}

TIsoBox ReadIsoBox(const TByteReader& r, std::size_t offset, std::size_t end) {
  TIsoBox box;
  box.Offset = offset;
  if (offset > end || end - offset < 8)
    throw EStructureStop{"The box header at offset " + MessageOffsetText(offset) + " runs past the end of its container"};
  RequireBytes(r, offset, 8, "The box header at offset " + MessageOffsetText(offset));
  const std::uint32_t size32 = r.U32At(offset);
  box.Type = r.U32At(offset + 4);
  const std::string name = "The " + FourccText(box.Type) + " box at offset " + MessageOffsetText(offset);
  std::uint64_t size = size32;
  if (size32 == 1) {
    if (end - offset < 16) throw EStructureStop{name + " runs past the end of its container"};
    RequireBytes(r, offset + 8, 8, name);
    size = std::uint64_t(r.U32At(offset + 8)) << 32 | r.U32At(offset + 12);
    box.HeaderSize = 16;
  } else if (size32 == 0) {
    size = end - offset;
    box.ToEnd = true;
  }
  box.Declared = size;
  if (size < box.HeaderSize) throw EStructureStop{name + " gives a size of " + std::to_string(size) + " bytes, less than its header"};
  box.Cut = size > end - offset;
  box.Size = box.Cut ? end - offset : std::size_t(size);
  return box;
}

std::string BoxRunsPastEnd(const TIsoBox& box, const std::string& container) {
  return "The " + FourccText(box.Type) + " box at offset " + MessageOffsetText(box.Offset) + " runs past the end of " +
         container;
}

void AddIsoBoxHeader(TStructureNode& node, const TIsoBox& box) {
  const std::string size = std::to_string(box.Declared);
  node.Add(box.Offset, 4, "Size", box.HeaderSize == 16 ? "1 (a 64-bit size follows)" : box.ToEnd ? "0 (to the end)" : size);
  node.Add(box.Offset + 4, 4, "Type", FourccText(box.Type));
  if (box.HeaderSize == 16) node.Add(box.Offset + 8, 8, "Large size", size);
}

}  // namespace lumeno
