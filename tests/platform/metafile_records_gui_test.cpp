// Metafile records whose mistakes a plain "something was drawn" check lets
// through: a 24-bit device bitmap's colour order, the order in which a world
// transform is composed, and real files' pixels at places their drawings fix.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "metafile_builder.h"
#include "platform/gui/metafile.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::TEmfBuilder;
using test::TWmfBuilder;

QImage render(const TMetafile& m, int w, int h) {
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

struct Probe {
  int x, y;
  QRgb colour;
};

void expectPixels(const QImage& image, const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    EXPECT_EQ(QColor(image.pixel(p.x, p.y)).name().toStdString(), QColor(p.colour).name().toStdString())
        << "at " << p.x << "," << p.y;
}

const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), W = qRgb(255, 255, 255);

// STRETCHBLT of a 2 x 2 device bitmap (Bitmap16) of 24 bits a pixel, rows top
// first, pixels blue, green, red: top row red, blue; bottom row green, white.
TEST(WmfDeviceBitmap, TwentyFourBitsKeepRedAndBlue) {
  TWmfBuilder w;
  w.Record(0x0B23, {0x0020, 0x00CC, 2, 2, 0, 0, 100, 100, 0, 0,  // rop, source and destination
                    0, 2, 2, 6, 0x1801},                         // type, size, 6 bytes a row, 1 plane, 24 bits
           {0, 0, 255, 255, 0, 0,                                // red, blue
            0, 255, 0, 255, 255, 255});                          // green, white
  expectPixels(render(load(w.File()), 100, 100), {{25, 25, R}, {75, 25, B}, {25, 75, G}, {75, 75, W}});
}

// The world transform is a translation by (50, 0); MODIFYWORLDTRANSFORM then
// multiplies a scale by 1/2 on the left (scale first, then move: the square
// 0..40 lands at 50..70) or on the right (move, then scale: at 25..45).
TEST(EmfWorldTransform, ModifyComposesInTheOrderItsModeSays) {
  const struct {
    const char* name;
    std::int32_t mode;
    std::vector<Probe> probes;
  } rows[] = {
      {"left multiply", 2, {{60, 10, R}, {35, 10, W}, {60, 30, W}}},
      {"right multiply", 3, {{35, 10, R}, {60, 10, W}, {35, 30, W}}},
      {"identity", 1, {{20, 20, R}, {60, 10, W}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TEmfBuilder e;
    e.Transform(35, {1, 0, 0, 1, 50, 0});                      // SETWORLDTRANSFORM
    e.Transform(36, {0.5f, 0, 0, 0.5f, 0, 0}, {row.mode});     // MODIFYWORLDTRANSFORM
    e.Record(37, {std::int32_t(0x80000008)});                     // SELECTOBJECT NULL_PEN
    e.Record(39, {1, 0, 0x0000FF, 0});                            // CREATEBRUSHINDIRECT red
    e.Record(37, {1});
    e.Record(43, {0, 0, 40, 40});                                 // RECTANGLE
    expectPixels(render(load(e.File()), 100, 100), row.probes);
  }
}

// Real files drawn at their natural size, with pixels where their records put
// the drawing: the grid's pen lines (x and y = 4, 13, 23, ... 89 in a 94-unit
// window, one unit a pixel) with white cells between; the red circle of the
// drawing, a polygon spanning units 263..1587 of a 1369-unit square window
// (pixels 21..127 of 110, so cut at the right and bottom), and its EMF twin,
// whose frame fits the circle.
TEST(MetafileFixturePixels, DrawnWhereTheirRecordsSay) {
  const QRgb K = qRgb(0, 0, 0);
  std::vector<Probe> grid;
  for (int line : {4, 13, 23, 32, 42, 51, 61, 70, 80, 89}) {
    grid.push_back({line, 47, K});  // the vertical lines, between two horizontal ones
    grid.push_back({47, line, K});  // the horizontal lines
  }
  for (int cell : {8, 18, 37, 56, 75, 84}) grid.push_back({cell, cell, W});
  const struct {
    const char* file;
    int width, height;
    std::vector<Probe> probes;
  } rows[] = {
      {"wmf/dtformats-grid.wmf", 94, 94, grid},
      {"wmf/pillow-drawing.wmf", 110, 110,
       {{74, 74, R}, {30, 74, R}, {74, 25, R}, {100, 100, R}, {15, 74, W}, {74, 15, W}, {5, 5, W}}},
      {"emf/pillow-drawing.emf", 110, 110,
       {{55, 55, R}, {55, 5, R}, {5, 55, R}, {2, 2, W}, {107, 2, W}, {2, 107, W}, {107, 107, W}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = test::FixturePath(row.file);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixture absent: " << path;
    TMetafile m;
    m.LoadFromFile(path);
    ASSERT_EQ(m.Width(), row.width);
    ASSERT_EQ(m.Height(), row.height);
    expectPixels(render(m, m.Width(), m.Height()), row.probes);
  }
}

}  // namespace
}  // namespace lumeno
