// The error-diffusion engines: the serpentine walk, the values each engine
// hands its lookup (worked out by hand), small monochrome images through each
// matrix, and whole images against a plain reimplementation written here
// (absolute coordinates, one error sum per pixel, no spare entries).
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "formats/gif/colorreduction.h"

namespace lumeno {
namespace {

constexpr TDitherMode kModes[] = {TDitherMode::dmNearest,    TDitherMode::dmFloydSteinberg,
                                  TDitherMode::dmStucki,     TDitherMode::dmSierra,
                                  TDitherMode::dmJaJuNI,     TDitherMode::dmSteveArche,
                                  TDitherMode::dmBurkes};

std::vector<int> Indices(const TBitmap& bmp) {
  std::vector<int> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.ScanLine(y)[x]);
  return out;
}

TBitmap GreyImage(int width, int height, const std::vector<int>& greys) {
  TBitmap bmp(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = std::uint8_t(greys[std::size_t(y) * width + x]);
    }
  return bmp;
}

// A lookup that always answers one colour and records what it was asked.
class RecordingLookup : public TColorLookup {
 public:
  explicit RecordingLookup(std::uint8_t answer) : answer_(answer) {}
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TLookupColor& color) override {
    asked.push_back({red, green, blue});
    color = {answer_, answer_, answer_};
    return 0;
  }
  int Colors() const override { return 1; }
  std::vector<TLookupColor> asked;

 private:
  std::uint8_t answer_;
};

TEST(ReduceDitherTest, EveryEngineWalksSerpentine) {
  for (TDitherMode mode : kModes) {
    for (int width : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " width " << width);
      RecordingLookup lookup(0);
      const auto engine = CreateDitherEngine(mode, width, lookup);
      EXPECT_EQ(engine->Width(), width);
      TLookupColor color;
      for (int row = 0; row < 4; ++row) {
        const int dir = row % 2 == 0 ? 1 : -1;
        EXPECT_EQ(engine->Direction(), dir);
        EXPECT_EQ(engine->Column(), dir > 0 ? 0 : width - 1);
        for (int i = 0; i < width; ++i) {
          EXPECT_EQ(engine->Column(), dir > 0 ? i : width - 1 - i);
          engine->Dither(0, 0, 0, color);
        }
        EXPECT_EQ(engine->Column(), dir > 0 ? width : -1);
        engine->NextLine();
      }
    }
  }
}

TEST(ReduceDitherTest, FloydSteinbergValuesHandedToTheLookup) {
  struct Case {
    const char* name;
    std::uint8_t answer;
    int width, rows, red;
    std::vector<int> reds;  // red values asked, in scan order
  };
  const Case cases[] = {
      // Lookup always black, so each error is the value itself.
      // Row 0 (right): 10 (e 10); 10 + (70 + 8) / 16 = 14; 10 + (98 + 8) / 16 = 16.
      // Next row: x0 = 5*10 + 3*14 = 92, x1 = 10 + 5*14 + 3*16 = 128, x2 = 14 + 5*16 = 94.
      // Row 1 (left): x2: 10 + 102/16 = 16; x1: 10 + (128 + 7*16 + 8)/16 = 25;
      // x0: 10 + (92 + 7*25 + 8)/16 = 27.
      {"black", 0, 3, 2, 10, {10, 14, 16, 16, 25, 27}},
      // Lookup always white: negative errors, truncated toward zero:
      // 250 (e -5); (-35 + 8)/16 = -1 -> 249 (e -6); (-42 + 8)/16 = -2 -> 248.
      {"white", 255, 3, 1, 250, {250, 249, 248}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLookup lookup(c.answer);
    TFloydSteinbergDitherer engine(c.width, lookup);
    TLookupColor color;
    for (int row = 0; row < c.rows; ++row) {
      for (int i = 0; i < c.width; ++i) engine.Dither(std::uint8_t(c.red), 0, 0, color);
      engine.NextLine();
    }
    std::vector<int> reds;
    for (const TLookupColor& asked : lookup.asked) {
      reds.push_back(asked.Red);
      if (c.answer == 0) {
        EXPECT_EQ(asked.Green, 0);  // no error in a channel: nothing spreads
      }
    }
    EXPECT_EQ(reds, c.reds);
  }
}

TEST(ReduceDitherTest, BurkesValuesHandedToTheLookup) {
  // Lookup always black, red 10 everywhere, width 4.
  // Row 0 (right): 10; (80 + 16)/32 = 3 -> 13; (40 + 104 + 16)/32 = 5 -> 15;
  // (52 + 120 + 16)/32 = 5 -> 15.
  // Next row (weights 2 4 8 4 2 around each pixel): x3 = 8*15 + 4*15 + 2*13 = 206,
  // x2 = 8*15 + 4*13 + 4*15 + 2*10 = 252, x1 = 8*13 + 4*10 + 4*15 + 2*15 = 234,
  // x0 = 8*10 + 4*13 + 2*15 = 162.
  // Row 1 (left): x3: (206 + 16)/32 = 6 -> 16; x2: (252 + 8*16 + 16)/32 = 12 -> 22;
  // x1: (234 + 4*16 + 8*22 + 16)/32 = 15 -> 25; x0: (162 + 4*22 + 8*25 + 16)/32 = 14 -> 24.
  RecordingLookup lookup(0);
  TBurkesDitherer engine(4, lookup);
  TLookupColor color;
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) engine.Dither(10, 0, 0, color);
    engine.NextLine();
  }
  std::vector<int> reds;
  for (const TLookupColor& asked : lookup.asked) reds.push_back(asked.Red);
  EXPECT_EQ(reds, (std::vector<int>{10, 13, 15, 15, 16, 22, 25, 24}));
}

