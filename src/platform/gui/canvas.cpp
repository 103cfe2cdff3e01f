#include "platform/gui/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "platform/gui/qtbitmap.h"

namespace lumeno {

namespace {

TRect normalized(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

TRect inflated(const TRect& r, int by) {
  // Saturating, so coordinates near the int limits cannot wrap.
  auto add = [](int v, long long d) {
    return int(std::clamp<long long>(v + d, -(1LL << 30), 1LL << 30));
  };
  return {add(r.Left, -by), add(r.Top, -by), add(r.Right, by), add(r.Bottom, by)};
}

TRect intersected(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

bool isEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TRect boundsOf(const std::vector<TPoint>& points) {
  TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const TPoint& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

// QPainter raster operations work on 32-bit RGB targets, which is what the
// canvas paints on.
QPainter::CompositionMode compositionFor(TPenMode mode) {
  switch (mode) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

int penWidth(const TPen& pen) { return std::max(pen.Width, 1); }

bool styledPen(const TPen& pen) {
  return pen.Width <= 1 && (pen.Style == psDash || pen.Style == psDot || pen.Style == psDashDot ||
                            pen.Style == psDashDotDot);
}

// On and off runs, in pixels, of the styled one-pixel pens.
std::vector<int> dashPattern(TPenStyle style) {
  switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// The pixels of a one-pixel line from `a` up to, not including, `b`
// (Bresenham), walked from `a` whatever the direction. QPainter would leave
// out the right- or bottom-most end instead, whichever end that is.
std::vector<QPoint> linePixels(TPoint a, TPoint b) {
  std::vector<QPoint> out;
  const long long dx = std::llabs((long long)b.X - a.X), dy = -std::llabs((long long)b.Y - a.Y);
  const int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  long long err = dx + dy;
  int x = a.X, y = a.Y;
  out.reserve(std::size_t(std::max(dx, -dy)));
  while (x != b.X || y != b.Y) {
    out.emplace_back(x, y);
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return out;
}

bool drawsOutline(const TPen& pen, bool useMode) {
  return pen.Style != psClear && !(useMode && pen.Mode == pmNop);
}

// The platform's rectangle (x1..x2-1) as the QRectF whose aliased outline covers it.
QRectF outlineRect(int x1, int y1, int x2, int y2, const TPen& pen) {
  TRect r = normalized({x1, y1, x2, y2});
  if (pen.Style == psInsideFrame && pen.Width > 1) r = inflated(r, -(pen.Width / 2));
  return QRectF(r.Left, r.Top, std::max(r.Width() - 1, 0), std::max(r.Height() - 1, 0));
}

QImage mirroredAsNeeded(const QImage& image, bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return image;
  return image.mirrored(horizontal, vertical);
}

}  // namespace

// ---------------------------------------------------------------- Qt forms

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

TColor FromQColor(const QColor& c) {
  return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style) {
  switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

Qt::PenStyle ToQtPenStyle(TPenStyle style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    case psSolid:
    case psInsideFrame: return Qt::SolidLine;
  }
  return Qt::SolidLine;
}

QFont ToQFont(const TFont& font) {
  QFont q(QString::fromStdString(font.Name));
  q.setPointSize(std::max(1, font.Size));
  q.setBold(font.Style & fsBold);
  q.setItalic(font.Style & fsItalic);
  q.setUnderline(font.Style & fsUnderline);
  q.setStrikeOut(font.Style & fsStrikeOut);
  return q;
}

void FromQFont(const QFont& q, TFont& font) {
  font.Name = q.family().toStdString();
  if (q.pointSize() > 0) font.Size = q.pointSize();
  font.Style = (q.bold() ? unsigned(fsBold) : 0u) | (q.italic() ? unsigned(fsItalic) : 0u) |
               (q.underline() ? unsigned(fsUnderline) : 0u) | (q.strikeOut() ? unsigned(fsStrikeOut) : 0u);
}

// ---------------------------------------------------------------- DrawGraphic

void DrawGraphic(QPainter& painter, const QRectF& target, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  if (const TBitmap* bmp = graphic.AsBitmap()) {
    const QImage image = ToQImage(*bmp);
    if (image.isNull()) return;
    // A negative extent mirrors, as a block stretch does.
    const QImage shown = mirroredAsNeeded(image, target.width() < 0, target.height() < 0);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target.normalized(), shown);
    painter.restore();
    return;
  }
  if (const auto* paintable = dynamic_cast<const TPaintableGraphic*>(&graphic)) {
    painter.save();
    paintable->Paint(painter, target);
    painter.restore();
  }
}

// ---------------------------------------------------------------- TCanvas

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}
TCanvas::TCanvas(QPainter& painter) : painter_(&painter) {}

TRect TCanvas::surfaceRect() const {
  if (bitmap_) return {0, 0, bitmap_->Width(), bitmap_->Height()};
  if (painter_ && painter_->device()) return {0, 0, painter_->device()->width(), painter_->device()->height()};
  return {};
}

QFont TCanvas::qfont(const QPainter* target) const {
  QFont f = ToQFont(Font);
  // On a bitmap: the point size at 96 pixels per inch, the em height in
  // pixels as the platform sizes fonts.
  if (!target) f.setPixelSize(std::max(1, int(std::lround(Font.Size * 96.0 / 72.0))));
  // Blended edge colours have no place in a palette.
  if (bitmap_ && bitmap_->IsIndexed()) f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

void TCanvas::Paint(const TRect& bounds, const std::function<void(QPainter&)>& draw, bool useMode) {
  auto setUp = [&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QColor penColor = ToQColor(Pen.Color), brushColor = ToQColor(Brush.Color);
    // Source-over: opaque colours replace what is there, and the gaps of a
    // hatch pattern leave it alone.
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (useMode) {
      if (Pen.Mode == pmBlack) penColor = brushColor = Qt::black;
      if (Pen.Mode == pmWhite) penColor = brushColor = Qt::white;
      mode = compositionFor(Pen.Mode);
    }
    p.setCompositionMode(mode);
    if (drawsOutline(Pen, useMode)) {
      QPen pen(penColor);
      const int w = penWidth(Pen);
      pen.setWidth(w);
      // Styled lines are one pixel wide on the platform; wider ones draw solid.
      pen.setStyle(w == 1 ? ToQtPenStyle(Pen.Style) : Qt::SolidLine);
      // Thin lines stop short of their end point; wide ones have round ends.
      pen.setCapStyle(w == 1 ? Qt::FlatCap : Qt::RoundCap);
      pen.setJoinStyle(w == 1 ? Qt::MiterJoin : Qt::RoundJoin);
      p.setPen(pen);
    } else {
      p.setPen(Qt::NoPen);
    }
    if (useMode && Pen.Mode == pmNop)
      p.setBrush(Qt::NoBrush);
    else
      p.setBrush(QBrush(brushColor, ToQtBrushStyle(Brush.Style)));
    p.setBrushOrigin(0, 0);
    // Gaps of styled lines take the brush colour when the brush is solid.
    // Only then: Qt strokes differently in opaque mode, so solid pens stay transparent.
    if (Brush.Style == bsSolid && styledPen(Pen)) {
      p.setBackgroundMode(Qt::OpaqueMode);
      p.setBackground(QBrush(brushColor));
    } else {
      p.setBackgroundMode(Qt::TransparentMode);
    }
    p.setFont(qfont(painter_));
  };

  if (painter_) {
    painter_->save();
    setUp(*painter_);
    draw(*painter_);
    painter_->restore();
    return;
  }
  if (!bitmap_ || bitmap_->Empty()) return;
  const TRect r = intersected(normalized(bounds), surfaceRect());
  if (isEmpty(r)) return;
  const QImage before = ToQImage(*bitmap_, r.Left, r.Top, r.Width(), r.Height());
  if (before.isNull()) return;
  QImage after = before.copy();
  {
    QPainter p(&after);
    p.translate(-r.Left, -r.Top);
    setUp(p);
    draw(p);
  }
  // Write back only what the drawing changed, so untouched pixels keep their
  // exact value (and their palette index, even where the palette repeats a colour).
  const bool indexed = bitmap_->IsIndexed();
  TPalette palette = bitmap_->Palette();
  if (indexed && palette.empty()) palette = TBitmap(1, 1, bitmap_->PixelFormat()).Palette();
  std::unordered_map<QRgb, int> nearest;
  for (int y = 0; y < r.Height(); ++y) {
    const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* now = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    for (int x = 0; x < r.Width(); ++x) {
      if (((was[x] ^ now[x]) & 0xFFFFFF) == 0) continue;
      const TColor c = RGB(std::uint8_t(qRed(now[x])), std::uint8_t(qGreen(now[x])), std::uint8_t(qBlue(now[x])));
      if (indexed) {
        const QRgb key = now[x] & 0xFFFFFF;
        auto it = nearest.find(key);
        if (it == nearest.end()) it = nearest.emplace(key, std::max(NearestPaletteIndex(palette, c), 0)).first;
        bitmap_->SetIndex(r.Left + x, r.Top + y, it->second);
      } else {
        bitmap_->SetPixel(r.Left + x, r.Top + y, c);
      }
    }
  }
}

void TCanvas::drawThinLine(QPainter& p, TPoint from, TPoint to) const {
  const std::vector<QPoint> pixels = linePixels(from, to);
  if (pixels.empty()) return;
  const QColor penColor = p.pen().color();
  const std::vector<int> pattern = dashPattern(Pen.Style);
  QPen dot(penColor, 0);  // cosmetic: exactly one pixel per point
  dot.setCapStyle(Qt::SquareCap);
  if (pattern.empty()) {
    p.setPen(dot);
    p.drawPoints(pixels.data(), int(pixels.size()));
    return;
  }
  std::vector<QPoint> on, off;
  std::size_t part = 0;
  int left = pattern[0];
  for (const QPoint& px : pixels) {
    (part % 2 == 0 ? on : off).push_back(px);
    if (--left == 0) {
      part = (part + 1) % pattern.size();
      left = pattern[part];
    }
  }
  p.setPen(dot);
  if (!on.empty()) p.drawPoints(on.data(), int(on.size()));
  // The gaps take the brush colour when the brush is solid, as styled lines do.
  if (Brush.Style == bsSolid && !off.empty()) {
    dot.setColor(p.background().color());
    p.setPen(dot);
    p.drawPoints(off.data(), int(off.size()));
  }
}

void TCanvas::LineTo(int x, int y) {
  const TPoint from = penPos_;
  penPos_ = {x, y};
  if (!drawsOutline(Pen, true)) return;
  const TRect bounds = inflated(normalized({from.X, from.Y, x, y}), penWidth(Pen) + 2);
  Paint(bounds, [&](QPainter& p) {
    if (penWidth(Pen) == 1)
      drawThinLine(p, from, {x, y});
    else
      p.drawLine(QPoint(from.X, from.Y), QPoint(x, y));
  });
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.size() < 2 || !drawsOutline(Pen, true)) return;
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  Paint(inflated(boundsOf(points), penWidth(Pen) + 2), [&](QPainter& p) {
    if (penWidth(Pen) == 1) {
      // Each segment stops short of its end, where the next one starts.
      const QPen pen = p.pen();
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        p.setPen(pen);
        drawThinLine(p, points[i], points[i + 1]);
      }
    } else {
      p.drawPolyline(poly);
    }
  });
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  Paint(inflated(boundsOf(points), penWidth(Pen) + 2), [&](QPainter& p) {
    if (penWidth(Pen) > 1 || p.pen().style() == Qt::NoPen) {
      p.drawPolygon(poly, Qt::OddEvenFill);
      return;
    }
    // A thin outline as closed lines through every vertex (QPainter would
    // leave out the bottom-most one).
    const QPen pen = p.pen();
    p.setPen(Qt::NoPen);
    p.drawPolygon(poly, Qt::OddEvenFill);
    for (std::size_t i = 0; i < points.size(); ++i) {
      p.setPen(pen);
      drawThinLine(p, points[i], points[(i + 1) % points.size()]);
    }
  });
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const TRect r = normalized({x1, y1, x2, y2});
  if (isEmpty(r)) return;
  const bool outline = drawsOutline(Pen, true);
  Paint(inflated(r, penWidth(Pen) + 2), [&](QPainter& p) {
    const QBrush brush = p.brush();
    if (brush.style() != Qt::NoBrush) {
      // The fill stops inside a one-pixel outline (so a raster operation
      // touches each pixel once) and one pixel short without any outline.
      const QRect fill = outline && penWidth(Pen) == 1
                             ? QRect(r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2)
                             : QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
      if (fill.width() > 0 && fill.height() > 0) p.fillRect(fill, brush);
    }
    if (outline) {
      p.setBrush(Qt::NoBrush);
      p.drawRect(outlineRect(x1, y1, x2, y2, Pen));
    }
  });
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  const TRect r = normalized({x1, y1, x2, y2});
  if (isEmpty(r)) return;
  Paint(inflated(r, penWidth(Pen) + 2), [&](QPainter& p) {
    // Qt rasterises this path half a pixel off the box; shifted, it fills the
    // box exactly and symmetrically, as Ellipse does.
    p.translate(0.5, 0.5);
    p.drawRoundedRect(outlineRect(x1, y1, x2, y2, Pen), std::abs(x3) / 2.0, std::abs(y3) / 2.0,
                      Qt::AbsoluteSize);
  });
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const TRect r = normalized({x1, y1, x2, y2});
  if (isEmpty(r)) return;
  Paint(inflated(r, penWidth(Pen) + 2),
        [&](QPainter& p) { p.drawEllipse(outlineRect(x1, y1, x2, y2, Pen)); });
}

void TCanvas::FillRect(const TRect& rect) {
  const TRect r = normalized(rect);
  if (isEmpty(r) || Brush.Style == bsClear) return;
  Paint(r, [&](QPainter& p) { p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), p.brush()); }, false);
}

void TCanvas::FrameRect(const TRect& rect) {
  const TRect r = normalized(rect);
  if (isEmpty(r) || Brush.Style == bsClear) return;
  Paint(r, [&](QPainter& p) {
    const QBrush b = p.brush();
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), b);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), b);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), b);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), b);
  }, false);
}

