#include "platform/structure.h"

#include <algorithm>
#include <cstdio>

#include "platform/bytereader.h"

namespace lumeno {

TStructureNode& TStructureNode::Add(std::size_t offset, std::size_t length, std::string name, std::string value) {
  Children.push_back(TStructureNode{offset, length, std::move(name), std::move(value), {}});
  return Children.back();
}

void StopAtEndOfData(std::size_t end) {
  throw EStructureStop{"File ends at offset " + MessageOffsetText(end) + " in the middle of a field"};
}

void RequireBytes(const TByteReader& r, std::size_t offset, std::size_t count, const std::string& what) {
  if (!r.Has(offset, count))
    throw EStructureStop{what + " at offset " + MessageOffsetText(offset) + " runs past the end of the file"};
}

std::string HexOffsetText(std::uint64_t offset) {
  char text[32];
  std::snprintf(text, sizeof text, "%08llX:", static_cast<unsigned long long>(offset));
  return text;
}

std::string MessageOffsetText(std::uint64_t offset) { return HexOffsetText(offset).substr(0, 8); }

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

std::string LowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

std::string RunsPastEndMessage(const std::string& name, std::size_t offset, const char* end) {
  return "The " + LowerFirst(name) + " at offset " + MessageOffsetText(offset) + " runs past the end of the " + end;
}

void TStructureTreeBuilder::Open(std::size_t offset, const char* name, std::string value, std::size_t size) {
  Siblings().push_back(TStructureNode{offset, 0, name, std::move(value), {}});
  path_.push_back(Siblings().size() - 1);
  sizes_.push_back(size);
  reach_ = std::max(reach_, offset);
}

void TStructureTreeBuilder::Close(std::size_t end) {
  TStructureNode& node = Innermost();
  node.Length = end - node.Offset;
  path_.pop_back();
  sizes_.pop_back();
  reach_ = std::max(reach_, end);
}

void TStructureTreeBuilder::Field(std::size_t offset, std::size_t length, const char* name, std::string value) {
  Siblings().push_back(TStructureNode{offset, length, name, std::move(value), {}});
  reach_ = std::max(reach_, offset + length);
}

void TStructureTreeBuilder::Cut(std::size_t offset, std::size_t length, const char* name, std::string value) {
  Field(offset, length, name, std::move(value));
  cut_ = RunsPastEndMessage(name, offset);
}

std::string TStructureTreeBuilder::DropUnfinished(ByteSpan data) {
  std::size_t whole = 0;
  while (whole < path_.size()) {
    const TStructureNode& node = NodeAt(whole + 1);
    if (sizes_[whole] != 0 && (node.Offset > data.size() || sizes_[whole] > data.size() - node.Offset)) break;
    ++whole;
  }
  if (whole == path_.size()) return cut_;
  const TStructureNode& node = NodeAt(whole + 1);
  std::string error = RunsPastEndMessage(node.Name, node.Offset);
  // What encloses the block ends where it would have started.
  reach_ = node.Offset;
  path_.resize(whole + 1);
  sizes_.resize(whole + 1);
  const std::size_t index = path_.back();
  path_.pop_back();
  sizes_.pop_back();
  Siblings().erase(Siblings().begin() + std::ptrdiff_t(index));
  return error;
}

void TStructureTreeBuilder::Finish(const std::string& error) {
  while (!path_.empty()) Close(reach_);
  out_.Error = error;
}

void TStructureTreeBuilder::StopWith(const std::string& reason, ByteSpan data) {
  const std::string dropped = DropUnfinished(data);
  Finish(reason.empty() ? dropped : reason);
}

std::vector<TStructureNode>& TStructureTreeBuilder::Siblings() {
  std::vector<TStructureNode>* level = &out_.Roots;
  for (std::size_t i : path_) level = &(*level)[i].Children;
  return *level;
}

TStructureNode& TStructureTreeBuilder::NodeAt(std::size_t depth) {
  std::vector<TStructureNode>* level = &out_.Roots;
  TStructureNode* node = nullptr;
  for (std::size_t d = 0; d < depth; ++d) {
    node = &(*level)[path_[d]];
    level = &node->Children;
  }
  return *node;
}

}  // namespace lumeno
