#pragma once
// Octree colour quantiser: colours are added one pixel at a time and the tree
// is reduced after every pixel, so it never holds more than the maximum number
// of leaves plus one. No Qt.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"

namespace lumeno {

struct TOctreeNode {
  bool IsLeaf = false;
  std::uint64_t PixelCount = 0;
  std::uint64_t RedSum = 0;
  std::uint64_t GreenSum = 0;
  std::uint64_t BlueSum = 0;
  TOctreeNode* Next = nullptr;  // next reducible node of the same level
  std::array<TOctreeNode*, 8> Child{};
};

class TColorQuantizer {
 public:
  // Raises GIFException "ColorBits must be 8 or less" for colorBits > 8;
  // maxColors below 1 counts as 1.
  TColorQuantizer(int maxColors, int colorBits);
  ~TColorQuantizer() = default;
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds one pixel and reduces until at most maxColors leaves remain.
  void AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // Every pixel of the bitmap, top row first, each row left to right.
  void ProcessImage(const TBitmap& bitmap);

  int ColorCount() const { return leafCount_; }
  // The leaves depth first, children 0 to 7: (sum / count) per channel, or
  // black for a leaf without pixels.
  TPalette ColorTable() const;

  const TOctreeNode* Root() const { return root_; }
  const TOctreeNode* ReducibleNodes(int level) const { return reducible_[std::size_t(level)]; }

 private:
  TOctreeNode* NewNode(int level);
  void FreeNode(TOctreeNode* node);
  // Merges one node into a leaf; false when no node is left to merge.
  bool ReduceTree();

  int maxColors_;
  int colorBits_;
  int leafCount_ = 0;
  TOctreeNode* root_ = nullptr;
  std::array<TOctreeNode*, 9> reducible_{};
  // Nodes come from blocks owned here and go back to a free list.
  std::vector<std::unique_ptr<TOctreeNode[]>> blocks_;
  std::size_t blockUsed_ = 0;
  TOctreeNode* free_ = nullptr;
};

}  // namespace lumeno
