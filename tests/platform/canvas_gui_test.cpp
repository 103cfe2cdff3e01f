// TCanvas on bitmaps and painters: pixel coverage of the shapes, pen modes,
// flood fill, copying and stretching, and the bitmap <-> QImage exchange.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {
namespace {

using PF = TPixelFormat;
constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

TBitmap WhiteBitmap(int w, int h, PF format = PF::pf24bit) {
  TBitmap bmp(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, clWhite);
  return bmp;
}

// The bitmap as rows of characters: '.' white, '#' black, 'r' red, 'b' blue, '?' anything else.
std::vector<std::string> Picture(const TBitmap& bmp) {
  std::vector<std::string> rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.GetPixel(x, y);
      row += c == clWhite ? '.' : c == clBlack ? '#' : c == kRed ? 'r' : c == kBlue ? 'b' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

std::set<std::pair<int, int>> BlackPixels(const TBitmap& bmp) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.GetPixel(x, y) == clBlack) out.insert({x, y});
  return out;
}

// Bounding box of the pixels that differ from white, as a TRect (right/bottom exclusive).
TRect TouchedBox(const TBitmap& bmp) {
  TRect r{bmp.Width(), bmp.Height(), 0, 0};
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.GetPixel(x, y) != clWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

// Pseudo-random colours, so raster operations meet every bit pattern.
TBitmap NoiseBitmap(int w, int h, PF format) {
  TBitmap bmp(w, h, format);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      bmp.SetPixel(x, y, (seed >> 8) & 0xFFFFFF);
    }
  return bmp;
}

// ---------------------------------------------------------------- lines

