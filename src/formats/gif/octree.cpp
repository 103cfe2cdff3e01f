#include "formats/gif/octree.h"

#include "formats/gif/gifexception.h"

namespace lumeno {

namespace {
constexpr std::size_t kBlockNodes = 4096;
}

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : maxColors_(maxColors < 1 ? 1 : maxColors), colorBits_(colorBits) {
  if (colorBits > 8) throw GIFException("ColorBits must be 8 or less");
  if (colorBits < 0) throw GIFException("ColorBits must be 0 or more");
}

TOctreeNode* TColorQuantizer::NewNode(int level) {
  TOctreeNode* node;
  if (free_ != nullptr) {
    node = free_;
    free_ = node->Next;
  } else {
    if (blocks_.empty() || blockUsed_ == kBlockNodes) {
      blocks_.push_back(std::make_unique<TOctreeNode[]>(kBlockNodes));
      blockUsed_ = 0;
    }
    node = &blocks_.back()[blockUsed_++];
  }
  *node = TOctreeNode{};
  if (level == colorBits_) {
    node->IsLeaf = true;
    ++leafCount_;
  } else {
    node->Next = reducible_[std::size_t(level)];
    reducible_[std::size_t(level)] = node;
  }
  return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* node) {
  node->Next = free_;
  free_ = node;
}

void TColorQuantizer::AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  TOctreeNode** slot = &root_;
  for (int level = 0;; ++level) {
    if (*slot == nullptr) *slot = NewNode(level);
    TOctreeNode* node = *slot;
    if (node->IsLeaf) {
      ++node->PixelCount;
      node->RedSum += red;
      node->GreenSum += green;
      node->BlueSum += blue;
      break;
    }
    const int mask = 0x80 >> level;
    const int child = ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
    slot = &node->Child[std::size_t(child)];
  }
  while (leafCount_ > maxColors_ && ReduceTree()) {
  }
}

bool TColorQuantizer::ReduceTree() {
  // The deepest level that still has a reducible node; its most recent one goes.
  int level = colorBits_ - 1;
  while (level > 0 && reducible_[std::size_t(level)] == nullptr) --level;
  if (level < 0 || reducible_[std::size_t(level)] == nullptr) return false;
  TOctreeNode* node = reducible_[std::size_t(level)];
  reducible_[std::size_t(level)] = node->Next;
  node->Next = nullptr;
  int children = 0;
  for (TOctreeNode*& child : node->Child) {
    if (child == nullptr) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    FreeNode(child);
    child = nullptr;
    ++children;
  }
  node->IsLeaf = true;
  leafCount_ += 1 - children;
  return true;
}

void TColorQuantizer::ProcessImage(const TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  if (width <= 0 || height <= 0) return;
  const TPixelFormat format = bitmap.PixelFormat();
  if (format == TPixelFormat::pf24bit || format == TPixelFormat::pf32bit) {
    const std::size_t step = format == TPixelFormat::pf24bit ? 3 : 4;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* p = bitmap.ScanLine(y);
      for (int x = 0; x < width; ++x, p += step) AddColor(p[2], p[1], p[0]);
    }
    return;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TColor c = bitmap.GetPixel(x, y);
      AddColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
}

namespace {
void collect(const TOctreeNode* node, TPalette& out) {
  if (node == nullptr) return;
  if (node->IsLeaf) {
    if (node->PixelCount == 0) {
      out.push_back(RGBQuad(0, 0, 0));
    } else {
      const std::uint64_t n = node->PixelCount;
      out.push_back(RGBQuad(std::uint8_t(node->RedSum / n), std::uint8_t(node->GreenSum / n),
                            std::uint8_t(node->BlueSum / n)));
    }
    return;
  }
  for (const TOctreeNode* child : node->Child) collect(child, out);
}
}  // namespace

TPalette TColorQuantizer::ColorTable() const {
  TPalette table;
  table.reserve(std::size_t(leafCount_));
  collect(root_, table);
  return table;
}

}  // namespace lumeno
