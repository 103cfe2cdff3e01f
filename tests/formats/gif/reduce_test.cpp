// Colour reduction: the lookups, the fixed palettes, the octree quantiser and
// ReduceColors' methods, with values worked out by hand and an independent
// octree written here for the larger images.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "formats/gif/colorreduction.h"

namespace lumeno {
namespace {

struct RGBc {
  int r, g, b;
};

TBitmap Image24(int width, int height, const std::vector<RGBc>& pixels) {
  TBitmap bmp(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGBc& c = pixels[std::size_t(y) * width + x];
      std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
      p[0] = std::uint8_t(c.b);
      p[1] = std::uint8_t(c.g);
      p[2] = std::uint8_t(c.r);
    }
  return bmp;
}

std::vector<int> Indices(const TBitmap& bmp) {
  std::vector<int> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.ScanLine(y)[x]);
  return out;
}

TBitmap RandomImage(int width, int height, unsigned seed, int levels = 256) {
  std::mt19937 rng(seed);
  std::vector<RGBc> px(std::size_t(width) * height);
  const int step = 256 / levels;
  for (auto& c : px)
    c = {int(rng() % unsigned(levels)) * step, int(rng() % unsigned(levels)) * step,
         int(rng() % unsigned(levels)) * step};
  return Image24(width, height, px);
}

// ------------------------------------------------------------------ lookups

TEST(ReduceLookupTest, MonochromeThresholdIsLuminance32513) {
  struct Case {
    RGBc in;
    int index;
  };
  const Case cases[] = {
      {{128, 128, 128}, 1},  // 77*128 + 150*128 + 29*128 = 32768
      {{127, 127, 127}, 0},  // 32512
      {{19, 207, 0}, 1},     // exactly 32513
      {{21, 205, 5}, 0},     // exactly 32512
      {{255, 0, 0}, 0},      // 19635
      {{0, 255, 0}, 1},      // 38250
      {{255, 0, 255}, 0},    // 27030
      {{0, 0, 0}, 0},        {{255, 255, 255}, 1},
  };
  TMonochromeLookup lookup;
  EXPECT_EQ(lookup.Colors(), 2);
  for (const Case& c : cases) {
    TLookupColor color{7, 7, 7};
    EXPECT_EQ(lookup.Lookup(std::uint8_t(c.in.r), std::uint8_t(c.in.g), std::uint8_t(c.in.b), color),
              c.index)
        << c.in.r << "," << c.in.g << "," << c.in.b;
    const std::uint8_t v = c.index ? 255 : 0;
    EXPECT_EQ(color, (TLookupColor{v, v, v}));
  }
}

TEST(ReduceLookupTest, GrayScaleWeights77_150_29) {
  struct Case {
    RGBc in;
    int grey;
  };
  const Case cases[] = {
      {{255, 255, 255}, 255}, {{1, 1, 1}, 1},   {{0, 0, 1}, 0},      // 29 / 256
      {{10, 20, 30}, 18},                                            // 4640 / 256
      {{255, 0, 0}, 76},      {{0, 255, 0}, 149}, {{0, 0, 255}, 28},  // 19635, 38250, 7395
      {{0, 0, 0}, 0},
  };
  TGrayScaleLookup lookup;
  EXPECT_EQ(lookup.Colors(), 256);
  for (const Case& c : cases) {
    TLookupColor color;
    EXPECT_EQ(lookup.Lookup(std::uint8_t(c.in.r), std::uint8_t(c.in.g), std::uint8_t(c.in.b), color),
              c.grey);
    const auto g = std::uint8_t(c.grey);
    EXPECT_EQ(color, (TLookupColor{g, g, g}));
  }
}

TEST(ReduceLookupTest, NetscapeCubeRoundsWithPlusThree) {
  struct Case {
    RGBc in;
    int index;
    RGBc out;
  };
  const Case cases[] = {
      {{22, 48, 252}, 0 * 36 + 1 * 6 + 5, {0, 51, 255}},  // 25/51, 51/51, 255/51
      {{47, 48, 0}, 6, {0, 51, 0}},                       // 50/51 = 0, 51/51 = 1
      {{48, 22, 49}, 36 + 0 + 1, {51, 0, 51}},
      {{255, 255, 255}, 215, {255, 255, 255}},
      {{100, 151, 152}, 2 * 36 + 3 * 6 + 3, {102, 153, 153}},  // 103, 154, 155 over 51
      {{0, 0, 0}, 0, {0, 0, 0}},
  };
  TNetscapeColorLookup lookup;
  EXPECT_EQ(lookup.Colors(), 216);
  for (const Case& c : cases) {
    TLookupColor color;
    EXPECT_EQ(lookup.Lookup(std::uint8_t(c.in.r), std::uint8_t(c.in.g), std::uint8_t(c.in.b), color),
              c.index);
    EXPECT_EQ(color, (TLookupColor{std::uint8_t(c.out.r), std::uint8_t(c.out.g),
                                   std::uint8_t(c.out.b)}));
  }
}

TPalette Pal(std::initializer_list<RGBc> colors) {
  TPalette p;
  for (const RGBc& c : colors) p.push_back(RGBQuad(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)));
  return p;
}