int TCanvas::TextWidth(const std::string& text) const {
  const QFont f = qfont(painter_);
  const QFontMetrics fm = painter_ && painter_->device() ? QFontMetrics(f, painter_->device()) : QFontMetrics(f);
  return fm.horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string&) const {
  const QFont f = qfont(painter_);
  const QFontMetrics fm = painter_ && painter_->device() ? QFontMetrics(f, painter_->device()) : QFontMetrics(f);
  return fm.height();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  const QString s = QString::fromStdString(text);
  const QFont f = qfont(painter_);
  const QFontMetrics fm = painter_ && painter_->device() ? QFontMetrics(f, painter_->device()) : QFontMetrics(f);
  const int width = fm.horizontalAdvance(s);
  const int height = fm.height();
  penPos_ = {x + width, y};
  if (s.isEmpty()) return;
  // Room for overhangs (italics, wide glyphs) around the advance box.
  const TRect bounds = inflated({x, y, x + width, y + height}, height);
  Paint(bounds, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Brush.Style == bsSolid) p.fillRect(QRect(x, y, width, height), ToQColor(Brush.Color));
    p.setBackgroundMode(Qt::TransparentMode);
    p.setFont(f);
    p.setPen(ToQColor(Font.Color));
    p.drawText(QPoint(x, y + fm.ascent()), s);
  }, false);
}