TEST(CanvasLines, LineToLeavesOutItsEndPoint) {
  struct Row {
    TPoint from, to;
    std::set<std::pair<int, int>> pixels;
  };
  const Row rows[] = {
      {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{5, 2}, {1, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
      {{2, 1}, {2, 4}, {{2, 1}, {2, 2}, {2, 3}}},
      {{3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}}},
      {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
      {{4, 4}, {1, 1}, {{4, 4}, {3, 3}, {2, 2}}},
      {{6, 0}, {3, 3}, {{6, 0}, {5, 1}, {4, 2}}},
      {{2, 2}, {2, 2}, {}},
  };
  for (const Row& r : rows) {
    TBitmap bmp = WhiteBitmap(8, 6);
    TCanvas canvas(bmp);
    canvas.MoveTo(r.from.X, r.from.Y);
    canvas.LineTo(r.to.X, r.to.Y);
    EXPECT_EQ(BlackPixels(bmp), r.pixels) << r.from.X << "," << r.from.Y << " -> " << r.to.X << "," << r.to.Y;
    EXPECT_EQ(canvas.PenPos(), r.to);
  }
}

TEST(CanvasLines, ShallowLineIsConnectedAndShort) {
  for (auto [from, to] : {std::pair{TPoint{0, 0}, TPoint{9, 3}}, std::pair{TPoint{9, 3}, TPoint{0, 0}}}) {
    TBitmap bmp = WhiteBitmap(10, 4);
    TCanvas canvas(bmp);
    canvas.MoveTo(from.X, from.Y);
    canvas.LineTo(to.X, to.Y);
    const auto px = BlackPixels(bmp);
    EXPECT_EQ(px.size(), 9u);  // one pixel per column, the end point's column left out
    EXPECT_TRUE(px.count({from.X, from.Y}));
    EXPECT_FALSE(px.count({to.X, to.Y}));
    for (int x = 0; x < 10; ++x) {
      int inColumn = 0;
      for (int y = 0; y < 4; ++y) inColumn += px.count({x, y}) ? 1 : 0;
      EXPECT_EQ(inColumn, x == to.X ? 0 : 1) << x;
    }
  }
}

TEST(CanvasLines, PolylineLeavesOutOnlyTheLastPoint) {
  TBitmap bmp = WhiteBitmap(7, 7);
  TCanvas canvas(bmp);
  canvas.Polyline({{1, 1}, {5, 1}, {5, 5}, {1, 5}});
  const std::vector<std::string> want = {
      ".......", ".#####.", ".....#.", ".....#.", ".....#.", "..####.", ".......",
  };
  EXPECT_EQ(Picture(bmp), want);
}

TEST(CanvasLines, ClearPenAndNopModeDrawNothing) {
  for (int variant = 0; variant < 2; ++variant) {
    TBitmap bmp = WhiteBitmap(6, 6);
    TCanvas canvas(bmp);
    if (variant == 0) canvas.Pen.Style = psClear;
    else canvas.Pen.Mode = pmNop;
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 5);
    canvas.Rectangle(1, 1, 5, 5);
    EXPECT_EQ(TouchedBox(bmp).Right, 0) << variant;  // nothing touched
  }
}

// ---------------------------------------------------------------- shapes

TEST(CanvasShapes, RectangleExcludesRightAndBottom) {
  TBitmap bmp = WhiteBitmap(12, 6);
  TCanvas canvas(bmp);
  canvas.Brush.Color = kRed;
  canvas.Rectangle(1, 1, 6, 5);
  canvas.Pen.Style = psClear;  // without an outline the fill is a pixel smaller each way
  canvas.Rectangle(7, 1, 11, 5);
  const std::vector<std::string> want = {
      "............", ".#####.rrr..", ".#rrr#.rrr..", ".#rrr#.rrr..", ".#####......", "............",
  };
  EXPECT_EQ(Picture(bmp), want);
}

TEST(CanvasShapes, FillRectAndFrameRect) {
  TBitmap bmp = WhiteBitmap(10, 5);
  TCanvas canvas(bmp);
  canvas.Brush.Color = kRed;
  canvas.FillRect(Rect(1, 1, 4, 3));
  canvas.Brush.Color = kBlue;
  canvas.FrameRect(Rect(5, 0, 9, 4));
  const std::vector<std::string> want = {
      ".....bbbb.", ".rrr.b..b.", ".rrr.b..b.", ".....bbbb.", "..........",
  };
  EXPECT_EQ(Picture(bmp), want);
}

TEST(CanvasShapes, EllipsesAndRoundRectsStayInsideTheirBox) {
  struct Row {
    int x1, y1, x2, y2;
  };
  for (const Row& r : {Row{1, 1, 11, 8}, Row{2, 0, 9, 10}, Row{0, 0, 4, 4}, Row{3, 2, 12, 7}}) {
    for (int shape = 0; shape < 2; ++shape) {
      TBitmap bmp = WhiteBitmap(13, 11);
      TCanvas canvas(bmp);
      canvas.Brush.Color = kRed;
      if (shape == 0) canvas.Ellipse(r.x1, r.y1, r.x2, r.y2);
      else canvas.RoundRect(r.x1, r.y1, r.x2, r.y2, 4, 4);
      SCOPED_TRACE(testing::Message() << (shape ? "round rect " : "ellipse ") << r.x1 << "," << r.y1
                                      << "," << r.x2 << "," << r.y2);
      // It reaches every side of the box and never the excluded right and bottom edge.
      EXPECT_EQ(TouchedBox(bmp), Rect(r.x1, r.y1, r.x2, r.y2));
      EXPECT_EQ(bmp.GetPixel((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2), kRed);
      EXPECT_EQ(bmp.GetPixel((r.x1 + r.x2) / 2, r.y1), clBlack);
    }
  }
}

TEST(CanvasShapes, PolygonIsFilledAndOutlined) {
  TBitmap bmp = WhiteBitmap(10, 8);
  TCanvas canvas(bmp);
  canvas.Brush.Color = kRed;
  canvas.Polygon({{1, 1}, {8, 1}, {8, 6}});
  EXPECT_EQ(bmp.GetPixel(1, 1), clBlack);
  EXPECT_EQ(bmp.GetPixel(8, 6), clBlack);  // a closed outline includes every vertex
  EXPECT_EQ(bmp.GetPixel(7, 3), kRed);
  EXPECT_EQ(bmp.GetPixel(2, 5), clWhite);
  EXPECT_EQ(TouchedBox(bmp), Rect(1, 1, 9, 7));
}

TEST(CanvasShapes, HatchedBrushLeavesItsGaps) {
  TBitmap bmp = WhiteBitmap(16, 16);
  TCanvas canvas(bmp);
  canvas.Brush.Color = kBlue;
  canvas.Brush.Style = bsHorizontal;
  canvas.FillRect(Rect(0, 0, 16, 16));
  int blueRows = 0;
  for (int y = 0; y < 16; ++y) {
    int blue = 0;
    for (int x = 0; x < 16; ++x) blue += bmp.GetPixel(x, y) == kBlue;
    EXPECT_TRUE(blue == 0 || blue == 16) << y;  // whole lines, white between them
    blueRows += blue == 16;
  }
  EXPECT_GE(blueRows, 1);
  EXPECT_LE(blueRows, 8);
}

TEST(CanvasShapes, DashedLineHasGaps) {
  TBitmap bmp = WhiteBitmap(40, 2);
  TCanvas canvas(bmp);
  canvas.Pen.Style = psDash;
  canvas.Brush.Style = bsClear;
  canvas.MoveTo(0, 0);
  canvas.LineTo(40, 0);
  int black = 0;
  for (int x = 0; x < 40; ++x) black += bmp.GetPixel(x, 0) == clBlack;
  EXPECT_GT(black, 10);
  EXPECT_LT(black, 40);
  EXPECT_EQ(bmp.GetPixel(0, 0), clBlack);
}

// ---------------------------------------------------------------- pen modes

TEST(CanvasModes, XorTwiceRestores) {
  for (PF format : {PF::pf24bit, PF::pf32bit}) {
    const TBitmap original = NoiseBitmap(24, 20, format);
    TBitmap bmp = original;
    TCanvas canvas(bmp);
    canvas.Pen.Mode = pmXor;
    canvas.Pen.Color = RGB(0x5A, 0xC3, 0x0F);
    canvas.Brush.Color = RGB(0x11, 0x22, 0x33);
    auto drawAll = [&] {
      canvas.MoveTo(0, 0);
      canvas.LineTo(23, 19);
      canvas.Rectangle(2, 2, 12, 9);
      canvas.Ellipse(10, 5, 22, 18);
      canvas.Polygon({{1, 18}, {8, 10}, {14, 19}});
      canvas.Pen.Width = 3;
      canvas.MoveTo(20, 1);
      canvas.LineTo(3, 15);
      canvas.Pen.Width = 1;
    };
    drawAll();
    EXPECT_FALSE(bmp == original);
    // A line pixel is the old colour xor the pen; an interior pixel xor the brush.
    EXPECT_EQ(bmp.GetPixel(1, 1), original.GetPixel(1, 1) ^ canvas.Pen.Color);
    EXPECT_EQ(bmp.GetPixel(10, 3), original.GetPixel(10, 3) ^ canvas.Brush.Color);
    drawAll();
    EXPECT_TRUE(bmp == original) << BitsPerPixel(format);
  }
}

TEST(CanvasModes, RasterOperationsPerPixel) {
  const TColor pen = RGB(0xF0, 0x0F, 0x55);
  const TColor dst = RGB(0x3C, 0xA5, 0x99);
  struct Row {
    TPenMode mode;
    TColor result;
  };
  const Row rows[] = {
      {pmCopy, pen},
      {pmNot, ~dst & 0xFFFFFF},
      {pmXor, pen ^ dst},
      {pmNotXor, ~(pen ^ dst) & 0xFFFFFF},
      {pmBlack, clBlack},
      {pmWhite, clWhite},
      {pmNop, dst},
      {pmNotCopy, ~pen & 0xFFFFFF},
      {pmMerge, pen | dst},
      {pmMask, pen & dst},
      {pmNotMerge, ~(pen | dst) & 0xFFFFFF},
      {pmNotMask, ~(pen & dst) & 0xFFFFFF},
      {pmMergePenNot, (pen | ~dst) & 0xFFFFFF},
      {pmMaskPenNot, pen & ~dst & 0xFFFFFF},
      {pmMergeNotPen, (~pen | dst) & 0xFFFFFF},
      {pmMaskNotPen, ~pen & dst & 0xFFFFFF},
  };
  for (const Row& r : rows) {
    TBitmap bmp(4, 1);
    for (int x = 0; x < 4; ++x) bmp.SetPixel(x, 0, dst);
    TCanvas canvas(bmp);
    canvas.Pen.Color = pen;
    canvas.Pen.Mode = r.mode;
    canvas.MoveTo(1, 0);
    canvas.LineTo(3, 0);
    EXPECT_EQ(bmp.GetPixel(1, 0), r.result) << r.mode;
    EXPECT_EQ(bmp.GetPixel(2, 0), r.result) << r.mode;
    EXPECT_EQ(bmp.GetPixel(3, 0), dst) << r.mode;
    EXPECT_EQ(bmp.GetPixel(0, 0), dst) << r.mode;
  }
}

TEST(CanvasModes, FillRectIgnoresThePenMode) {
  TBitmap bmp = WhiteBitmap(3, 1);
  TCanvas canvas(bmp);
  canvas.Pen.Mode = pmXor;
  canvas.Brush.Color = kRed;
  canvas.FillRect(Rect(0, 0, 2, 1));
  EXPECT_EQ(bmp.GetPixel(0, 0), kRed);
  EXPECT_EQ(bmp.GetPixel(2, 0), clWhite);
}

// ---------------------------------------------------------------- flood fill

TBitmap Framed(PF format = PF::pf24bit) {
  // A black frame (2,2)-(7,6) on white.
  TBitmap bmp = WhiteBitmap(10, 8, format);
  TCanvas canvas(bmp);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(2, 2, 8, 7);
  return bmp;
}

TEST(CanvasFloodFill, SurfaceAndBorder) {
  TBitmap bmp = Framed();
  TCanvas canvas(bmp);
  canvas.Brush.Color = kRed;
  canvas.FloodFill(4, 4, clWhite, fsSurface);
  canvas.Brush.Color = kBlue;
  canvas.FloodFill(0, 0, clBlack, fsBorder);
  const std::vector<std::string> want = {
      "bbbbbbbbbb", "bbbbbbbbbb", "bb######bb", "bb#rrrr#bb", "bb#rrrr#bb",
      "bb#rrrr#bb", "bb######bb", "bbbbbbbbbb",
  };
  EXPECT_EQ(Picture(bmp), want);
  // Starting on a pixel that is not the surface colour fills nothing.
  canvas.FloodFill(2, 2, clWhite, fsSurface);
  canvas.FloodFill(2, 2, clBlack, fsBorder);
  EXPECT_EQ(Picture(bmp), want);
}

TEST(CanvasFloodFill, ComparesColoursAsTheBitmapHoldsThem) {
  // 16 bits cannot hold (255,130,7): the fill still finds the pixels set to it.
  for (PF format : {PF::pf16bit, PF::pf15bit, PF::pf8bit, PF::pf4bit}) {
    const TColor odd = RGB(255, 130, 7);
    TBitmap bmp(6, 4, format);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) bmp.SetPixel(x, y, x < 3 ? odd : clBlack);
    TCanvas canvas(bmp);
    canvas.Brush.Color = clWhite;
    canvas.FloodFill(0, 0, odd, fsSurface);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(bmp.GetPixel(x, y), x < 3 ? clWhite : clBlack) << BitsPerPixel(format) << ": " << x << "," << y;
  }
}

TEST(CanvasFloodFill, ConcaveAreaIsFilledCompletely) {
  // A U shape: the fill must go down one arm, along the bottom and up the other.
  TBitmap bmp = WhiteBitmap(9, 7);
  TCanvas canvas(bmp);
  canvas.Brush.Color = clBlack;
  canvas.FillRect(Rect(3, 0, 6, 5));
  canvas.Brush.Color = kRed;
  canvas.FloodFill(0, 0, clWhite, fsSurface);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool wall = x >= 3 && x < 6 && y < 5;
      EXPECT_EQ(bmp.GetPixel(x, y), wall ? clBlack : kRed) << x << "," << y;
    }
}

