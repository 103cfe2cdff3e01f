// Metafiles: tiny WMF and EMF streams built here and rendered to an image
// with pixels checked where the records put them; natural sizes from the
// headers; damaged framing refused; every real file loaded or refused
// cleanly and rendered.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/gui/canvas.h"
#include "platform/gui/icons.h"
#include "platform/gui/metafile.h"
#include "../data/hostile_files.h"
#include "metafile_builder.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::TByteBuilder;
using test::TEmfBuilder;
using test::TempDir;
using test::TWmfBuilder;
using test::Write32At;

constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// A 2 x 2 24-bit DIB, rows bottom-up: top row red, blue; bottom row green, white.
TBytes dib2x2() {
  return TByteBuilder()
      .U32(40).U32(2).U32(2).U16(1).U16(24).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0)
      .Bytes({0, 255, 0, 255, 255, 255, 0, 0})  // bottom: green, white, pad
      .Bytes({0, 0, 255, 255, 0, 0, 0, 0});     // top: red, blue, pad
}

QImage render(const TMetafile& m, int w = 100, int h = 100) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  m.Paint(p, QRectF(0, 0, w, h));
  p.end();
  return image;
}

TMetafile load(const TBytes& data) {
  TMetafile m;
  m.LoadFromStream(data);
  return m;
}

// Pixel expectations: a point and the colour it must have.
struct Probe {
  int x, y;
  QRgb colour;
};

void expectPixels(const QImage& image, std::initializer_list<Probe> probes, const char* what) {
  for (const Probe& p : probes)
    EXPECT_EQ(QColor(image.pixel(p.x, p.y)), QColor(p.colour)) << what << " at " << p.x << "," << p.y;
}

const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), W = qRgb(255, 255, 255);

struct WmfCase {
  const char* name;
  TWmfBuilder (*build)();
  std::vector<Probe> probes;
};