TEST(ReduceDitherTest, SmallMonochromeImagesThroughEachEngine) {
  // Grey pixels through the monochrome lookup (white from 128). Each line
  // below gives, per row in scan order, the accumulated error and the value
  // (source + (error + divisor / 2) / divisor, truncated toward zero, clamped).
  struct Case {
    const char* name;
    TDitherMode mode;
    int width, height;
    std::vector<int> greys;
    std::vector<int> indices;
  };
  const Case cases[] = {
      // row 0 ->: 0:100  700:144  -777:52  364:123
      // row 1 <-: 667:142  -273:84  289:118  993:162
      // row 2 ->: -347:179  -137:42  955:260 clamped 255 (error 0)  -313:31
      {"Floyd-Steinberg", TDitherMode::dmFloydSteinberg, 4, 3,
       {100, 100, 100, 100, 100, 100, 100, 100, 200, 50, 200, 50},
       {0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0}},
      // row 0 ->: 0:90  630:199  -392:6  42:163
      // row 1 <-: -454:33  -71:217  -438:94  940:119 (floor would make -71 give 216
      //   and change the errors that follow)
      // row 2 ->: 689:163  145:69  608:128  -838:149
      {"Floyd-Steinberg, truncation", TDitherMode::dmFloydSteinberg, 4, 3,
       {90, 160, 30, 160, 60, 120, 220, 60, 120, 60, 90, 200},
       {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1}},
      // row 0 ->: 0:220  -280:134  -1108:65  36:161
      // row 1 <-: -734:44  -58:128  -1876:96  -374:119
      // row 2 ->: 765:118  1250:230  -151:125  569:114
      {"Stucki", TDitherMode::dmStucki, 4, 3,
       {220, 140, 90, 160, 127, 140, 128, 60, 100, 200, 128, 100},
       {1, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}},
      // row 0 ->: 0:220  -175:124  515:136  -223:154
      // row 1 <-: -733:178  -958:98  61:32  537:157
      // row 2 ->: -23:128  -565:103  -63:29  -16:90
      {"Sierra", TDitherMode::dmSierra, 4, 3,
       {220, 128, 120, 160, 140, 30, 127, 200, 128, 120, 30, 90},
       {1, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0}},
      // row 0 ->: 0:100  700:215  220:145  -970:71
      // row 1 <-: -173:124  553:72  1007:181  12:200
      // row 2 ->: -269:25  -45:128  -532:50  706:143
      {"Jarvis, Judice & Ninke", TDitherMode::dmJaJuNI, 4, 3,
       {100, 200, 140, 90, 200, 160, 60, 127, 30, 128, 60, 128},
       {0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1}},
      // row 0 ->: 0:220  -280:52  276:129  -800:176
      // row 1 <-: -1032:29  -954:61  218:127  936:89
      // row 2 ->: 1342:132  690:52  1214:138  2:128
      {"Burkes", TDitherMode::dmBurkes, 4, 3,
       {220, 60, 120, 200, 60, 120, 90, 60, 90, 30, 100, 128},
       {1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1}},
      // Four rows for the four-row matrix, five columns for its reach of three.
      // row 0 ->: 0:60  0:200  1920:150  -1760:112  -3360:74
      // row 1 <-: 2480:72  -266:128  3566:146  -4106:10  -3574:73
      // row 2 ->: -1432:24  -306:219  -3904:41  1302:97  -1206:135
      // row 3 <-: 3967:110  -4760:97  4552:183  2016:230  -1586:121
      {"Stevenson-Arce", TDitherMode::dmSteveArche, 5, 4,
       {60, 200, 140, 120, 90, 90, 30, 128, 128, 60, 30, 220, 60, 90, 140, 128, 220, 160, 120, 90},
       {0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap out =
        ReduceColors(GreyImage(c.width, c.height, c.greys), TColorReduction::rmMonochrome, c.mode);
    EXPECT_EQ(out.Palette(), MonochromePalette());
    EXPECT_EQ(Indices(out), c.indices);
  }
}

// ---------------------------------------------------------------- reference

struct Tap {
  int row, offset, weight;  // offset counted in the scan direction
};
struct Matrix {
  int divisor;
  std::vector<Tap> taps;
};

Matrix MatrixOf(TDitherMode mode) {
  auto row5 = [](int row, std::vector<int> w) {
    std::vector<Tap> t;
    for (int i = 0; i < 5; ++i) t.push_back({row, i - 2, w[std::size_t(i)]});
    return t;
  };
  auto join = [](std::vector<std::vector<Tap>> parts) {
    std::vector<Tap> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  switch (mode) {
    case TDitherMode::dmFloydSteinberg: return {16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}};
    case TDitherMode::dmStucki:
      return {42, join({{{0, 1, 8}, {0, 2, 4}}, row5(1, {2, 4, 8, 4, 2}), row5(2, {1, 2, 4, 2, 1})})};
    case TDitherMode::dmSierra:
      return {32, join({{{0, 1, 5}, {0, 2, 3}}, row5(1, {2, 4, 5, 4, 2}), row5(2, {0, 2, 3, 2, 0})})};
    case TDitherMode::dmJaJuNI:
      return {48, join({{{0, 1, 7}, {0, 2, 5}}, row5(1, {3, 5, 7, 5, 3}), row5(2, {1, 3, 5, 3, 1})})};
    case TDitherMode::dmSteveArche:
      return {200, {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, {2, -2, 12},
                    {2, 0, 26}, {2, 2, 12}, {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}};
    case TDitherMode::dmBurkes: return {32, join({{{0, 1, 8}, {0, 2, 4}}, row5(1, {2, 4, 8, 4, 2})})};
    case TDitherMode::dmNearest: break;
  }
  return {1, {}};
}

struct Colour {
  int r, g, b;
};
using RefLookup = std::function<int(Colour, Colour&)>;

// The inverse-table rule written as a map of cells.
RefLookup RefFast(const TPalette& palette) {
  auto cells = std::make_shared<std::map<int, int>>();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int key = (palette[i].Red / 8) + (palette[i].Green / 8) * 32 + (palette[i].Blue / 8) * 1024;
    cells->emplace(key, int(i));  // keeps the first
  }
  return [cells, palette](Colour c, Colour& out) {
    const int key = c.r / 8 + (c.g / 8) * 32 + (c.b / 8) * 1024;
    auto it = cells->find(key);
    if (it == cells->end()) {
      int best = 0, bestD = 1 << 30;
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const int d = std::abs(palette[i].Red - c.r) + std::abs(palette[i].Green - c.g) +
                      std::abs(palette[i].Blue - c.b);
        if (d < bestD) bestD = d, best = int(i);
      }
      it = cells->emplace(key, best).first;
    }
    const TRGBQuad& q = palette[std::size_t(it->second)];
    out = {q.Red, q.Green, q.Blue};
    return it->second;
  };
}

std::vector<int> ReferenceReduce(const TBitmap& bmp, TDitherMode mode, const RefLookup& lookup) {
  const int w = bmp.Width(), h = bmp.Height();
  const Matrix m = MatrixOf(mode);
  const int rows = 4;
  // err[(y % rows)][x][channel]: the weighted error sum waiting for pixel (x, y).
  std::vector<std::vector<std::array<long, 3>>> err(rows, std::vector<std::array<long, 3>>(std::size_t(w)));
  std::vector<int> out(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const int d = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < w; ++i) {
      const int x = d > 0 ? i : w - 1 - i;
      const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
      const int src[3] = {p[2], p[1], p[0]};
      int v[3];
      for (int c = 0; c < 3; ++c) {
        const long e = err[std::size_t(y % rows)][std::size_t(x)][std::size_t(c)] + m.divisor / 2;
        const long q = e >= 0 ? e / m.divisor : -((-e) / m.divisor);  // toward zero
        v[c] = std::clamp(int(src[c] + q), 0, 255);
      }
      Colour chosen{};
      out[std::size_t(y) * w + x] = lookup({v[0], v[1], v[2]}, chosen);
      const int ch[3] = {chosen.r, chosen.g, chosen.b};
      for (int c = 0; c < 3; ++c)
        for (const Tap& t : m.taps) {
          const int xx = x + t.offset * d;
          if (xx < 0 || xx >= w) continue;
          err[std::size_t((y + t.row) % rows)][std::size_t(xx)][std::size_t(c)] += long(t.weight) * (v[c] - ch[c]);
        }
    }
    for (auto& e : err[std::size_t(y % rows)]) e = {0, 0, 0};
  }
  return out;
}