int TCanvas::TabbedTextOut(int x, int y, const std::string& text, const std::vector<int>& tabStops,
                           int tabOrigin) {
  const QFont f = qfont(painter_);
  const QFontMetrics fm = painter_ && painter_->device() ? QFontMetrics(f, painter_->device()) : QFontMetrics(f);
  const QStringList parts = QString::fromStdString(text).split(QLatin1Char('\t'));
  auto nextStop = [&](int pos) -> int {
    const long long rel = (long long)pos - tabOrigin;
    long long step = 0;
    if (tabStops.empty()) step = 8LL * std::max(fm.averageCharWidth(), 1);
    else if (tabStops.size() == 1) step = tabStops[0];
    if (step > 0) {
      const long long k = rel >= 0 ? rel / step + 1 : -((-rel) / step) + ((-rel) % step == 0 ? 1 : 0);
      return int(std::clamp<long long>(tabOrigin + k * step, INT32_MIN / 2, INT32_MAX / 2));
    }
    for (int stop : tabStops)
      if (stop > rel) return tabOrigin + stop;
    return pos + fm.horizontalAdvance(QLatin1Char(' '));
  };
  std::vector<int> starts;
  int pos = x;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    starts.push_back(pos);
    pos += fm.horizontalAdvance(parts[i]);
    if (i + 1 < parts.size()) pos = std::max(nextStop(pos), pos);
  }
  const int width = pos - x;
  const int height = fm.height();
  if (width <= 0) return 0;
  Paint(inflated({x, y, x + width, y + height}, height), [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Brush.Style == bsSolid) p.fillRect(QRect(x, y, width, height), ToQColor(Brush.Color));
    p.setBackgroundMode(Qt::TransparentMode);
    p.setFont(f);
    p.setPen(ToQColor(Font.Color));
    for (qsizetype i = 0; i < parts.size(); ++i)
      if (!parts[i].isEmpty()) p.drawText(QPoint(starts[std::size_t(i)], y + fm.ascent()), parts[i]);
  }, false);
  return width;
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  StretchDraw({x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic) {
  if (r.Width() == 0 || r.Height() == 0) return;
  Paint(r, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DrawGraphic(p, QRectF(r.Left, r.Top, r.Width(), r.Height()), graphic);
  }, false);
}