const WmfCase kWmfCases[] = {
    {"red rectangle on white",
     [] { TWmfBuilder w; w.Solid(kRed); w.Rectangle(10, 10, 50, 50); return w; },
     {{30, 30, R}, {12, 48, R}, {70, 70, W}, {5, 5, W}}},
    {"window origin and extent map onto the picture",
     [] {
       TWmfBuilder w;
       w.Record(0x020B, {100, 100});  // SETWINDOWORG y, x
       w.Record(0x020C, {200, 200});  // SETWINDOWEXT y, x
       w.Solid(kBlue);
       w.Rectangle(200, 200, 300, 300);
       return w;
     },
     {{75, 75, B}, {55, 55, B}, {45, 45, W}}},
    {"a negative window height turns y upwards",
     [] {
       TWmfBuilder w;
       w.Record(0x020B, {100, 0});
       w.Record(0x020C, {-100, 100});
       w.Solid(kGreen);
       w.Rectangle(0, 100, 100, 80);  // near the top in logical y, so at the top
       return w;
     },
     {{50, 10, G}, {50, 90, W}}},
    {"saved state comes back with its brush",
     [] {
       TWmfBuilder w;
       w.Solid(kRed);
       w.Record(0x001E, {});  // SAVEDC
       w.Brush(0, kBlue);
       w.Select(2);
       w.Record(0x0127, {-1});  // RESTOREDC
       w.Rectangle(0, 0, 100, 100);
       return w;
     },
     {{50, 50, R}}},
    {"intersected clip rectangle",
     [] {
       TWmfBuilder w;
       w.Solid(kRed);
       w.Record(0x0416, {100, 50, 0, 0});  // INTERSECTCLIPRECT bottom, right, top, left
       w.Rectangle(0, 0, 100, 100);
       return w;
     },
     {{25, 50, R}, {75, 50, W}}},
    {"clip moved by an offset",
     [] {
       TWmfBuilder w;
       w.Solid(kRed);
       w.Record(0x0416, {100, 50, 0, 0});  // INTERSECTCLIPRECT: the left half
       w.Record(0x0220, {0, 50});          // OFFSETCLIPRGN y, x: now the right half
       w.Rectangle(0, 0, 100, 100);
       return w;
     },
     {{25, 50, W}, {75, 50, R}}},
    {"region filled with a brush and used as the clip",
     [] {
       TWmfBuilder w;
       w.Solid(kRed);  // objects 0 (pen) and 1 (brush)
       // CREATEREGION: next, type 6, count (2 words), size, 1 scan, max 2,
       // bounds; scan { count 2, top 0, bottom 50, left 0, right 50, count 2 }.
       w.Record(0x06FF, {0, 6, 0, 0, 34, 1, 2, 0, 0, 50, 50, 2, 0, 50, 0, 50, 2});  // object 2
       w.Brush(0, kGreen);                   // object 3
       w.Record(0x0228, {2, 3});                // FILLREGION region, brush: the top-left quarter green
       w.Record(0x012C, {2});                   // SELECTCLIPREGION
       w.Rectangle(0, 0, 100, 100);          // red, but only inside the region
       w.Record(0x012C, {9});                   // no such region: the clip goes
       w.Brush(0, kBlue);                    // object 4
       w.Select(4);
       w.Rectangle(60, 60, 100, 100);
       return w;
     },
     {{25, 25, R}, {75, 25, W}, {25, 75, W}, {80, 80, B}}},
    {"excluded clip rectangle",
     [] {
       TWmfBuilder w;
       w.Solid(kBlue);
       w.Record(0x0415, {60, 60, 40, 40});  // EXCLUDECLIPRECT
       w.Rectangle(0, 0, 100, 100);
       return w;
     },
     {{50, 50, W}, {10, 10, B}, {90, 90, B}}},
    {"ellipse",
     [] { TWmfBuilder w; w.Solid(kGreen); w.Record(0x0418, {100, 100, 0, 0}); return w; },
     {{50, 50, G}, {50, 3, G}, {3, 3, W}, {96, 96, W}}},
    {"pie of the upper right quarter",
     [] {
       TWmfBuilder w;
       w.Solid(kRed);
       // PIE: end (y, x), start (y, x), box bottom, right, top, left;
       // counter-clockwise from the right (100, 50) to the top (50, 0).
       w.Record(0x081A, {0, 50, 50, 100, 100, 100, 0, 0});
       return w;
     },
     {{70, 30, R}, {30, 30, W}, {30, 70, W}, {70, 70, W}}},
    {"chord cuts off the segment",
     [] {
       TWmfBuilder w;
       w.Solid(kBlue);
       w.Record(0x0830, {0, 50, 50, 100, 100, 100, 0, 0});  // same points as the pie
       return w;
     },
     {{85, 15, B}, {55, 45, W}}},
    {"polygon",
     [] {
       TWmfBuilder w;
       w.Solid(kRed);
       w.Record(0x0324, {3, 0, 0, 100, 0, 0, 100});  // a triangle at the top-left
       return w;
     },
     {{20, 20, R}, {80, 80, W}}},
    {"poly-polygon with alternate fill leaves the hole",
     [] {
       TWmfBuilder w;
       w.Solid(kBlue);
       w.Record(0x0538, {2, 4, 4, 0, 0, 100, 0, 100, 100, 0, 100, 30, 30, 70, 30, 70, 70, 30, 70});
       return w;
     },
     {{10, 10, B}, {50, 50, W}}},
    {"poly-polygon with winding fill fills the hole",
     [] {
       TWmfBuilder w;
       w.Record(0x0106, {2});  // SETPOLYFILLMODE WINDING
       w.Solid(kBlue);
       w.Record(0x0538, {2, 4, 4, 0, 0, 100, 0, 100, 100, 0, 100, 30, 30, 70, 30, 70, 70, 30, 70});
       return w;
     },
     {{10, 10, B}, {50, 50, B}}},
    {"round rectangle keeps its corners clear",
     [] { TWmfBuilder w; w.Solid(kGreen); w.Record(0x061C, {60, 60, 100, 100, 0, 0}); return w; },
     {{50, 50, G}, {2, 2, W}, {50, 2, G}}},
    {"lines of a wide pen",
     [] {
       TWmfBuilder w;
       w.Pen(0, 10, kRed);
       w.Select(0);
       w.Record(0x0214, {50, 0});    // MOVETO y, x
       w.Record(0x0213, {50, 100});  // LINETO
       return w;
     },
     {{50, 50, R}, {50, 47, R}, {50, 40, W}}},
    {"stretched DIB keeps its top row at the top",
     [] {
       TWmfBuilder w;
       // STRETCHDIB: rop, usage, source h, w, y, x, dest h, w, y, x, DIB
       w.Record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0}, dib2x2());
       return w;
     },
     {{25, 25, R}, {75, 25, B}, {25, 75, G}, {75, 75, W}}},
    {"run-length DIB cut inside an absolute run keeps the pixels it holds",
     [] {
       // 4 x 1 RLE8, colour 0 red and 1 blue: an absolute run of 4 whose data
       // ends after 2 pixels; the 2 it holds are drawn, the rest are colour 0.
       const TBytes dib = TByteBuilder()
                              .U32(40).U32(4).U32(1).U16(1).U16(8).U32(1).U32(0).U32(0).U32(0).U32(2).U32(0)
                              .Bytes({0, 0, 255, 0, 255, 0, 0, 0})
                              .Bytes({0, 4, 1, 1});
       TWmfBuilder w;
       w.Record(0x0F43, {0x0020, 0x00CC, 0, 1, 4, 0, 0, 100, 100, 0, 0}, dib);
       return w;
     },
     {{12, 50, B}, {37, 50, B}, {62, 50, R}, {87, 50, R}}},
    {"monochrome device bitmap takes the text and background colours",
     [] {
       TWmfBuilder w;
       w.Colour(0x0209, kRed);   // SETTEXTCOLOR: the 0 bits
       w.Colour(0x0201, kBlue);  // SETBKCOLOR: the 1 bits
       // STRETCHBLT: rop, source h, w, y, x, dest h, w, y, x, then a 2 x 2
       // monochrome Bitmap16 (type, width, height, 2 bytes a row, 1 plane,
       // 1 bit): top row 0 1, bottom row 1 0.
       w.Record(0x0B23, {0x0020, 0x00CC, 2, 2, 0, 0, 100, 100, 0, 0, 0, 2, 2, 2, 0x0101, 0x0040, 0x0080});
       return w;
     },
     {{25, 25, R}, {75, 25, B}, {25, 75, B}, {75, 75, R}}},
    {"pattern fill with the brush",
     [] {
       TWmfBuilder w;
       w.Brush(0, kGreen);
       w.Select(0);
       w.Record(0x061D, {0x0021, 0x00F0, 50, 100, 0, 0});  // PATBLT PATCOPY height, width, y, x
       return w;
     },
     {{50, 25, G}, {50, 75, W}}},
};