TBitmap NoiseImage(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  TBitmap bmp(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
      // A gradient with noise, with saturated corners to exercise clamping.
      p[0] = std::uint8_t(std::clamp(int(x * 255 / std::max(width - 1, 1)) + int(rng() % 61) - 30, 0, 255));
      p[1] = std::uint8_t(rng() % 256);
      p[2] = std::uint8_t(std::clamp(int(y * 255 / std::max(height - 1, 1)) + int(rng() % 41) - 20, 0, 255));
      if ((x + y) % 11 == 0) p[0] = p[1] = p[2] = (x % 2 ? 255 : 0);
    }
  return bmp;
}

TEST(ReduceDitherTest, WholeImagesMatchAPlainReimplementation) {
  struct Method {
    TColorReduction method;
    std::function<RefLookup()> lookup;
  };
  const Method methods[] = {
      {TColorReduction::rmMonochrome,
       [] {
         return RefLookup([](Colour c, Colour& o) {
           const bool white = 77 * c.r + 150 * c.g + 29 * c.b >= 32513;
           o = white ? Colour{255, 255, 255} : Colour{0, 0, 0};
           return white ? 1 : 0;
         });
       }},
      {TColorReduction::rmGrayScale,
       [] {
         return RefLookup([](Colour c, Colour& o) {
           const int g = (77 * c.r + 150 * c.g + 29 * c.b) / 256;
           o = {g, g, g};
           return g;
         });
       }},
      {TColorReduction::rmNetscape,
       [] {
         return RefLookup([](Colour c, Colour& o) {
           const int r = (c.r + 3) / 51, g = (c.g + 3) / 51, b = (c.b + 3) / 51;
           o = {51 * r, 51 * g, 51 * b};
           return 36 * r + 6 * g + b;
         });
       }},
      {TColorReduction::rmWindows20, [] { return RefFast(DefaultPalette20()); }},
      {TColorReduction::rmWindows256, [] { return RefFast(HalftonePalette()); }},
      {TColorReduction::rmWindowsGray, [] { return RefFast(WindowsGrayPalette()); }},
  };
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 6}, {2, 3}, {3, 2}, {4, 4}, {7, 5}, {37, 19}};
  for (const Method& m : methods) {
    for (TDitherMode mode : kModes) {
      for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << "method " << int(m.method) << " mode " << int(mode)
                                        << " size " << w << "x" << h);
        const TBitmap bmp = NoiseImage(w, h, unsigned(w * 100 + h));
        const TBitmap out = ReduceColors(bmp, m.method, mode);
        ASSERT_EQ(Indices(out), ReferenceReduce(bmp, mode, m.lookup()));
      }
    }
  }
}

TEST(ReduceDitherTest, OptimizedPalettesDitherLikeAFixedPaletteOfTheSameColours) {
  const TBitmap bmp = NoiseImage(48, 32, 77);
  for (TColorReduction method : {TColorReduction::rmQuantize, TColorReduction::rmQuantizeWindows}) {
    for (TDitherMode mode : kModes) {
      SCOPED_TRACE(testing::Message() << "method " << int(method) << " mode " << int(mode));
      const TBitmap out = ReduceColors(bmp, method, mode);
      // A merge can take away more leaves than needed, so method 7 may find fewer than 256.
      ASSERT_LE(out.Palette().size(), 256u);
      ASSERT_GT(out.Palette().size(), 200u);
      EXPECT_EQ(Indices(out), ReferenceReduce(bmp, mode, RefFast(out.Palette())));
      // The caller-palette method on the same colours gives the same pixels.
      const TPalette p = out.Palette();
      EXPECT_EQ(Indices(ReduceColors(bmp, TColorReduction::rmPalette, mode, 8, &p)), Indices(out));
    }
  }
}

}  // namespace
}  // namespace lumeno