// ---------------------------------------------------------------- copying and stretching

TBitmap TwoByTwo() {
  TBitmap bmp(2, 2);
  bmp.SetPixel(0, 0, kRed);
  bmp.SetPixel(1, 0, kBlue);
  bmp.SetPixel(0, 1, clBlack);
  bmp.SetPixel(1, 1, RGB(0, 255, 0));
  return bmp;
}

TEST(CanvasCopy, StretchDrawDoublesEveryPixelExactly) {
  const TBitmap src = TwoByTwo();
  for (PF format : {PF::pf24bit, PF::pf32bit, PF::pf8bit}) {
    TBitmap bmp = WhiteBitmap(6, 6, format);
    TCanvas canvas(bmp);
    canvas.StretchDraw(Rect(1, 1, 5, 5), src);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
        const TColor want = inside ? src.GetPixel((x - 1) / 2, (y - 1) / 2) : clWhite;
        EXPECT_EQ(bmp.GetPixel(x, y), want) << BitsPerPixel(format) << ": " << x << "," << y;
      }
  }
}

TEST(CanvasCopy, DrawAtAPointAndMirroredStretch) {
  const TBitmap src = TwoByTwo();
  TBitmap bmp = WhiteBitmap(5, 3);
  TCanvas canvas(bmp);
  canvas.Draw(3, 1, src);
  EXPECT_EQ(bmp.GetPixel(3, 1), kRed);
  EXPECT_EQ(bmp.GetPixel(4, 2), RGB(0, 255, 0));
  EXPECT_EQ(bmp.GetPixel(2, 1), clWhite);
  // Right before left mirrors.
  canvas.StretchDraw(Rect(2, 0, 0, 2), src);
  EXPECT_EQ(bmp.GetPixel(0, 0), kBlue);
  EXPECT_EQ(bmp.GetPixel(1, 0), kRed);
}