class WmfRecords : public ::testing::TestWithParam<WmfCase> {};

TEST_P(WmfRecords, DrawWhereTheRecordsSay) {
  const WmfCase& c = GetParam();
  const TMetafile m = load(c.build().File());
  EXPECT_FALSE(m.Enhanced());
  const QImage image = render(m);
  for (const Probe& p : c.probes)
    EXPECT_EQ(QColor(image.pixel(p.x, p.y)), QColor(p.colour)) << c.name << " at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Cases, WmfRecords, ::testing::ValuesIn(kWmfCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(Wmf, HatchBrushDrawsLinesOverTheBackground) {
  TWmfBuilder w;
  w.Record(0x0102, {1});  // SETBKMODE TRANSPARENT
  w.Pen(5, 0, 0);
  w.Select(0);
  w.Brush(2, kBlue, 0);  // BS_HATCHED, HS_HORIZONTAL
  w.Select(1);
  w.Rectangle(0, 0, 100, 100);
  const QImage image = render(load(w.File()));
  int blueRows = 0, whiteRows = 0;
  for (int y = 10; y < 90; ++y) {
    const QColor c(image.pixel(50, y));
    if (c == QColor(B)) ++blueRows;
    if (c == QColor(W)) ++whiteRows;
    // Horizontal lines: every pixel of a row is the same.
    EXPECT_EQ(QColor(image.pixel(20, y)), c) << "row " << y;
  }
  EXPECT_GT(blueRows, 0);
  EXPECT_GT(whiteRows, blueRows) << "lines with background showing between them";
}

TEST(Wmf, TextIsDrawnFromItsReferencePoint) {
  TWmfBuilder w;
  // A shape drawn in opaque mode on black first: the transparent text after
  // it must not take that background.
  w.Colour(0x0201, 0);  // SETBKCOLOR black
  w.Record(0x0102, {2});   // SETBKMODE OPAQUE
  w.Pen(5, 0, 0);
  w.Brush(2, kBlue, 4);  // HS_CROSS
  w.Select(0);
  w.Select(1);
  w.Rectangle(90, 0, 100, 10);
  w.Record(0x01F0, {0});  // DELETEOBJECT: the font takes slot 0
  // CREATEFONTINDIRECT: height -40, width, escapement, orientation, weight 700,
  // italic/underline, strike-out/charset, 2 words of precision, face "Arial".
  TBytes face = {'A', 'r', 'i', 'a', 'l', 0};
  w.Record(0x02FB, {-40, 0, 0, 0, 700, 0, 0, 0, 0}, face);
  w.Select(0);
  w.Colour(0x0209, kRed);   // SETTEXTCOLOR
  w.Record(0x0102, {1});       // SETBKMODE TRANSPARENT
  w.Record(0x012E, {0});       // SETTEXTALIGN TA_TOP | TA_LEFT
  w.Record(0x0521, {2, 'H' | ('H' << 8), 50, 10});  // TEXTOUT length, "HH", y, x
  const QImage image = render(load(w.File()));
  int redBelow = 0, redAbove = 0, redLeft = 0, black = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const QColor c(image.pixel(x, y));
      if (x < 88 && c.red() < 60 && c.green() < 60 && c.blue() < 60) ++black;
      if (c.red() > 200 && c.green() < 80) {
        if (y >= 50 && y < 95) ++redBelow;
        if (y < 48) ++redAbove;
        if (x < 8) ++redLeft;
      }
    }
  EXPECT_GT(redBelow, 100) << "the glyphs hang below a top-aligned reference point";
  EXPECT_EQ(redAbove, 0);
  EXPECT_EQ(redLeft, 0);
  EXPECT_EQ(black, 0) << "transparent text has no background";
  // The cross-hatched square drawn in opaque mode shows its black background.
  int hatchBlue = 0, hatchBlack = 0;
  for (int y = 1; y < 9; ++y)
    for (int x = 91; x < 99; ++x) {
      const QColor c(image.pixel(x, y));
      hatchBlue += c == QColor(B);
      hatchBlack += c == QColor(Qt::black);
    }
  EXPECT_GT(hatchBlue, 0);
  EXPECT_GT(hatchBlack, 0);
}