int FastLookup(TFastColorLookup& lookup, RGBc c) {
  TLookupColor color;
  return lookup.Lookup(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), color);
}

TEST(ReduceLookupTest, FastLookupKeyAndFirstEntryRule) {
  // red div 8 + (green div 8) * 32 + (blue div 8) * 1024
  EXPECT_EQ(TFastColorLookup::Key(0, 0, 0), 0);
  EXPECT_EQ(TFastColorLookup::Key(8, 0, 0), 1);
  EXPECT_EQ(TFastColorLookup::Key(7, 7, 7), 0);
  EXPECT_EQ(TFastColorLookup::Key(0, 8, 0), 32);
  EXPECT_EQ(TFastColorLookup::Key(0, 0, 8), 1024);
  EXPECT_EQ(TFastColorLookup::Key(255, 255, 255), 32767);
  EXPECT_EQ(TFastColorLookup::Key(17, 100, 200), 2 + 12 * 32 + 25 * 1024);

  // Entries 0 and 1 share cell (1, 1, 1): the first keeps it, so even the
  // exact colour of entry 1 finds entry 0.
  TFastColorLookup lookup(Pal({{10, 10, 10}, {12, 12, 12}, {200, 0, 0}}));
  EXPECT_EQ(lookup.Colors(), 3);
  EXPECT_EQ(lookup.Cell(TFastColorLookup::Key(10, 10, 10)), 0);
  EXPECT_EQ(lookup.Cell(TFastColorLookup::Key(200, 0, 0)), 2);
  EXPECT_EQ(lookup.Cell(0), TFastColorLookup::EmptyCell);
  TLookupColor color;
  EXPECT_EQ(lookup.Lookup(12, 12, 12, color), 0);
  EXPECT_EQ(color, (TLookupColor{10, 10, 10}));
  EXPECT_EQ(lookup.Lookup(205, 3, 7, color), 2);
  EXPECT_EQ(color, (TLookupColor{200, 0, 0}));
}