QImage TCanvas::grab(const TRect& rect) const {
  const TRect r = normalized(rect);
  if (isEmpty(r)) return QImage();
  // Parts outside the surface read black.
  QImage out(r.Width(), r.Height(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(Qt::black);
  const TRect inside = intersected(r, surfaceRect());
  if (isEmpty(inside)) return out;
  QImage part;
  if (bitmap_) {
    part = ToQImage(*bitmap_, inside.Left, inside.Top, inside.Width(), inside.Height());
  } else if (painter_ && painter_->device() && painter_->device()->devType() == QInternal::Image) {
    part = static_cast<const QImage*>(painter_->device())
               ->copy(inside.Left, inside.Top, inside.Width(), inside.Height())
               .convertToFormat(QImage::Format_RGB32);
  }
  if (part.isNull()) return out;
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(inside.Left - r.Left, inside.Top - r.Top, part);
  return out;
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (dest.Width() == 0 || dest.Height() == 0 || sourceRect.Width() == 0 || sourceRect.Height() == 0) return;
  // Taken first, so a canvas may copy onto itself.
  QImage image = source.grab(sourceRect);
  if (image.isNull()) return;
  image = mirroredAsNeeded(image, (dest.Width() < 0) != (sourceRect.Width() < 0),
                           (dest.Height() < 0) != (sourceRect.Height() < 0));
  const TRect d = normalized(dest);
  Paint(d, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(d.Left, d.Top, d.Width(), d.Height()), image);
  }, false);
}