TEST(Wmf, NaturalSizeFromTheHeader) {
  struct Case {
    const char* name;
    TBytes data;
    int width, height;
  };
  TWmfBuilder drawing;
  drawing.Solid(kRed);
  drawing.Rectangle(0, 0, 10, 10);
  TWmfBuilder windowed = drawing;
  windowed.ClearRecords();
  windowed.Record(0x020C, {720, 2880});  // 2880 x 720 twips
  windowed.Solid(kRed);
  windowed.Rectangle(0, 0, 10, 10);
  TWmfBuilder pixels;  // no window at all: the drawing's bounds in pixels
  pixels.Solid(kRed);
  pixels.Rectangle(20, 30, 60, 50);
  const Case cases[] = {
      {"placeable, 96 per inch", drawing.File(true, 0, 0, 100, 50, 96), 100, 50},
      {"placeable, 1440 per inch", drawing.File(true, 0, 0, 1440, 720, 1440), 96, 48},
      {"placeable, negative origin", drawing.File(true, -500, -250, 500, 250, 1000), 96, 48},
      {"no placeable header, window in twips", windowed.File(false), 192, 48},
      {"no placeable header, no window", pixels.File(false), 40, 20},
      {"one unit to the inch is kept to 2^20 pixels", drawing.File(true, -32000, 0, 32000, 1, 1), 1 << 20, 96},
  };
  for (const Case& c : cases) {
    const TMetafile m = load(c.data);
    EXPECT_EQ(m.Width(), c.width) << c.name;
    EXPECT_EQ(m.Height(), c.height) << c.name;
  }
}

TEST(Wmf, DamagedHeadersAndFramingAreRefused) {
  TWmfBuilder w;
  w.Solid(kRed);
  w.Rectangle(10, 10, 50, 50);
  const TBytes good = w.File();
  struct Case {
    const char* name;
    std::size_t at;  // 0 = leave
    std::uint32_t value;
    std::size_t cut;
  };
  const std::size_t firstRecord = 22 + 18;
  const Case cases[] = {
      {"units per inch 0", 14, 0, 0},
      {"header size not 9 words", 22 + 2, 0x0000000A, 0},
      {"unknown header type", 22, 0x00090007, 0},
      {"record size 0", firstRecord, 0, 0},
      {"record size 2", firstRecord, 2, 0},
      {"record running past the end", firstRecord, 0x7FFFFFFF, 0},
      {"cut inside the header", 0, 0, 30},
      {"cut inside a record", 0, 0, good.size() - 10},
  };
  for (const Case& c : cases) {
    TBytes bad = good;
    if (c.at) Write32At(bad, c.at, c.value);
    if (c.cut) bad.resize(c.cut);
    TMetafile m;
    EXPECT_THROW(m.LoadFromStream(bad), EInvalidGraphic) << c.name;
  }
  EXPECT_THROW(load(TBytes{'G', 'I', 'F', '8', '9', 'a'}), EInvalidGraphic);
  EXPECT_THROW(load(TBytes{}), EInvalidGraphic);
}

// ------------------------------------------------------------------ EMF

struct EmfCase {
  const char* name;
  TEmfBuilder (*build)();
  std::vector<Probe> probes;
};

// STRETCHDIBITS with the 2 x 2 DIB after the fixed fields.
TEmfBuilder stretchDib(int x, int y, int w, int h) {
  TEmfBuilder e;
  const TBytes dib = dib2x2();
  e.Record(81, {0, 0, 99, 99, x, y, 0, 0, 2, 2, 80, 40, 120, std::int32_t(dib.size() - 40), 0, 0x00CC0020, w, h}, dib);
  return e;
}