TEST(CanvasCopy, CopyRectBetweenCanvases) {
  TBitmap src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, RGB(std::uint8_t(x * 60), std::uint8_t(y * 60), 9));
  TCanvas from(src);
  TBitmap dst = WhiteBitmap(8, 8);
  TCanvas to(dst);
  to.CopyRect(Rect(5, 5, 7, 7), from, Rect(1, 2, 3, 4));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 5 && x < 7 && y >= 5 && y < 7;
      EXPECT_EQ(dst.GetPixel(x, y), inside ? src.GetPixel(x - 4, y - 3) : clWhite) << x << "," << y;
    }
  // Stretched 2x2 -> 4x4, and a source partly outside its bitmap reads black there.
  to.CopyRect(Rect(0, 0, 4, 4), from, Rect(3, 3, 5, 5));
  EXPECT_EQ(dst.GetPixel(0, 0), src.GetPixel(3, 3));
  EXPECT_EQ(dst.GetPixel(1, 1), src.GetPixel(3, 3));
  EXPECT_EQ(dst.GetPixel(2, 0), clBlack);
  EXPECT_EQ(dst.GetPixel(0, 3), clBlack);
}

TEST(CanvasCopy, CopyRectOntoItselfOverlapping) {
  TBitmap bmp(6, 1);
  for (int x = 0; x < 6; ++x) bmp.SetPixel(x, 0, RGB(std::uint8_t(x * 40), 0, 0));
  const TBitmap before = bmp;
  TCanvas canvas(bmp);
  canvas.CopyRect(Rect(1, 0, 6, 1), canvas, Rect(0, 0, 5, 1));
  EXPECT_EQ(bmp.GetPixel(0, 0), before.GetPixel(0, 0));
  for (int x = 1; x < 6; ++x) EXPECT_EQ(bmp.GetPixel(x, 0), before.GetPixel(x - 1, 0)) << x;
}