TEST(ReduceLookupTest, FastLookupFillsACellOnceWithTheLowestNearest) {
  // A = (0,0,0) owns cell 0, B = (20,0,0) cell 2; cell 1 (red 8..15) is empty.
  const TPalette ab = Pal({{0, 0, 0}, {20, 0, 0}});
  {
    // (9,0,0) is nearer A (9 against 11): cell 1 takes A, and (15,0,0), nearer
    // B (5 against 15), still gets A.
    TFastColorLookup lookup(ab);
    EXPECT_EQ(FastLookup(lookup, {9, 0, 0}), 0);
    EXPECT_EQ(lookup.Cell(1), 0);
    EXPECT_EQ(FastLookup(lookup, {15, 0, 0}), 0);
  }
  {
    // The other order: the cell takes B and keeps it for (9,0,0).
    TFastColorLookup lookup(ab);
    EXPECT_EQ(FastLookup(lookup, {15, 0, 0}), 1);
    EXPECT_EQ(FastLookup(lookup, {9, 0, 0}), 1);
  }
  {
    // A tie (10 against 10) goes to the lower index, whichever colour that is.
    TFastColorLookup lookup(ab);
    EXPECT_EQ(FastLookup(lookup, {10, 0, 0}), 0);
    TFastColorLookup reversed(Pal({{20, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(FastLookup(reversed, {10, 0, 0}), 0);
  }
  {
    // The distance is |dr| + |dg| + |db|: from (100,100,100), (130,100,100)
    // is 30 away and (112,112,112) 36, though the latter is nearer in space.
    TFastColorLookup lookup(Pal({{112, 112, 112}, {130, 100, 100}}));
    EXPECT_EQ(FastLookup(lookup, {100, 100, 100}), 1);
  }
}

TEST(ReduceLookupTest, FastLookupUsesAtMost256Entries) {
  TPalette p(300, RGBQuad(0, 0, 0));
  p[280] = RGBQuad(255, 255, 255);
  TFastColorLookup lookup(p);
  EXPECT_EQ(lookup.Colors(), 256);
  EXPECT_EQ(FastLookup(lookup, {255, 255, 255}), 0);
}

// ------------------------------------------------------------------ palettes

TEST(ReducePaletteTest, FixedPalettes) {
  EXPECT_EQ(WindowsGrayPalette(), Pal({{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}));
  EXPECT_EQ(MonochromePalette(), Pal({{0, 0, 0}, {255, 255, 255}}));
  ASSERT_EQ(GrayScalePalette().size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(GrayScalePalette()[std::size_t(i)], RGBQuad(i, i, i));
  ASSERT_EQ(NetscapePalette().size(), 216u);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        EXPECT_EQ(NetscapePalette()[std::size_t(36 * r + 6 * g + b)],
                  RGBQuad(std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)));
}

// ------------------------------------------------------------------ octree

TPalette Quantize(int maxColors, int colorBits, const std::vector<RGBc>& pixels) {
  TColorQuantizer q(maxColors, colorBits);
  for (const RGBc& c : pixels) q.AddColor(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b));
  return q.ColorTable();
}

TEST(ReduceOctreeTest, TableIsDepthFirstChildrenZeroToSeven) {
  // Child = 4 * red bit + 2 * green bit + blue bit, top bit first: (10,10,10)
  // and (12,10,10) part at level 5 (mask 4: children 0 and 4), both under
  // child 0 of the root; blue-only is child 1, green-only 2, red-only 4.
  const std::vector<RGBc> pixels{{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {12, 10, 10},
                                 {10, 10, 10}, {255, 0, 0}, {0, 0, 255}};
  EXPECT_EQ(Quantize(256, 8, pixels),
            Pal({{10, 10, 10}, {12, 10, 10}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}}));
}

TEST(ReduceOctreeTest, ReducesTheMostRecentNodeOfTheDeepestLevelAfterEachPixel) {
  // Max 3. (0,0,0) and (0,0,1) share a level-7 node; (254,254,254) makes a
  // newer level-7 node; (254,254,255) joins it, giving 4 leaves. The newest
  // level-7 node is merged: (254,254,254.5) -> (254,254,254). Merging the
  // oldest instead would give (0,0,0), (254,254,254), (254,254,255).
  const std::vector<RGBc> pixels{{0, 0, 0}, {0, 0, 1}, {254, 254, 254}, {254, 254, 255}};
  EXPECT_EQ(Quantize(3, 8, pixels), Pal({{0, 0, 0}, {0, 0, 1}, {254, 254, 254}}));

  // Max 1: after the second colour every single-child node on the way up is
  // merged without effect, then the root takes both: 255 / 2 = 127. A third
  // pixel then lands in the root leaf: 510 / 3 = 170.
  TColorQuantizer q(1, 8);
  q.AddColor(0, 0, 0);
  q.AddColor(255, 255, 255);
  EXPECT_EQ(q.ColorCount(), 1);
  EXPECT_EQ(q.ColorTable(), Pal({{127, 127, 127}}));
  ASSERT_NE(q.Root(), nullptr);
  EXPECT_TRUE(q.Root()->IsLeaf);
  for (int level = 0; level < 8; ++level) EXPECT_EQ(q.ReducibleNodes(level), nullptr) << level;
  q.AddColor(255, 255, 255);
  EXPECT_EQ(q.ColorTable(), Pal({{170, 170, 170}}));
}

TEST(ReduceOctreeTest, ColorBitsSetTheLeafLevel) {
  // Two bits: leaves at level 2. (0,0,0) and (64,0,0) share the level-1 node
  // under root child 0; (128,0,0) makes a new level-1 node. Three leaves > 2:
  // the new node (one child) merges without effect, then the older one gives
  // (32,0,0).
  EXPECT_EQ(Quantize(2, 2, {{0, 0, 0}, {64, 0, 0}, {128, 0, 0}}), Pal({{32, 0, 0}, {128, 0, 0}}));
  // With two bits, colours differing only below bit 6 are one leaf.
  EXPECT_EQ(Quantize(8, 2, {{0, 0, 0}, {63, 63, 63}}), Pal({{31, 31, 31}}));
  // Zero bits: the root is the only leaf.
  EXPECT_EQ(Quantize(8, 0, {{0, 0, 0}, {100, 50, 255}}), Pal({{50, 25, 127}}));
}

TEST(ReduceOctreeTest, ColorBitsAbove8AreRefused) {
  try {
    TColorQuantizer q(256, 9);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "ColorBits must be 8 or less");
  }
  EXPECT_NO_THROW(TColorQuantizer(256, 8));
  const TBitmap bmp = RandomImage(4, 4, 1);
  for (TColorReduction m : {TColorReduction::rmQuantize, TColorReduction::rmNetscape}) {
    try {
      (void)ReduceColors(bmp, m, TDitherMode::dmNearest, 9);
      ADD_FAILURE() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "ColorBits must be 8 or less");
    }
  }
  EXPECT_THROW((void)CreateOptimizedPaletteFromBitmap(bmp, 16, 9, false), GIFException);
}

// A plain octree for comparison: nodes in a vector, each level's reducible
// nodes on a stack whose top is the most recent.
class ReferenceOctree {
 public:
  ReferenceOctree(int maxColors, int bits) : max_(maxColors), bits_(bits), stacks_(9) {}
  void Add(int r, int g, int b) {
    int parent = -1, which = 0;
    for (int level = 0;; ++level) {
      int id = parent < 0 ? root_ : nodes_[std::size_t(parent)].child[which];
      if (id < 0) {
        nodes_.push_back(Node{});
        id = int(nodes_.size()) - 1;
        (parent < 0 ? root_ : nodes_[std::size_t(parent)].child[which]) = id;
        if (level == bits_) {
          nodes_[std::size_t(id)].leaf = true;
          ++leaves_;
        } else {
          stacks_[std::size_t(level)].push_back(id);
        }
      }
      Node& n = nodes_[std::size_t(id)];
      if (n.leaf) {
        n.count += 1;
        n.r += r;
        n.g += g;
        n.b += b;
        break;
      }
      const int m = 0x80 >> level;
      parent = id;
      which = ((r & m) ? 4 : 0) + ((g & m) ? 2 : 0) + ((b & m) ? 1 : 0);
    }
    while (leaves_ > max_) {
      int level = bits_ - 1;
      while (level > 0 && stacks_[std::size_t(level)].empty()) --level;
      if (level < 0 || stacks_[std::size_t(level)].empty()) break;
      const int id = stacks_[std::size_t(level)].back();
      stacks_[std::size_t(level)].pop_back();
      int children = 0;
      for (int& c : nodes_[id].child) {
        if (c < 0) continue;
        nodes_[id].count += nodes_[c].count;
        nodes_[id].r += nodes_[c].r;
        nodes_[id].g += nodes_[c].g;
        nodes_[id].b += nodes_[c].b;
        c = -1;
        ++children;
      }
      nodes_[id].leaf = true;
      leaves_ += 1 - children;
    }
  }
  TPalette Table() const {
    TPalette p;
    Walk(root_, p);
    return p;
  }

 private:
  struct Node {
    bool leaf = false;
    std::int64_t count = 0, r = 0, g = 0, b = 0;
    int child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  };
  void Walk(int id, TPalette& p) const {
    if (id < 0) return;
    const Node& n = nodes_[std::size_t(id)];
    if (n.leaf) {
      p.push_back(n.count ? RGBQuad(std::uint8_t(n.r / n.count), std::uint8_t(n.g / n.count),
                                    std::uint8_t(n.b / n.count))
                          : RGBQuad(0, 0, 0));
      return;
    }
    for (int c : n.child) Walk(c, p);
  }
  int max_, bits_;
  int root_ = -1;
  int leaves_ = 0;
  std::vector<Node> nodes_;
  std::vector<std::vector<int>> stacks_;
};

TEST(ReduceOctreeTest, MatchesAPlainOctreeOnWholeImages) {
  struct Case {
    int width, height, levels, colors, bits;
    unsigned seed;
  };
  const Case cases[] = {{64, 48, 256, 256, 8, 1}, {64, 48, 256, 236, 8, 2}, {50, 50, 8, 256, 8, 3},
                        {80, 60, 256, 16, 8, 4},  {33, 17, 256, 2, 8, 5},   {40, 40, 256, 64, 5, 6},
                        {20, 10, 4, 1, 8, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colours " << c.colors << " bits " << c.bits);
    // Smooth gradients with noise, so that the colours cluster as in a photo.
    TBitmap bmp = RandomImage(c.width, c.height, c.seed, c.levels);
    for (int y = 0; y < c.height / 2; ++y)
      for (int x = 0; x < c.width; ++x) {
        std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
        p[0] = std::uint8_t(x * 4 + p[0] % 7);
        p[1] = std::uint8_t(y * 9);
        p[2] = std::uint8_t(255 - x * 3);
      }
    ReferenceOctree ref(c.colors, c.bits);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
        ref.Add(p[2], p[1], p[0]);
      }
    TColorQuantizer q(c.colors, c.bits);
    q.ProcessImage(bmp);
    const TPalette table = q.ColorTable();
    EXPECT_EQ(table, ref.Table());
    EXPECT_LE(int(table.size()), c.colors);
    EXPECT_EQ(q.ColorCount(), int(table.size()));
  }
}

TEST(ReduceOctreeTest, OptimizedPaletteLayouts) {
  // Three colours in cells of their own, none near a system colour's cell.
  const std::vector<RGBc> px{{10, 200, 30}, {200, 30, 90}, {60, 60, 250}, {10, 200, 30}};
  const TBitmap bmp = Image24(2, 2, px);
  // Depth first: (10,200,30) is child 2, (60,60,250) child 1, (200,30,90) child 4.
  const TPalette found = Pal({{60, 60, 250}, {10, 200, 30}, {200, 30, 90}});
  EXPECT_EQ(CreateOptimizedPaletteFromBitmap(bmp, 256, 8, false), found);

  const TPalette windows = CreateOptimizedPaletteFromBitmap(bmp, 236, 8, true);
  ASSERT_EQ(windows.size(), 256u);
  const TPalette& sys = DefaultPalette20();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(windows[std::size_t(i)], sys[std::size_t(i)]) << i;
    EXPECT_EQ(windows[std::size_t(246 + i)], sys[std::size_t(10 + i)]) << i;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(windows[std::size_t(10 + i)], found[std::size_t(i)]);
  // The entries the image leaves unused are black.
  for (int i = 13; i < 246; ++i) EXPECT_EQ(windows[std::size_t(i)], RGBQuad(0, 0, 0)) << i;

  // Method 8 through ReduceColors: the found colours sit at 10, 11, 12.
  const TBitmap reduced = ReduceColors(bmp, TColorReduction::rmQuantizeWindows, TDitherMode::dmNearest);
  EXPECT_EQ(reduced.Palette(), windows);
  EXPECT_EQ(Indices(reduced), (std::vector<int>{11, 12, 10, 11}));
}

TEST(ReduceOctreeTest, Method8TakesAt236Colours) {
  const TBitmap bmp = RandomImage(64, 64, 9);
  const TPalette windows = CreateOptimizedPaletteFromBitmap(bmp, 256, 8, true);
  ReferenceOctree ref(236, 8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
      ref.Add(p[2], p[1], p[0]);
    }
  const TPalette found = ref.Table();
  ASSERT_EQ(found.size(), 236u);
  ASSERT_EQ(windows.size(), 256u);
  EXPECT_EQ(TPalette(windows.begin() + 10, windows.begin() + 246), found);
}

// ------------------------------------------------------------------ ReduceColors

TEST(ReduceColorsTest, FewerColoursThanTheMaximumAreKeptExactlyByMethod7) {
  std::vector<RGBc> colors;
  for (int i = 0; i < 200; ++i) colors.push_back({(i * 37) % 256, (i * 91) % 256, (i * 13 + 8) % 256});
  std::vector<RGBc> px;
  for (int i = 0; i < 20 * 20; ++i) px.push_back(colors[std::size_t(i * 7) % colors.size()]);
  const TBitmap bmp = Image24(20, 20, px);
  const TBitmap out = ReduceColors(bmp, TColorReduction::rmQuantize, TDitherMode::dmNearest);
  ASSERT_EQ(out.PixelFormat(), TPixelFormat::pf8bit);
  std::set<std::uint32_t> want, got;
  for (const RGBc& c : colors) want.insert(RGB(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)));
  for (const TRGBQuad& q : out.Palette()) got.insert(RGB(q.Red, q.Green, q.Blue));
  EXPECT_EQ(got, want);
  EXPECT_EQ(out.Palette().size(), colors.size());
  // Every pixel whose colour has a cell to itself comes back exactly.
  std::map<int, int> perCell;
  for (const TRGBQuad& q : out.Palette()) ++perCell[TFastColorLookup::Key(q.Red, q.Green, q.Blue)];
  int checked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const RGBc& c = px[std::size_t(y) * 20 + x];
      if (perCell[TFastColorLookup::Key(c.r, c.g, c.b)] != 1) continue;
      const TRGBQuad& q = out.Palette()[out.ScanLine(y)[x]];
      EXPECT_EQ(RGB(q.Red, q.Green, q.Blue), RGB(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)));
      ++checked;
    }
  EXPECT_GT(checked, 300);
}