const EmfCase kEmfCases[] = {
    {"red rectangle on white",
     [] { TEmfBuilder e; e.Solid(kRed); e.Record(43, {10, 10, 50, 50}); return e; },
     {{30, 30, R}, {70, 70, W}}},
    {"metric map mode counts y upwards",
     [] {
       TEmfBuilder e;
       e.Record(17, {2});          // SETMAPMODE MM_LOMETRIC: 0.1 mm
       e.Record(12, {0, 100});     // SETVIEWPORTORGEX: logical y 0 at the bottom
       e.Solid(kBlue);
       e.Record(43, {0, 1000, 1000, 800});  // the top fifth of the picture
       return e;
     },
     {{50, 10, B}, {50, 50, W}, {50, 90, W}}},
    {"anisotropic window and viewport",
     [] {
       TEmfBuilder e;
       e.Record(17, {8});
       e.Record(9, {10, 10});      // SETWINDOWEXTEX
       e.Record(11, {100, 100});   // SETVIEWPORTEXTEX
       e.Solid(kGreen);
       e.Record(43, {5, 5, 10, 10});
       return e;
     },
     {{75, 75, G}, {25, 25, W}}},
    {"pattern operations without a source",
     [] {
       TEmfBuilder e;
       e.Solid(kRed);
       // BITBLT with no bitmap: PATCOPY fills with the brush, the
       // destination-only operation leaves the picture alone.
       e.Record(76, {0, 0, 99, 99, 0, 0, 100, 50, 0x00F00021, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
       e.Record(76, {0, 0, 99, 99, 0, 0, 100, 100, 0x00AA0029, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
       return e;
     },
     {{50, 25, R}, {50, 75, W}}},
    {"world transform scales",
     [] {
       TEmfBuilder e;
       e.Transform(35, {2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f});  // SETWORLDTRANSFORM
       e.Solid(kRed);
       e.Record(43, {25, 25, 50, 50});
       return e;
     },
     {{75, 75, R}, {40, 40, W}}},
    {"path filled",
     [] {
       TEmfBuilder e;
       e.Solid(kBlue);
       e.Record(59, {});  // BEGINPATH
       e.Record(86, {0, 0, 100, 100, 3, (0 & 0xFFFF) | (0 << 16), 100 | (0 << 16), 0 | (100 << 16)});  // POLYGON16
       e.Record(60, {});  // ENDPATH
       e.Record(62, {0, 0, 100, 100});  // FILLPATH
       return e;
     },
     {{20, 20, B}, {80, 80, W}}},
    {"clip region from the recording device",
     [] {
       TEmfBuilder e;
       e.Solid(kGreen);
       TByteBuilder rgn;
       for (std::uint32_t v : {32u, 1u, 1u, 16u, 0u, 0u, 50u, 100u, 0u, 0u, 50u, 100u}) rgn.U32(v);
       e.Record(75, {std::int32_t(rgn.Size()), 5}, rgn);  // EXTSELECTCLIPRGN RGN_COPY
       e.Record(43, {0, 0, 100, 100});
       return e;
     },
     {{25, 50, G}, {75, 50, W}}},
    {"stretched DIB keeps its top row at the top",
     [] { return stretchDib(0, 0, 100, 100); },
     {{25, 25, R}, {75, 25, B}, {25, 75, G}, {75, 75, W}}},
    {"region filled with a brush",
     [] {
       TEmfBuilder e;
       e.Solid(kRed);
       e.Record(39, {2, 0, std::int32_t(kBlue), 0});  // brush handle 2
       TByteBuilder rgn;
       for (std::uint32_t v : {32u, 1u, 1u, 16u, 0u, 0u, 100u, 50u, 0u, 0u, 100u, 50u}) rgn.U32(v);
       e.Record(71, {0, 0, 100, 50, std::int32_t(rgn.Size()), 2}, rgn);  // FILLRGN
       return e;
     },
     {{50, 25, B}, {50, 75, W}}},
    {"saved state comes back with its clip",
     [] {
       TEmfBuilder e;
       e.Solid(kRed);
       e.Record(33, {});                  // SAVEDC
       e.Record(30, {0, 0, 10, 10});      // INTERSECTCLIPRECT
       e.Record(34, {-1});                // RESTOREDC
       e.Record(43, {0, 0, 100, 100});
       return e;
     },
     {{50, 50, R}}},
    {"damaged object handles select nothing",
     [] {
       TEmfBuilder e;
       e.Solid(kRed);
       e.Record(37, {5000});              // a handle never created
       e.Record(37, {std::int32_t(0x80001234)});  // no such stock object
       e.Record(43, {0, 0, 100, 100});
       return e;
     },
     {{50, 50, R}}},
};

class EmfRecords : public ::testing::TestWithParam<EmfCase> {};

TEST_P(EmfRecords, DrawWhereTheRecordsSay) {
  const EmfCase& c = GetParam();
  const TMetafile m = load(c.build().File());
  EXPECT_TRUE(m.Enhanced());
  const QImage image = render(m);
  for (const Probe& p : c.probes)
    EXPECT_EQ(QColor(image.pixel(p.x, p.y)), QColor(p.colour)) << c.name << " at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Cases, EmfRecords, ::testing::ValuesIn(kEmfCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(Emf, TextRecordsDrawTheirCharacters) {
  // EXTTEXTOUTW and SMALLTEXTOUT (8-bit characters, no rectangle), each in
  // its own half; a large font so the glyphs cover many pixels.
  TEmfBuilder e;
  TByteBuilder font;
  for (std::int32_t v : {1, -40, 0, 0, 0, 700}) font.U32(std::uint32_t(v));
  font.Fill(8);
  for (char ch : std::string("Arial")) font.U16(unsigned(ch));
  font.Fill(2 * (32 - 5));
  e.Record(82, {}, font);  // EXTCREATEFONTINDIRECTW, handle 1
  e.Record(37, {1});
  e.Record(24, {std::int32_t(kRed)});  // SETTEXTCOLOR
  e.Record(18, {1});                   // SETBKMODE TRANSPARENT
  const TBytes w = TByteBuilder().U16('H').U16('H');
  // bounds, mode, scales, reference, count, string offset, options, rectangle, dx offset
  e.Record(84, {0, 0, 100, 50, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0}, w);
  TBytes a = {'H', 'H'};
  e.Record(108, {5, 55, 2, 0x100 | 0x200, 1, 0, 0}, a);  // SMALLTEXTOUT
  const QImage image = render(load(e.File()));
  int top = 0, bottom = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const QColor c(image.pixel(x, y));
      if (c.red() > 200 && c.green() < 80) (y < 50 ? top : bottom)++;
    }
  EXPECT_GT(top, 100);
  EXPECT_GT(bottom, 100);
}

TEST(Emf, NaturalSizeFromTheFrameOrTheBounds) {
  TEmfBuilder e;
  e.Solid(kRed);
  // 2540 x 1270 hundredths of a millimetre are 1 x 0.5 inch: 96 x 48 pixels.
  const TMetafile framed = load(e.File({0, 0, 2540, 1270}, {0, 0, 99, 99}));
  EXPECT_EQ(framed.Width(), 96);
  EXPECT_EQ(framed.Height(), 48);
  const TMetafile negative = load(e.File({-2540, -2540, 0, 0}, {0, 0, 99, 99}));
  EXPECT_EQ(negative.Width(), 96);
  // An empty frame falls back to the bounds.
  const TMetafile bounded = load(e.File({0, 0, 0, 0}, {10, 10, 59, 29}));
  EXPECT_EQ(bounded.Width(), 50);
  EXPECT_EQ(bounded.Height(), 20);
}

TEST(Emf, DamagedHeadersAndFramingAreRefused) {
  TEmfBuilder e;
  e.Solid(kRed);
  e.Record(43, {10, 10, 50, 50});
  const TBytes good = e.File();
  struct Case {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    std::size_t cut;
  };
  const Case cases[] = {
      {"bad signature", 40, 0x12345678, 0},
      {"header larger than the file", 4, 100000, 0},
      {"header size not a multiple of 4", 4, 90, 0},
      {"header size under 88", 4, 80, 0},
      {"record size 0", 88 + 4, 0, 0},
      {"record size not a multiple of 4", 88 + 4, 13, 0},
      {"record running past the end", 88 + 4, 0x7FFFFFF0, 0},
      {"cut inside a record", 0, 0, good.size() - 6},
  };
  for (const Case& c : cases) {
    TBytes bad = good;
    if (c.at) Write32At(bad, c.at, c.value);
    if (c.cut) bad.resize(c.cut);
    TMetafile m;
    EXPECT_THROW(m.LoadFromStream(bad), EInvalidGraphic) << c.name;
  }
}

TEST(Emf, AbsurdCountsInsideRecordsAreSkipped) {
  // Counts that claim more points, polygons, characters or region rectangles
  // than the record holds: the record is skipped, the rest still drawn.
  TEmfBuilder e;
  e.Solid(kRed);
  e.Record(86, {0, 0, 100, 100, 0x7FFFFFFF, 0});                 // POLYGON16
  e.Record(8, {0, 0, 100, 100, 0x7FFFFFFF, 0x7FFFFFFF, 3, 0});   // POLYPOLYGON
  e.Record(84, {0, 0, 100, 100, 1, 0, 0, 10, 10, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0});  // EXTTEXTOUTW
  e.Record(75, {1000000, 5});                                    // EXTSELECTCLIPRGN
  e.Record(81, {0, 0, 99, 99, 0, 0, 0, 0, 2, 2, 80, 0x7FFFFFFF, 0, 0, 0, 0x00CC0020, 100, 100});  // STRETCHDIBITS
  e.Record(43, {0, 0, 100, 100});
  const QImage image = render(load(e.File()));
  EXPECT_EQ(QColor(image.pixel(50, 50)), QColor(R));
}

TEST(Emf, ExtremeCoordinatesInsideRecordsAreHarmless) {
  // Found by fuzzing: a source row near the 32-bit limit overflowed the
  // bottom-up conversion. Extreme values in the bitmap, pen and shape records
  // must play without arithmetic faults (the sanitizer builds check that).
  const std::int32_t low = std::numeric_limits<std::int32_t>::min() + 2, high = std::numeric_limits<std::int32_t>::max();
  TEmfBuilder e = stretchDib(0, 0, 100, 100);
  const TBytes dib = dib2x2();
  e.Record(81, {0, 0, 99, 99, 0, 0, 0, low, 2, high, 80, 40, 120, std::int32_t(dib.size() - 40), 0, 0x00CC0020, high, low}, dib);
  e.Record(80, {0, 0, 99, 99, low, high, low, low, high, high, 76, 40, 116, std::int32_t(dib.size() - 40), 0, 0, 2}, dib);
  e.Record(38, {3, 0, std::numeric_limits<std::int32_t>::min(), 0, std::int32_t(kBlue)});  // CREATEPEN width INT_MIN
  e.Record(37, {3});
  e.Record(37, {std::int32_t(0x80000005)});                  // NULL_BRUSH: outlines only
  e.Record(42, {low, low, high, high});                      // ELLIPSE
  e.Record(45, {low, low, high, high, low, high, high, low});  // ARC
  e.Record(30, {low, low, high, high});                      // INTERSECTCLIPRECT
  e.Record(26, {high, high});                                // OFFSETCLIPRGN
  const QImage image = render(load(e.File()));
  EXPECT_EQ(QColor(image.pixel(25, 25)), QColor(R)) << "the sound bitmap record before them still drew";
}

// ------------------------------------------------------------------ real files

struct FixtureCase {
  const char* file;
  int width, height;  // natural size; 0 when the file must be refused
  bool draws;         // renders something other than white
};

const FixtureCase kFixtures[] = {
    {"wmf/pillow-drawing.wmf", 110, 110, true},
    {"wmf/dtformats-grid.wmf", 94, 94, true},
    {"wmf/libuemf-test_libuemf_ref.wmf", 1122, 794, true},
    {"wmf/libwmf-p0000001.wmf", 320, 119, true},
    {"wmf/libwmf-p0000016.wmf", 546, 41, true},
    {"wmf/libwmf-text.wmf", -1, -1, true},
    {"wmf/libwmf-arrow01.wmf", 169, 158, true},
    {"wmf/libwmf-fjftest.wmf", 794, 1123, true},
    {"wmf/libwmf-fulltest.wmf", 1056, 816, true},
    {"wmf/libwmf-formula1.wmf", 222, 41, true},
    {"wmf/libwmf-anim0002.wmf", 395, 364, true},
    {"wmf/libwmf-cell.wmf", 1055, 817, true},
    {"emf/pillow-drawing.emf", 110, 110, true},
    {"emf/dtformats-Memo.emf", 785, 956, true},
    {"emf/libuemf-test_libuemf_ref.emf", 1122, 794, true},
    {"emf/libuemf-test_libuemf_p_ref.emf", 1122, 794, false},  // its drawing is all in comment records
    {"emf/libuemf-test_mm_isotropic_ref.emf", 1122, 794, true},
    {"emf/libuemf-test_mm_lometric_ref.emf", 1122, 794, true},
    {"emf/libuemf-test_mm_twips_ref.emf", 1122, 794, true},
    {"emf/emf2svg-test-030.emf", 635, 762, false},  // object selections only
    {"emf/emf2svg-test-013.emf", 554, 663, true},
    {"emf/emf2svg-test-183.emf", 1279, 721, true},
    {"emf/emf2svg-test-152.emf", 298, 231, true},
    {"emf/emf2svg-test-022.emf", 624, 468, true},
    {"emf/emf2svg-bad_corrupted_2014-12-07-140817.emf", 624, 468, true},
    {"emf/emf2svg-bad_corrupted_2014-12-13-132605.emf", 0, 0, false},
};

class MetafileFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MetafileFixture, LoadsWithItsHeaderSizeAndRendersOrIsRefused) {
  const FixtureCase c = GetParam();
  LUMENO_REQUIRE_FIXTURE(path, c.file);
  TMetafile m;
  if (c.width == 0) {
    EXPECT_THROW(m.LoadFromFile(path), EInvalidGraphic);
    return;
  }
  ASSERT_NO_THROW(m.LoadFromFile(path));
  if (c.width > 0) {
    EXPECT_EQ(m.Width(), c.width);
    EXPECT_EQ(m.Height(), c.height);
  } else {
    EXPECT_GT(m.Width(), 0);
    EXPECT_GT(m.Height(), 0);
  }
  const int w = std::min(m.Width(), 400), h = std::min(m.Height(), 400);
  const QImage image = render(m, w, h);
  bool drawn = false;
  for (int y = 0; y < h && !drawn; ++y)
    for (int x = 0; x < w && !drawn; ++x) drawn = image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_EQ(drawn, c.draws);
}

INSTANTIATE_TEST_SUITE_P(Files, MetafileFixture, ::testing::ValuesIn(kFixtures), [](const auto& info) {
  std::string n = info.param.file;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(MetafileFixtures, EveryTruncationFailsCleanlyOrRenders) {
  for (const char* name : {"wmf/libwmf-fulltest.wmf", "emf/pillow-drawing.emf", "emf/emf2svg-test-152.emf"}) {
    LUMENO_REQUIRE_FIXTURE(path, name);
    const TBytes whole = test::ReadFileBytes(path);
    for (std::size_t n = 0; n < whole.size(); n += 1 + n / 40) {
      TMetafile m;
      try {
        m.LoadFromStream(ByteSpan(whole).first(n));
      } catch (const EInvalidGraphic&) {
        continue;
      }
      (void)render(m, 64, 64);
    }
  }
}

// ------------------------------------------------------------------ picture formats

// Drawing stops once the records have painted many times the picture's area,
// so a few kilobytes of full-picture records cannot keep the caller for minutes.
TEST(MetafileWork, DrawingStopsAtTheWorkBudget) {
  // 400 rectangles each covering the whole 8192 x 8192 frame (9.7 KB).
  const TBytes emf = test::ReadFileBytes(test::TestDataPath("emf/bad/full-frame-rectangles.emf"));
  EXPECT_EQ(emf, hostile::EmfFullFrameRectangles(400));
  const struct {
    const char* name;
    TBytes bytes;
    bool complete;
  } rows[] = {
      {"EMF, 400 full-frame records", emf, false},
      {"EMF, 10 full-frame records", hostile::EmfFullFrameRectangles(10), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TMetafile m = load(row.bytes);
    QImage image(1024, 1024, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    EXPECT_EQ(m.Draw(p, QRectF(0, 0, 1024, 1024)), row.complete);
    p.end();
    // What was drawn before the stop stays: the default brush is white, the pen black.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));
  }

  // WMF: red rectangles covering the picture, then a blue one the budget never reaches.
  for (const int count : {20, 200}) {
    SCOPED_TRACE(count);
    TWmfBuilder w;
    w.Solid(kRed);
    for (int i = 0; i < count; ++i) w.Rectangle(0, 0, 100, 100);
    w.Brush(0, kBlue);
    w.Select(2);  // the next free slot
    w.Rectangle(0, 0, 100, 100);
    const TMetafile m = load(w.File());
    QImage image(2048, 2048, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const bool complete = m.Draw(p, QRectF(0, 0, 2048, 2048));
    p.end();
    EXPECT_EQ(complete, count == 20);
    EXPECT_EQ(QColor(image.pixel(1024, 1024)), QColor(count == 20 ? B : R));
  }
}

TEST(MetafileFormats, RegisteredWithThePictureAndDrawnThroughTheCanvas) {
  RegisterMetafileFormats();
  RegisterMetafileFormats();  // twice registers once
  int wmf = 0;
  for (const auto& f : TPicture::FileFormats())
    if (f.extension == "wmf") ++wmf;
  EXPECT_EQ(wmf, 1);
  ASSERT_NE(TPicture::FindFileFormat("WMF"), nullptr);
  EXPECT_EQ(TPicture::FindFileFormat("wmf")->description, "Metafiles");
  EXPECT_EQ(TPicture::FindFileFormat("emf")->description, "Enhanced Metafiles");
  EXPECT_EQ(TPicture::FindFileFormat("ico")->description, "Icon");

  TempDir dir;
  TWmfBuilder w;
  w.Solid(kRed);
  w.Rectangle(0, 0, 50, 100);
  test::WriteFileBytes(dir.file("half.wmf"), w.File());
  TEmfBuilder e;
  e.Solid(kBlue);
  e.Record(43, {0, 0, 50, 100});
  test::WriteFileBytes(dir.file("half.emf"), e.File());
  struct Case {
    const char* file;
    QRgb colour;
    int width;
  };
  // 100 x 100 logical units: 100 pixels in the placeable header at 96 per
  // inch; 100 mm in the EMF frame, 378 pixels.
  for (const Case& c : {Case{"half.wmf", R, 100}, Case{"half.emf", B, 378}}) {
    TPicture picture;
    picture.LoadFromFile(dir.file(c.file));
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TMetafile");
    EXPECT_EQ(picture.Graphic()->AsBitmap(), nullptr);
    EXPECT_EQ(picture.Width(), c.width);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawGraphic(p, QRectF(0, 0, 200, 100), *picture.Graphic());
    p.end();
    expectPixels(image, {{40, 50, c.colour}, {160, 50, W}}, c.file);
    // A copy plays the same and saves the same bytes.
    const auto copy = picture.Graphic()->Clone();
    TBytes saved;
    copy->SaveToStream(saved);
    EXPECT_EQ(saved, test::ReadFileBytes(dir.file(c.file)));
  }

  LUMENO_REQUIRE_FIXTURE(ico, "ico/imagers-bmp-32bpp-alpha.ico");
  TPicture icon;
  icon.LoadFromFile(ico);
  ASSERT_NE(icon.Graphic(), nullptr);
  EXPECT_EQ(icon.Graphic()->ClassName(), "TIcon");
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
  QImage drawn(32, 32, QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  DrawGraphic(p, QRectF(0, 0, 32, 32), *icon.Graphic());
  p.end();
  const QImage expected = ExtractIcon(ico, 0);
  int same = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) same += qAlpha(drawn.pixel(x, y)) == qAlpha(expected.pixel(x, y));
  EXPECT_EQ(same, 32 * 32) << "the icon drawn at its own size keeps its transparency";
  EXPECT_THROW(TPicture().LoadFromFile(dir.file("half.wmf") + ".ico"), EFOpenError);
}

}  // namespace
}  // namespace lumeno