// ---------------------------------------------------------------- depths

TEST(CanvasDepths, IndexedBitmapTakesNearestEntriesAndKeepsUntouchedIndices) {
  TBitmap bmp(6, 2, PF::pf8bit);
  // White twice: converting the whole bitmap by colour would merge indices 1 and 3.
  bmp.SetPalette({RGBQuad(0, 0, 0), RGBQuad(255, 255, 255), RGBQuad(250, 0, 0), RGBQuad(255, 255, 255)});
  for (int x = 0; x < 6; ++x) {
    bmp.SetIndex(x, 0, 3);
    bmp.SetIndex(x, 1, 3);
  }
  TCanvas canvas(bmp);
  canvas.Pen.Color = RGB(200, 30, 20);  // nearest: entry 2
  canvas.MoveTo(1, 0);
  canvas.LineTo(4, 0);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(bmp.GetIndex(x, 0), x >= 1 && x < 4 ? 2 : 3) << x;
    EXPECT_EQ(bmp.GetIndex(x, 1), 3) << x;
  }
}

TEST(CanvasDepths, IndexedBitmapWithoutPaletteUsesTheDefaultOne) {
  TBitmap bmp(3, 1, PF::pf8bit);
  bmp.SetPalette({});
  TCanvas canvas(bmp);
  canvas.Brush.Color = kRed;
  canvas.FillRect(Rect(0, 0, 2, 1));
  EXPECT_EQ(bmp.GetIndex(0, 0), 10 + 36 * 5);  // the halftone cube's red comes first
  EXPECT_EQ(bmp.GetIndex(2, 0), 0);
}