TEST(ReduceColorsTest, Method7TakesTwoToTheColorBitsColours) {
  const TBitmap bmp = RandomImage(40, 30, 8);
  for (int bits : {0, 1, 4, 8}) {
    SCOPED_TRACE(bits);
    const TBitmap out = ReduceColors(bmp, TColorReduction::rmQuantize, TDitherMode::dmNearest, bits);
    ReferenceOctree ref(1 << bits, 8);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
        ref.Add(p[2], p[1], p[0]);
      }
    EXPECT_EQ(out.Palette(), ref.Table());
    EXPECT_LE(out.Palette().size(), std::size_t(1) << bits);
  }
  EXPECT_THROW((void)ReduceColors(bmp, TColorReduction::rmQuantize, TDitherMode::dmNearest, -1),
               GIFException);
}

TEST(ReduceColorsTest, MethodsGiveTheirPalettesAndLookups) {
  const TBitmap bmp = RandomImage(13, 7, 21);
  struct Case {
    TColorReduction method;
    TPalette palette;
  };
  const Case cases[] = {
      {TColorReduction::rmWindows20, DefaultPalette20()},
      {TColorReduction::rmWindows256, HalftonePalette()},
      {TColorReduction::rmWindowsGray, WindowsGrayPalette()},
      {TColorReduction::rmMonochrome, MonochromePalette()},
      {TColorReduction::rmGrayScale, GrayScalePalette()},
      {TColorReduction::rmNetscape, NetscapePalette()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.method));
    const TBitmap out = ReduceColors(bmp, c.method, TDitherMode::dmNearest);
    ASSERT_EQ(out.Width(), 13);
    ASSERT_EQ(out.Height(), 7);
    ASSERT_EQ(out.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(out.Palette(), c.palette);
    // Nearest colour: every pixel is what the method's lookup gives for it,
    // the fast lookup's cells being filled in serpentine order.
    std::unique_ptr<TColorLookup> lookup;
    if (c.method == TColorReduction::rmMonochrome) lookup = std::make_unique<TMonochromeLookup>();
    else if (c.method == TColorReduction::rmGrayScale) lookup = std::make_unique<TGrayScaleLookup>();
    else if (c.method == TColorReduction::rmNetscape) lookup = std::make_unique<TNetscapeColorLookup>();
    else lookup = std::make_unique<TFastColorLookup>(c.palette);
    for (int y = 0; y < 7; ++y)
      for (int i = 0; i < 13; ++i) {
        const int x = y % 2 == 0 ? i : 12 - i;
        const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
        TLookupColor color;
        EXPECT_EQ(out.ScanLine(y)[x], lookup->Lookup(p[2], p[1], p[0], color)) << x << "," << y;
      }
  }
}

