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

#include "platform/gui/metafile.h"
#include "test_support.h"

namespace lumeno {
namespace {

void put16(TBytes& b, int v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(unsigned(v) >> 8));
}
void put32(TBytes& b, std::uint32_t v) {
  put16(b, int(v & 0xFFFF));
  put16(b, int(v >> 16));
}
void putFloat(TBytes& b, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(b, v);
}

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

// A placeable 100 x 100 WMF around the records (each: size in words, function, parameters).
TBytes wmfFile(const TBytes& records) {
  TBytes b;
  put32(b, 0x9AC6CDD7); put16(b, 0);
  put16(b, 0); put16(b, 0); put16(b, 100); put16(b, 100);
  put16(b, 96); put32(b, 0);
  int sum = 0;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) sum ^= b[i] | (b[i + 1] << 8);
  put16(b, sum);
  TBytes body = records;
  put32(body, 3); put16(body, 0);  // META_EOF
  put16(b, 1); put16(b, 9); put16(b, 0x0300); put32(b, std::uint32_t(9 + body.size() / 2));
  put16(b, 16); put32(b, 64); put16(b, 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// STRETCHBLT of a 2 x 2 device bitmap (Bitmap16) of 24 bits a pixel, rows top
// first, pixels blue, green, red: top row red, blue; bottom row green, white.
TEST(WmfDeviceBitmap, TwentyFourBitsKeepRedAndBlue) {
  TBytes records;
  const std::vector<int> params = {0x0020, 0x00CC, 2, 2, 0, 0, 100, 100, 0, 0,  // rop, source and destination
                                   0, 2, 2, 6, 0x1801};                         // type, size, 6 bytes a row, 1 plane, 24 bits
  const std::uint8_t pixels[] = {0, 0, 255, 255, 0, 0,        // red, blue
                                 0, 255, 0, 255, 255, 255};   // green, white
  put32(records, std::uint32_t(3 + params.size() + sizeof pixels / 2));
  put16(records, 0x0B23);
  for (int p : params) put16(records, p);
  records.insert(records.end(), std::begin(pixels), std::end(pixels));
  expectPixels(render(load(wmfFile(records)), 100, 100), {{25, 25, R}, {75, 25, B}, {25, 75, G}, {75, 75, W}});
}

// A 100 x 100 pixel EMF (one logical unit a pixel) around the records.
struct Emf {
  TBytes records;
  int count = 1;
  void rec(std::uint32_t type, std::vector<std::int32_t> fields, const TBytes& tail = {}) {
    put32(records, type);
    put32(records, std::uint32_t(8 + 4 * fields.size() + ((tail.size() + 3) & ~std::size_t(3))));
    for (std::int32_t f : fields) put32(records, std::uint32_t(f));
    records.insert(records.end(), tail.begin(), tail.end());
    while (records.size() % 4) records.push_back(0);
    ++count;
  }
  void transform(std::uint32_t type, std::initializer_list<float> xform, std::vector<std::int32_t> mode = {}) {
    TBytes x;
    for (float f : xform) putFloat(x, f);
    for (std::int32_t m : mode) put32(x, std::uint32_t(m));
    rec(type, {}, x);
  }
  TBytes file() const {
    TBytes body = records;
    put32(body, 14); put32(body, 20); put32(body, 0); put32(body, 16); put32(body, 20);  // EMR_EOF
    TBytes b;
    put32(b, 1); put32(b, 88);
    for (std::int32_t v : {0, 0, 99, 99}) put32(b, std::uint32_t(v));
    for (std::int32_t v : {0, 0, 10000, 10000}) put32(b, std::uint32_t(v));
    put32(b, 0x464D4520); put32(b, 0x10000);
    put32(b, std::uint32_t(88 + body.size())); put32(b, std::uint32_t(count + 1));
    put16(b, 4); put16(b, 0); put32(b, 0); put32(b, 0); put32(b, 0);
    put32(b, 100); put32(b, 100); put32(b, 100); put32(b, 100);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }
};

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
    Emf e;
    e.transform(35, {1, 0, 0, 1, 50, 0});                      // SETWORLDTRANSFORM
    e.transform(36, {0.5f, 0, 0, 0.5f, 0, 0}, {row.mode});     // MODIFYWORLDTRANSFORM
    e.rec(37, {std::int32_t(0x80000008)});                     // SELECTOBJECT NULL_PEN
    e.rec(39, {1, 0, 0x0000FF, 0});                            // CREATEBRUSHINDIRECT red
    e.rec(37, {1});
    e.rec(43, {0, 0, 40, 40});                                 // RECTANGLE
    expectPixels(render(load(e.file()), 100, 100), row.probes);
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