TEST(CanvasDepths, SixteenBitsKeepTheHighBits) {
  TBitmap bmp(3, 1, PF::pf16bit);
  TCanvas canvas(bmp);
  canvas.Brush.Color = RGB(255, 130, 7);
  canvas.FillRect(Rect(0, 0, 2, 1));
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(255, 130, 0));
  EXPECT_EQ(bmp.GetPixel(2, 0), clBlack);
}

// ---------------------------------------------------------------- text

TEST(CanvasText, TextOutFillsItsBoxAndMovesThePen) {
  TBitmap bmp = WhiteBitmap(80, 30);
  TCanvas canvas(bmp);
  canvas.Font.Size = 10;
  canvas.Brush.Color = kRed;
  const int w = canvas.TextWidth("Hig");
  const int h = canvas.TextHeight("Hig");
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  EXPECT_GT(canvas.TextWidth("Highway"), w);
  EXPECT_EQ(canvas.TextWidth(""), 0);
  canvas.TextOut(3, 2, "Hig");
  EXPECT_EQ(canvas.PenPos(), (TPoint{3 + w, 2}));
  int red = 0, dark = 0;
  for (int y = 2; y < 2 + h; ++y)
    for (int x = 3; x < 3 + w; ++x) {
      const TColor c = bmp.GetPixel(x, y);
      EXPECT_NE(c, clWhite) << x << "," << y;  // the solid brush is the background
      red += c == kRed;
      dark += GetRValue(c) < 128;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(dark, 0);  // and the glyphs are on it
  EXPECT_EQ(bmp.GetPixel(3 + w + 12, 2 + h / 2), clWhite);

  // A clear brush leaves the background.
  TBitmap clear = WhiteBitmap(80, 30);
  TCanvas c2(clear);
  c2.Font.Size = 10;
  c2.Brush.Style = bsClear;
  c2.TextOut(3, 2, "Hig");
  int white = 0;
  for (int y = 2; y < 2 + h; ++y)
    for (int x = 3; x < 3 + w; ++x) white += clear.GetPixel(x, y) == clWhite;
  EXPECT_GT(white, w * h / 3);
  EXPECT_LT(white, w * h);
}

TEST(CanvasText, TabbedTextOutPlacesEachPartAtItsStop) {
  struct Row {
    std::vector<int> stops;
    int origin;
    int cStart;  // where "C" must begin
  };
  // "AB" is narrower than 30 pixels at this size: the tab goes to the first stop past it.
  const Row rows[] = {{{30}, 2, 32}, {{30}, -20, 40}, {{25, 45}, 2, 27}};
  for (const Row& r : rows) {
    TBitmap tabbed = WhiteBitmap(90, 20), separate = WhiteBitmap(90, 20);
    TCanvas a(tabbed), b(separate);
    for (TCanvas* c : {&a, &b}) {
      c->Font.Size = 9;
      c->Brush.Style = bsClear;
    }
    ASSERT_LT(a.TextWidth("AB"), 23);
    const int width = a.TabbedTextOut(2, 1, "AB\tC", r.stops, r.origin);
    b.TextOut(2, 1, "AB");
    b.TextOut(r.cStart, 1, "C");
    EXPECT_EQ(width, r.cStart + b.TextWidth("C") - 2) << r.origin;
    EXPECT_EQ(Picture(tabbed), Picture(separate)) << r.origin;
    EXPECT_EQ(a.PenPos(), (TPoint{0, 0}));  // the pen stays
  }
  // Without stops a tab is 8 average character widths.
  TBitmap bmp = WhiteBitmap(200, 20);
  TCanvas c(bmp);
  const int w = c.TabbedTextOut(0, 0, "\tx", {}, 0);
  EXPECT_GE(w, 8 * 3);
  EXPECT_EQ(w - c.TextWidth("x"), c.TabbedTextOut(0, 0, "\t", {}, 0));
}

// ---------------------------------------------------------------- painter canvases and graphics

TEST(CanvasPainter, SameDrawingAsOnABitmap) {
  TBitmap bmp = WhiteBitmap(14, 12);
  QImage image(14, 12, QImage::Format_RGB32);
  image.fill(Qt::white);
  auto draw = [](TCanvas& c) {
    c.Brush.Color = kRed;
    c.Rectangle(1, 1, 7, 6);
    c.Ellipse(6, 4, 13, 11);
    c.MoveTo(0, 11);
    c.LineTo(10, 0);
    c.Brush.Color = kBlue;
    c.FloodFill(12, 0, clWhite, fsSurface);
  };
  {
    TCanvas c(bmp);
    draw(c);
  }
  {
    QPainter painter(&image);
    TCanvas c(painter);
    draw(c);
    EXPECT_EQ(c.GetPixel(2, 2), kRed);
  }
  const TBitmap fromImage = FromQImage(image);
  EXPECT_EQ(Picture(fromImage), Picture(bmp));
}

class SolidGraphic : public TGraphic, public TPaintableGraphic {
 public:
  int Width() const override { return 3; }
  int Height() const override { return 3; }
  void LoadFromStream(ByteSpan) override {}
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<SolidGraphic>(); }
  std::string ClassName() const override { return "SolidGraphic"; }
  void Paint(QPainter& painter, const QRectF& target) const override {
    lastTarget = target;
    painter.fillRect(target, QColor(0, 0, 255));
  }
  mutable QRectF lastTarget;
};