TColor TCanvas::GetPixel(int x, int y) const {
  if (bitmap_) return bitmap_->GetPixel(x, y);
  if (painter_ && painter_->device() && painter_->device()->devType() == QInternal::Image) {
    const auto* image = static_cast<const QImage*>(painter_->device());
    if (!image->valid(x, y)) return clBlack;
    const QRgb v = image->pixel(x, y);
    return RGB(std::uint8_t(qRed(v)), std::uint8_t(qGreen(v)), std::uint8_t(qBlue(v)));
  }
  return clBlack;
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (bitmap_) {
    bitmap_->SetPixel(x, y, color);
    return;
  }
  if (!painter_) return;
  painter_->save();
  painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->fillRect(QRect(x, y, 1, 1), ToQColor(color));
  painter_->restore();
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  const TRect s = surfaceRect();
  if (Brush.Style == bsClear || x < s.Left || y < s.Top || x >= s.Right || y >= s.Bottom) return;
  if (painter_ && !(painter_->device() && painter_->device()->devType() == QInternal::Image)) return;
  // The colour as the surface would hold it, so a 16-bit or indexed bitmap
  // compares like with like.
  TColor target = color & 0xFFFFFF;
  if (bitmap_) {
    TBitmap probe(1, 1, bitmap_->PixelFormat());
    if (bitmap_->IsIndexed() && !bitmap_->Palette().empty()) probe.SetPalette(bitmap_->Palette());
    probe.SetPixel(0, 0, target);
    target = probe.GetPixel(0, 0);
  }
  const int w = s.Width(), h = s.Height();
  auto inside = [&](int px, int py) {
    const bool same = GetPixel(px, py) == target;
    return style == fsSurface ? same : !same;
  };
  if (!inside(x, y)) return;

  std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h), 0);
  auto marked = [&](int px, int py) { return mask[std::size_t(py) * w + px] != 0; };
  TRect box{x, y, x + 1, y + 1};
  std::vector<TPoint> stack{{x, y}};
  while (!stack.empty()) {
    const TPoint p = stack.back();
    stack.pop_back();
    if (marked(p.X, p.Y) || !inside(p.X, p.Y)) continue;
    int left = p.X, right = p.X;
    while (left > 0 && !marked(left - 1, p.Y) && inside(left - 1, p.Y)) --left;
    while (right < w - 1 && !marked(right + 1, p.Y) && inside(right + 1, p.Y)) ++right;
    std::fill(mask.begin() + std::ptrdiff_t(std::size_t(p.Y) * w + left),
              mask.begin() + std::ptrdiff_t(std::size_t(p.Y) * w + right + 1), 1);
    box = {std::min(box.Left, left), std::min(box.Top, p.Y), std::max(box.Right, right + 1),
           std::max(box.Bottom, p.Y + 1)};
    // One seed per run of fillable pixels in the rows above and below.
    for (int ny : {p.Y - 1, p.Y + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool fillable = !marked(i, ny) && inside(i, ny);
        if (fillable && !inRun) stack.push_back({i, ny});
        inRun = fillable;
      }
    }
  }
  // The mask's runs row by row: sorted and never touching, as QRegion::setRects wants.
  std::vector<QRect> runs;
  for (int py = box.Top; py < box.Bottom; ++py)
    for (int px = box.Left; px < box.Right;) {
      if (!marked(px, py)) {
        ++px;
        continue;
      }
      const int start = px;
      while (px < box.Right && marked(px, py)) ++px;
      runs.push_back(QRect(start, py, px - start, 1));
    }
  QRegion region;
  region.setRects(runs.data(), int(runs.size()));
  Paint(box, [&](QPainter& p) {
    p.setClipRegion(region, Qt::IntersectClip);
    p.fillRect(QRect(box.Left, box.Top, box.Width(), box.Height()), p.brush());
  }, false);
}

}  // namespace lumeno
