#include "formats/gif/gifstructure.h"

#include <algorithm>

#include "formats/gif/gifimage.h"

namespace lumeno {

bool LooksLikeGif(ByteSpan data) {
  return data.size() >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
         (data[4] == '7' || data[4] == '9') && data[5] == 'a';
}

namespace {

std::string OffsetText(std::size_t offset) { return HexOffsetText(offset).substr(0, 8); }

std::string LowerFirst(std::string name) {
  if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] - 'A' + 'a');
  return name;
}

// Builds the tree from the reader's reports. Open blocks are kept as a path of
// child indices, so growing a parent's children never leaves a dangling pointer.
class TGifTreeBuilder final : public TGIFReadObserver {
 public:
  explicit TGifTreeBuilder(TFileStructure& out) : out_(out) {}

  void Open(std::size_t offset, const char* name, std::string value, std::size_t size) override {
    Siblings().push_back(TStructureNode{offset, 0, name, std::move(value), {}});
    path_.push_back(Siblings().size() - 1);
    sizes_.push_back(size);
    reach_ = std::max(reach_, offset);
  }
  void Close(std::size_t end) override {
    TStructureNode& node = Innermost();
    node.Length = end - node.Offset;
    path_.pop_back();
    sizes_.pop_back();
    reach_ = std::max(reach_, end);
  }
  void Field(std::size_t offset, std::size_t length, const char* name, std::string value) override {
    Siblings().push_back(TStructureNode{offset, length, name, std::move(value), {}});
    reach_ = std::max(reach_, offset + length);
  }
  void Cut(std::size_t offset, std::size_t length, const char* name, std::string value) override {
    Field(offset, length, name, std::move(value));
    cut_ = "The " + LowerFirst(name) + " at offset " + OffsetText(offset) + " runs past the end of the file";
  }

  // The reader stopped with `message`: the open blocks end where reading
  // reached, and the error says where and why.
  void Stopped(const std::string& message, ByteSpan data) {
    std::string error;
    // A block of fixed size that the data cannot hold is not shown in part.
    std::size_t whole = 0;
    while (whole < path_.size()) {
      const TStructureNode& node = NodeAt(whole + 1);
      if (sizes_[whole] != 0 && (node.Offset > data.size() || sizes_[whole] > data.size() - node.Offset)) break;
      ++whole;
    }
    if (whole < path_.size()) {
      const TStructureNode& node = NodeAt(whole + 1);
      error = "The " + LowerFirst(node.Name) + " at offset " + OffsetText(node.Offset) + " runs past the end of the file";
      // What encloses the block ends where it would have started.
      reach_ = node.Offset;
      path_.resize(whole + 1);
      sizes_.resize(whole + 1);
      const std::size_t index = path_.back();
      path_.pop_back();
      sizes_.pop_back();
      Siblings().erase(Siblings().begin() + std::ptrdiff_t(index));
    } else if (!cut_.empty()) {
      error = cut_;
    } else if (message == "Unknown GIF block type" && path_.empty() && reach_ < data.size()) {
      error = "Unknown block " + HexValue(data[reach_], 2) + " at offset " + OffsetText(reach_);
    } else if (message == "Premature end of data" && path_.empty()) {
      error = "The file ends before the trailer";
    } else if (message == "Premature end of data") {
      const TStructureNode& open = Innermost();
      error = "The file ends inside the " + LowerFirst(open.Name) + " that starts at offset " + OffsetText(open.Offset);
    } else {
      const std::size_t at = path_.empty() ? reach_ : Outermost().Offset;
      error = message + " (in the block at offset " + OffsetText(at) + ")";
    }
    while (!path_.empty()) Close(reach_);
    out_.Error = error;
  }

 private:
  std::vector<TStructureNode>& Siblings() {
    std::vector<TStructureNode>* level = &out_.Roots;
    for (std::size_t i : path_) level = &(*level)[i].Children;
    return *level;
  }
  // The open node `depth` levels down (1: the outermost).
  TStructureNode& NodeAt(std::size_t depth) {
    std::vector<TStructureNode>* level = &out_.Roots;
    TStructureNode* node = nullptr;
    for (std::size_t d = 0; d < depth; ++d) {
      node = &(*level)[path_[d]];
      level = &node->Children;
    }
    return *node;
  }
  TStructureNode& Innermost() { return NodeAt(path_.size()); }
  TStructureNode& Outermost() { return out_.Roots[path_.front()]; }

  TFileStructure& out_;
  std::vector<std::size_t> path_;
  std::vector<std::size_t> sizes_;  // each open block's fixed size, 0 when it has none
  std::size_t reach_ = 0;  // the end of what was read
  std::string cut_;        // the element that ran past the end, when one did
};

}  // namespace

TFileStructure ReadGifStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "GIF";
  TGifTreeBuilder builder(out);
  try {
    TGIFImage::ReadLayout(data, builder);
  } catch (const GIFException& e) {
    builder.Stopped(e.what(), data);
    return out;
  }
  const TStructureNode& last = out.Roots.back();
  const std::size_t end = last.Offset + last.Length;
  if (end < data.size()) out.Roots.push_back(TStructureNode{end, data.size() - end, "Data after the trailer", {}, {}});
  return out;
}

}  // namespace lumeno