class OpaqueGraphic : public TGraphic {
 public:
  int Width() const override { return 3; }
  int Height() const override { return 3; }
  void LoadFromStream(ByteSpan) override {}
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<OpaqueGraphic>(); }
  std::string ClassName() const override { return "OpaqueGraphic"; }
};

TEST(CanvasGraphics, PaintableGraphicsPaintTheirTarget) {
  TBitmap bmp = WhiteBitmap(8, 8);
  TCanvas canvas(bmp);
  SolidGraphic g;
  canvas.StretchDraw(Rect(2, 3, 6, 5), g);
  EXPECT_EQ(g.lastTarget, QRectF(2, 3, 4, 2));
  EXPECT_EQ(TouchedBox(bmp), Rect(2, 3, 6, 5));
  EXPECT_EQ(bmp.GetPixel(2, 3), kBlue);
  // A graphic that neither is raster nor paints itself draws nothing.
  TBitmap other = WhiteBitmap(4, 4);
  TCanvas c2(other);
  c2.StretchDraw(Rect(0, 0, 4, 4), OpaqueGraphic());
  EXPECT_EQ(TouchedBox(other).Right, 0);
}

TEST(CanvasQtForms, ColoursAndFontsGoThereAndBack) {
  for (const TColor colour : {clBlack, clWhite, RGB(1, 2, 3), RGB(250, 128, 7)}) {
    const QColor q = ToQColor(colour);
    EXPECT_EQ(q.red(), GetRValue(colour));
    EXPECT_EQ(q.green(), GetGValue(colour));
    EXPECT_EQ(q.blue(), GetBValue(colour));
    EXPECT_EQ(FromQColor(q), colour);
  }
  TFont font;
  font.Name = "DejaVu Sans";
  font.Size = 13;
  font.Style = fsBold | fsUnderline;
  font.Color = kRed;
  const QFont q = ToQFont(font);
  EXPECT_EQ(q.family(), "DejaVu Sans");
  EXPECT_EQ(q.pointSize(), 13);
  EXPECT_TRUE(q.bold() && q.underline());
  EXPECT_FALSE(q.italic() || q.strikeOut());
  TFont back;
  back.Color = kBlue;
  FromQFont(q, back);
  EXPECT_EQ(back.Name, font.Name);
  EXPECT_EQ(back.Size, font.Size);
  EXPECT_EQ(back.Style, font.Style);
  EXPECT_EQ(back.Color, kBlue) << "the font dialog has no colour: the canvas keeps its own";
}

