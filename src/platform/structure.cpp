#include "platform/structure.h"

#include <cstdio>

namespace lumeno {

TStructureNode& TStructureNode::Add(std::size_t offset, std::size_t length, std::string name, std::string value) {
  Children.push_back(TStructureNode{offset, length, std::move(name), std::move(value), {}});
  return Children.back();
}

static std::string OutOfRange(std::size_t offset) {
  return "File ends at offset " + HexOffsetText(offset).substr(0, 8) + " in the middle of a field";
}

std::uint8_t TStructureReader::U8(std::size_t offset) const {
  if (!Has(offset, 1)) throw EStructureStop{OutOfRange(data_.size())};
  return data_[offset];
}

std::uint16_t TStructureReader::U16(std::size_t offset) const {
  if (!Has(offset, 2)) throw EStructureStop{OutOfRange(data_.size())};
  const std::uint16_t a = data_[offset], b = data_[offset + 1];
  return big_ ? std::uint16_t((a << 8) | b) : std::uint16_t(a | (b << 8));
}

std::uint32_t TStructureReader::U32(std::size_t offset) const {
  if (!Has(offset, 4)) throw EStructureStop{OutOfRange(data_.size())};
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t byte = data_[offset + std::size_t(i)];
    v |= big_ ? byte << (8 * (3 - i)) : byte << (8 * i);
  }
  return v;
}

ByteSpan TStructureReader::Bytes(std::size_t offset, std::size_t count) const {
  if (!Has(offset, count)) throw EStructureStop{OutOfRange(data_.size())};
  return data_.subspan(offset, count);
}

void TStructureReader::Require(std::size_t offset, std::size_t count, const std::string& what) const {
  if (!Has(offset, count)) {
    throw EStructureStop{what + " at offset " + HexOffsetText(offset).substr(0, 8) + " runs past the end of the file"};
  }
}

std::string HexOffsetText(std::uint64_t offset) {
  char text[32];
  std::snprintf(text, sizeof text, "%08llX:", static_cast<unsigned long long>(offset));
  return text;
}

std::string EscapeStructureText(ByteSpan bytes) {
  std::string out;
  for (const std::uint8_t c : bytes) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\x%02X", c);
          out += esc;
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

std::string EscapeStructureText(const std::string& text) {
  return EscapeStructureText(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string HexValue(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

static void FormatNode(const TStructureNode& node, int level, std::string& out) {
  out += HexOffsetText(node.Offset);
  out += ' ';
  out += std::to_string(node.Length);
  out += ' ';
  out.append(std::size_t(level) * 2, ' ');
  out += EscapeStructureText(node.Name);
  if (!node.Value.empty()) {
    out += ": ";
    out += EscapeStructureText(node.Value);
  }
  out += '\n';
  for (const TStructureNode& child : node.Children) FormatNode(child, level + 1, out);
}

std::string FormatStructureLines(const TFileStructure& structure) {
  std::string out;
  for (const TStructureNode& root : structure.Roots) FormatNode(root, 0, out);
  return out;
}

}  // namespace lumeno