TEST(ReduceColorsTest, NearestModeScansSerpentine) {
  // Palette A = (0,0,0), B = (20,0,0). Row 1 holds (9,0,0) then (15,0,0), both
  // in the empty cell 1. Scanned right to left, (15,0,0) comes first and fills
  // the cell with B, which (9,0,0) then gets too; a plain left-to-right scan
  // would give A to both.
  const TPalette ab = Pal({{0, 0, 0}, {20, 0, 0}});
  const TBitmap bmp = Image24(2, 2, {{0, 0, 0}, {20, 0, 0}, {9, 0, 0}, {15, 0, 0}});
  const TBitmap out = ReduceColors(bmp, TColorReduction::rmPalette, TDitherMode::dmNearest, 8, &ab);
  EXPECT_EQ(out.Palette(), ab);
  EXPECT_EQ(Indices(out), (std::vector<int>{0, 1, 1, 1}));
  // Moved to row 2, scanned left to right again, (9,0,0) comes first: A for both.
  const TBitmap three = Image24(2, 3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 0, 0}, {15, 0, 0}});
  EXPECT_EQ(Indices(ReduceColors(three, TColorReduction::rmPalette, TDitherMode::dmNearest, 8, &ab)),
            (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST(ReduceColorsTest, MethodZeroCopiesAndMethodNineWithoutColoursIsEmpty) {
  TBitmap bmp = RandomImage(5, 4, 3);
  EXPECT_EQ(ReduceColors(bmp, TColorReduction::rmNone, TDitherMode::dmFloydSteinberg), bmp);
  TBitmap indexed(3, 2, TPixelFormat::pf4bit);
  indexed.SetIndex(1, 1, 9);
  EXPECT_EQ(ReduceColors(indexed, TColorReduction::rmNone, TDitherMode::dmNearest), indexed);

  const TPalette noColours;
  for (const TPalette* palette : {static_cast<const TPalette*>(nullptr), &noColours}) {
    const TBitmap out = ReduceColors(bmp, TColorReduction::rmPalette, TDitherMode::dmStucki, 8, palette);
    EXPECT_TRUE(out.Empty());
    EXPECT_EQ(out.Width(), 0);
    EXPECT_EQ(out.PixelFormat(), TPixelFormat::pf8bit);
  }
  // An empty source still gets the method's palette.
  const TBitmap none = ReduceColors(TBitmap(), TColorReduction::rmNetscape, TDitherMode::dmBurkes);
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.Palette(), NetscapePalette());
}

TEST(ReduceColorsTest, CallerPaletteIsUsedAsGiven) {
  const TPalette p = Pal({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
  const TBitmap bmp = Image24(3, 1, {{250, 10, 10}, {10, 10, 240}, {0, 200, 0}});
  const TBitmap out = ReduceColors(bmp, TColorReduction::rmPalette, TDitherMode::dmNearest, 8, &p);
  EXPECT_EQ(out.Palette(), p);
  EXPECT_EQ(Indices(out), (std::vector<int>{0, 2, 1}));
}

TEST(ReduceColorsTest, EverySourceDepthIsReadAsItsColours) {
  // The same picture in 1, 4, 8, 16, 24 and 32 bits reduces alike.
  TBitmap base(9, 5, TPixelFormat::pf4bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) base.SetIndex(x, y, (x * 3 + y) % 16);
  TBitmap as24 = base;
  as24.SetPixelFormat(TPixelFormat::pf24bit);
  const TBitmap want = ReduceColors(as24, TColorReduction::rmNetscape, TDitherMode::dmFloydSteinberg);
  for (TPixelFormat f : {TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                         TPixelFormat::pf32bit}) {
    TBitmap b = base;
    b.SetPixelFormat(f);
    SCOPED_TRACE(b.BitsPerPixel());
    if (f == TPixelFormat::pf16bit) {
      // 5-6-5 loses low bits: compare with the 24-bit form of the 16-bit picture.
      TBitmap wide = b;
      wide.SetPixelFormat(TPixelFormat::pf24bit);
      EXPECT_EQ(Indices(ReduceColors(b, TColorReduction::rmNetscape, TDitherMode::dmFloydSteinberg)),
                Indices(ReduceColors(wide, TColorReduction::rmNetscape, TDitherMode::dmFloydSteinberg)));
      continue;
    }
    const TBitmap got = ReduceColors(b, TColorReduction::rmNetscape, TDitherMode::dmFloydSteinberg);
    EXPECT_EQ(got.Palette(), want.Palette());
    EXPECT_EQ(Indices(got), Indices(want));
  }
  TBitmap mono(9, 5, TPixelFormat::pf1bit);
  mono.SetIndex(2, 3, 1);
  TBitmap mono24 = mono;
  mono24.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(Indices(ReduceColors(mono, TColorReduction::rmWindows20, TDitherMode::dmSierra)),
            Indices(ReduceColors(mono24, TColorReduction::rmWindows20, TDitherMode::dmSierra)));
}

}  // namespace
}  // namespace lumeno