TEST(QtBitmap, ExchangeKeepsColours) {
  for (PF format : {PF::pf1bit, PF::pf4bit, PF::pf8bit, PF::pf15bit, PF::pf16bit, PF::pf24bit, PF::pf32bit}) {
    TBitmap bmp(5, 3, format);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        if (bmp.IsIndexed()) bmp.SetIndex(x, y, (x + y) % 2 ? 1 : 0);
        else bmp.SetPixel(x, y, RGB(std::uint8_t(x * 64), std::uint8_t(y * 120), 200));
      }
    const QImage image = ToQImage(bmp);
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const TColor c = bmp.GetPixel(x, y);
        EXPECT_EQ(image.pixel(x, y), qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    const TBitmap back = FromQImage(image, format);
    EXPECT_EQ(back.PixelFormat(), format);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixel(x, y), bmp.GetPixel(x, y)) << BitsPerPixel(format);
  }
  EXPECT_TRUE(ToQImage(TBitmap()).isNull());
  EXPECT_TRUE(FromQImage(QImage()).Empty());
  // Part of a bitmap, clipped to it.
  const TBitmap src = TwoByTwo();
  const QImage part = ToQImage(src, 1, 0, 5, 5);
  EXPECT_EQ(part.size(), QSize(1, 2));
  EXPECT_EQ(part.pixel(0, 0), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace lumeno
