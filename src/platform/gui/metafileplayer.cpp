#include "platform/gui/metafileplayer.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>

#include "platform/dib.h"

namespace lumeno::metafile {

namespace {

// Stock objects, by their index without the high bit.
Object stockObject(unsigned stock) {
  Object o;
  switch (stock) {
    case 0: case 1: case 2: case 3: case 4: case 18: {
      static const int greys[] = {255, 192, 128, 64, 0};
      o.kind = Object::BrushKind;
      const int g = stock == 18 ? 255 : greys[stock];
      o.brush.color = QColor(g, g, g);
      break;
    }
    case 5:
      o.kind = Object::BrushKind;
      o.brush.style = 1;
      break;
    case 6: case 7: case 19:
      o.kind = Object::PenKind;
      o.pen.color = stock == 6 ? Qt::white : Qt::black;
      break;
    case 8:
      o.kind = Object::PenKind;
      o.pen.style = 5;
      break;
    case 10: case 11: case 16:
      o.kind = Object::FontKind;
      o.font.face = "Courier New";
      break;
    case 12: case 13: case 14: case 17:
      o.kind = Object::FontKind;
      o.font.face = "Arial";
      break;
    default:
      o.kind = Object::Other;
  }
  return o;
}

double scaleOf(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

bool rasterOps(const QPainter& p) {
  return p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

// Angle on the ellipse for a radial point, as QPainterPath::arcTo counts it
// (counter-clockwise from 3 o'clock, y up), in device space.
double ellipseAngle(const QRectF& box, QPointF p) {
  const QPointF c = box.center();
  const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
  return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / M_PI;
}

// A device-space polygon as a pixel region; GDI clip regions are pixel sets.
QRegion regionOf(const QPainterPath& device) {
  const QRectF box = device.boundingRect();
  // Far outside any device: the region of everything a painter can reach.
  constexpr double kFar = 1 << 24;
  if (!(box.width() < kFar && box.height() < kFar && std::abs(box.x()) < kFar && std::abs(box.y()) < kFar))
    return QRegion(QRect(-int(kFar), -int(kFar), 2 * int(kFar), 2 * int(kFar)));
  QRegion region;
  for (const QPolygonF& polygon : device.toFillPolygons())
    region = region.xored(QRegion(polygon.toPolygon(), device.fillRule()));
  return region;
}

QRegion unitedRects(const std::vector<QRectF>& rects, const QTransform& t) {
  constexpr double kFar = 1 << 24;
  const auto pixels = [&](const QRectF& r) {
    const QRectF m = t.mapRect(r.normalized());
    return QRectF(QPointF(std::clamp(m.left(), -kFar, kFar), std::clamp(m.top(), -kFar, kFar)),
                  QPointF(std::clamp(m.right(), -kFar, kFar), std::clamp(m.bottom(), -kFar, kFar)))
        .toAlignedRect();
  };
  QRegion region;
  if (rects.size() <= 4096) {
    for (const QRectF& r : rects) region += pixels(r);
  } else {
    // Uniting is linear in the region's size; past a few thousand bands the
    // outline is taken instead of the exact shape.
    QRectF box;
    for (const QRectF& r : rects) box |= r.normalized();
    region = pixels(box);
  }
  return region;
}

}  // namespace

QColor colorRef(std::uint32_t v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

QImage dibImage(ByteSpan info, ByteSpan bits) {
  try {
    const TArgbImage dib = DecodeDib(info, bits);
    QImage image(dib.Width, dib.Height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < dib.Height; ++y)
      std::copy_n(dib.Pixels.data() + std::size_t(y) * std::size_t(dib.Width), dib.Width,
                  reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    return image;
  } catch (const std::exception&) {
    return {};
  }
}

Player::Player(QPainter& painter, const QTransform& base, QSizeF pixelsPerMm, bool windowToTarget,
               const QRectF& target)
    : painter_(painter), base_(base), pixelsPerMm_(pixelsPerMm), windowToTarget_(windowToTarget), target_(target) {
  painter_.save();
  hadClip_ = painter_.hasClipping();
  if (hadClip_) initialClip_ = regionOf(painter_.transform().map(painter_.clipPath()));
  painter_.setRenderHint(QPainter::Antialiasing, false);
  s.font.face = "Arial";
}

Player::~Player() { painter_.restore(); }

double WorkBudget(const QRectF& target) {
  // Small pictures get a fixed allowance, so ordinary files never meet it.
  constexpr double kFreePixels = 64.0 * 1024 * 1024;
  return std::abs(target.width() * target.height()) * kWorkBudgetCoverings + kFreePixels;
}

bool Player::spend(const QRectF& bounds, double strokeLength) {
  if (exhausted_) return false;
  if (budget_ < 0) return true;
  const QTransform& t = painter_.transform();
  const QRectF device = t.mapRect(bounds.normalized()).intersected(target_.normalized());
  double area = device.width() * device.height();
  if (strokeLength >= 0) {
    const double scale = std::sqrt(std::abs(t.determinant()));
    const double width = std::max(1.0, painter_.pen().widthF() * (painter_.pen().isCosmetic() ? 1.0 : scale));
    area = std::min(area, strokeLength * scale * width + width * width);
  }
  spent_ += std::max(area, 0.0);
  if (spent_ > budget_) exhausted_ = true;
  return !exhausted_;
}

// ------------------------------------------------------------------ objects

int Player::addObject(const Object& object) {
  std::size_t slot;
  if (!free_.empty()) {
    slot = *free_.begin();
    free_.erase(free_.begin());
  } else {
    // 65535 handles is the most a WMF header can declare.
    if (nextSlot_ >= 65535) return -1;
    slot = nextSlot_++;
  }
  objects_[slot] = object;
  return int(slot);
}

void Player::setObject(std::size_t index, const Object& object) {
  if (index >= 65536) return;
  objects_[index] = object;
}

void Player::selectObject(std::size_t index) {
  // An index that names no object (a damaged record) selects nothing.
  const auto it = objects_.find(index);
  if (it == objects_.end()) return;
  const Object& o = it->second;
  switch (o.kind) {
    case Object::PenKind: s.pen = o.pen; break;
    case Object::BrushKind: s.brush = o.brush; break;
    case Object::FontKind: s.font = o.font; break;
    default: break;
  }
}

void Player::selectStockObject(unsigned stock) {
  const Object o = stockObject(stock);
  if (o.kind == Object::PenKind) s.pen = o.pen;
  if (o.kind == Object::BrushKind) s.brush = o.brush;
  if (o.kind == Object::FontKind) s.font = o.font;
}

void Player::deleteObject(std::size_t index) {
  if (objects_.erase(index) && index < nextSlot_) free_.insert(index);
}

void Player::saveDC() {
  // Files that save without restoring cannot grow the stack without bound.
  if (saved_.size() < 4096) saved_.push_back(s);
}

void Player::restoreDC(int which) {
  if (saved_.empty()) return;
  // Negative: relative to the top; positive: the n-th saved state (1-based).
  std::size_t keep;
  if (which < 0) {
    const std::size_t back = std::size_t(-std::int64_t(which));
    if (back > saved_.size()) return;
    keep = saved_.size() - back;
  } else {
    if (which == 0 || std::size_t(which) > saved_.size()) return;
    keep = std::size_t(which) - 1;
  }
  s = saved_[keep];
  saved_.resize(keep);
  applyClip();
}

// ------------------------------------------------------------------ mapping

void Player::setWindowExt(QSizeF e) {
  if (e.width() != 0 && e.height() != 0) s.windowExt = e;
}

void Player::setViewportExt(QSizeF e) {
  if (e.width() != 0 && e.height() != 0) s.viewportExt = e;
}

// Logical to device: device = (logical - window origin) * scale + viewport
// origin, the scale fixed by the map mode or taken from the extents.
QTransform Player::page() const {
  double sx = 1, sy = 1;
  QPointF vpOrg = s.viewportOrg;
  if (windowToTarget_) {
    // A WMF played into a rectangle: its window fills the target.
    sx = target_.width() / s.windowExt.width();
    sy = target_.height() / s.windowExt.height();
    vpOrg = target_.topLeft();
  } else {
    const double mmx = pixelsPerMm_.width(), mmy = pixelsPerMm_.height();
    switch (s.mapMode) {
      case 2: sx = mmx / 10; sy = -mmy / 10; break;                 // MM_LOMETRIC
      case 3: sx = mmx / 100; sy = -mmy / 100; break;               // MM_HIMETRIC
      case 4: sx = mmx * 0.254; sy = -mmy * 0.254; break;           // MM_LOENGLISH
      case 5: sx = mmx * 0.0254; sy = -mmy * 0.0254; break;         // MM_HIENGLISH
      case 6: sx = mmx * 25.4 / 1440; sy = -mmy * 25.4 / 1440; break;  // MM_TWIPS
      case 7: case 8:
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        if (s.mapMode == 7) {
          // MM_ISOTROPIC keeps one unit the same size on both axes.
          const double m = std::min(std::abs(sx), std::abs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      default: break;  // MM_TEXT
    }
  }
  return QTransform(sx, 0, 0, sy, vpOrg.x() - s.windowOrg.x() * sx, vpOrg.y() - s.windowOrg.y() * sy);
}

// ------------------------------------------------------------------ clipping

void Player::applyClip() {
  painter_.setTransform(QTransform());
  if (!s.clipped) {
    if (hadClip_) painter_.setClipRegion(initialClip_);
    else painter_.setClipping(false);
    return;
  }
  painter_.setClipRegion(hadClip_ ? s.clip.intersected(initialClip_) : s.clip);
}

void Player::combineClip(const QRegion& region, int mode) {
  if (!s.clipped) {
    // No clip yet: the region is "everything".
    if (mode == 4) return;  // everything minus the region is not a useful bound; keep no clip
    s.clip = region;
  } else {
    switch (mode) {
      case 1: s.clip = s.clip.intersected(region); break;  // RGN_AND
      case 2: s.clip = s.clip.united(region); break;       // RGN_OR
      case 3: s.clip = s.clip.xored(region); break;        // RGN_XOR
      case 4: s.clip = s.clip.subtracted(region); break;   // RGN_DIFF
      default: s.clip = region; break;                     // RGN_COPY
    }
  }
  s.clipped = true;
  applyClip();
}

void Player::intersectClipRect(const QRectF& r) {
  QPainterPath p;
  p.addRect(r.normalized());
  combineClip(regionOf(full().map(p)), 1);
}

void Player::excludeClipRect(const QRectF& r) {
  QPainterPath p;
  p.addRect(r.normalized());
  const QRegion cut = regionOf(full().map(p));
  if (!s.clipped) {
    s.clip = QRegion(QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25));
    s.clipped = true;
  }
  combineClip(cut, 4);
}

void Player::setClipRects(const std::vector<QRectF>& rects, int mode) {
  combineClip(unitedRects(rects, base_), mode);
}

void Player::resetClip() {
  s.clipped = false;
  s.clip = QRegion();
  applyClip();
}

const Object* Player::object(std::size_t index) const {
  const auto it = objects_.find(index);
  return it == objects_.end() ? nullptr : &it->second;
}

void Player::selectClipRegion(std::size_t index) {
  const Object* o = object(index);
  if (!o || o->kind != Object::RegionKind) {
    resetClip();
    return;
  }
  combineClip(unitedRects(o->region, full()), 5);
}

void Player::fillRegion(std::size_t index, std::size_t brushIndex, bool currentBrush) {
  const Object* o = object(index);
  if (inPath_ || !o || o->kind != Object::RegionKind) return;
  Brush brush = s.brush;
  if (!currentBrush) {
    const Object* b = object(brushIndex);
    if (!b || b->kind != Object::BrushKind) return;
    brush = b->brush;
  }
  const QRegion region = unitedRects(o->region, full());
  std::swap(brush, s.brush);
  painter_.setTransform(QTransform());
  painter_.setPen(Qt::NoPen);
  applyRop2();
  if (s.brush.style != 1)
    for (const QRect& r : region)
      if (spend(r)) painter_.fillRect(r, qbrush());
  std::swap(brush, s.brush);
}

void Player::fillDeviceRects(const std::vector<QRectF>& rects, const Brush& brush) {
  if (inPath_) return;
  const QRegion region = unitedRects(rects, base_);
  Brush saved = s.brush;
  s.brush = brush;
  painter_.setTransform(QTransform());
  painter_.setPen(Qt::NoPen);
  applyRop2();
  if (s.brush.style != 1)
    for (const QRect& r : region)
      if (spend(r)) painter_.fillRect(r, qbrush());
  s.brush = saved;
}

void Player::offsetClip(QPointF offset) {
  if (!s.clipped) return;
  const QTransform t = full();
  const QPointF d = t.map(offset) - t.map(QPointF(0, 0));
  if (std::abs(d.x()) > (1 << 24) || std::abs(d.y()) > (1 << 24)) return;
  s.clip.translate(int(std::lround(d.x())), int(std::lround(d.y())));
  applyClip();
}

void Player::selectClipPath(int mode) {
  QPainterPath device = path_;
  device.setFillRule(s.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  path_ = QPainterPath();
  inPath_ = false;
  // The path is in target coordinates already.
  combineClip(regionOf(device), mode);
}

// ------------------------------------------------------------------ paths

void Player::beginPath() {
  inPath_ = true;
  path_ = QPainterPath();
}

void Player::abortPath() {
  inPath_ = false;
  path_ = QPainterPath();
}

void Player::closeFigure() {
  if (inPath_) path_.closeSubpath();
}

void Player::addToPath(const QPainterPath& logical) { path_.addPath(full().map(logical)); }

void Player::fillPath(bool stroke, bool fill) {
  QPainterPath device = path_;
  device.setFillRule(s.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  path_ = QPainterPath();
  inPath_ = false;
  if (s.rop2 == 11) return;
  const QTransform t = full();
  painter_.setTransform(QTransform());
  applyRop2();
  if (fill && s.brush.style != 1 && spend(device.boundingRect())) painter_.fillPath(device, qbrush());
  if (stroke) {
    QPen pen = qpen(t);
    if (!pen.isCosmetic() && pen.style() != Qt::NoPen) pen.setWidthF(pen.widthF() * scaleOf(t));
    painter_.strokePath(device, pen);
  }
}

// ------------------------------------------------------------------ pens and brushes

QPen Player::qpen(const QTransform&) const {
  const int style = s.pen.style & 0x0F;
  if (style == 5) return QPen(Qt::NoPen);
  QPen pen(s.pen.color);
  double width = s.pen.width;
  switch (style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: case 8: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  // Styled lines and one-pixel pens are drawn one device pixel wide.
  if (s.pen.cosmetic || width <= 0 || (style >= 1 && style <= 4 && width <= 1)) {
    pen.setWidth(0);
    pen.setCosmetic(true);
  } else {
    pen.setWidthF(width);
  }
  switch (s.pen.style & 0x0F00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
  }
  switch (s.pen.style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  return pen;
}

QBrush Player::qbrush() const {
  switch (s.brush.style) {
    case 1: return QBrush(Qt::NoBrush);
    case 2: {
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      const int h = s.brush.hatch;
      return QBrush(s.brush.color, h >= 0 && h < 6 ? hatches[h] : Qt::SolidPattern);
    }
    case 3: case 5: case 6:
      if (!s.brush.pattern.isNull()) return QBrush(s.brush.pattern);
      return QBrush(s.brush.color);
    default: return QBrush(s.brush.color);
  }
}

// Pen mix modes on devices that support raster operations.
void Player::applyRop2() {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  if (rasterOps(painter_)) {
    switch (s.rop2) {
      case 6: mode = QPainter::RasterOp_NotDestination; break;
      case 7: mode = QPainter::RasterOp_SourceXorDestination; break;
      case 10: mode = QPainter::RasterOp_NotSourceXorDestination; break;
      case 9: mode = QPainter::RasterOp_SourceAndDestination; break;
      case 15: mode = QPainter::RasterOp_SourceOrDestination; break;
      case 4: mode = QPainter::RasterOp_NotSource; break;
      default: break;
    }
  }
  painter_.setCompositionMode(mode);
  // Hatches show the background colour behind their lines in opaque mode.
  painter_.setBackgroundMode(s.bkMode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(s.bkColor);
}

void Player::strokeAndFill(const QPainterPath& logical, bool fill) {
  if (inPath_) {
    addToPath(logical);
    return;
  }
  if (s.rop2 == 11) return;  // R2_NOP
  const QTransform t = full();
  painter_.setTransform(t);
  applyRop2();
  QPen pen = qpen(t);
  QBrush brush = fill ? qbrush() : QBrush(Qt::NoBrush);
  if (s.rop2 == 1 || s.rop2 == 16) {
    const QColor c = s.rop2 == 1 ? Qt::black : Qt::white;
    if (pen.style() != Qt::NoPen) pen.setColor(c);
    if (brush.style() != Qt::NoBrush) brush = QBrush(c);
  }
  painter_.setPen(pen);
  painter_.setBrush(brush);
  if (!spend(logical.boundingRect(), brush.style() == Qt::NoBrush ? logical.length() : -1)) return;
  painter_.drawPath(logical);
}

// ------------------------------------------------------------------ drawing

void Player::moveTo(QPointF p) {
  s.position = p;
  if (inPath_) path_.moveTo(full().map(p));
}

void Player::lineTo(QPointF p) {
  if (inPath_) {
    if (path_.elementCount() == 0) path_.moveTo(full().map(s.position));
    path_.lineTo(full().map(p));
  } else {
    QPainterPath line;
    line.moveTo(s.position);
    line.lineTo(p);
    strokeAndFill(line, false);
  }
  s.position = p;
}

void Player::polyline(const QPolygonF& points, bool fromCurrent) {
  if (points.isEmpty()) return;
  if (inPath_) {
    const QTransform t = full();
    if (!fromCurrent || path_.elementCount() == 0) path_.moveTo(t.map(fromCurrent ? s.position : points[0]));
    for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i) path_.lineTo(t.map(points[i]));
  } else {
    QPainterPath p;
    p.moveTo(fromCurrent ? s.position : points[0]);
    for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i) p.lineTo(points[i]);
    strokeAndFill(p, false);
  }
  if (fromCurrent) s.position = points.back();
}

void Player::polygon(const QPolygonF& points) {
  if (points.size() < 2) return;
  QPainterPath p;
  p.addPolygon(points);
  p.closeSubpath();
  p.setFillRule(s.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  strokeAndFill(p, true);
}

void Player::polyPolygon(const std::vector<QPolygonF>& polygons) {
  QPainterPath p;
  for (const QPolygonF& poly : polygons) {
    if (poly.size() < 2) continue;
    p.addPolygon(poly);
    p.closeSubpath();
  }
  p.setFillRule(s.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  strokeAndFill(p, true);
}

void Player::polyPolyline(const std::vector<QPolygonF>& polylines) {
  QPainterPath p;
  for (const QPolygonF& poly : polylines) {
    if (poly.isEmpty()) continue;
    p.moveTo(poly[0]);
    for (qsizetype i = 1; i < poly.size(); ++i) p.lineTo(poly[i]);
  }
  strokeAndFill(p, false);
}

void Player::polyBezier(const QPolygonF& points, bool fromCurrent) {
  if (points.isEmpty()) return;
  QPainterPath p;
  qsizetype i = 0;
  if (fromCurrent) {
    p.moveTo(s.position);
  } else {
    p.moveTo(points[0]);
    i = 1;
  }
  for (; i + 2 < points.size(); i += 3) p.cubicTo(points[i], points[i + 1], points[i + 2]);
  if (fromCurrent) s.position = p.currentPosition();
  if (inPath_) {
    const QTransform t = full();
    QPainterPath device = t.map(p);
    if (fromCurrent && path_.elementCount() > 0) {
      path_.connectPath(device);
    } else {
      path_.addPath(device);
    }
    return;
  }
  strokeAndFill(p, false);
}

void Player::rectangle(const QRectF& r) {
  QPainterPath p;
  p.addRect(r.normalized());
  strokeAndFill(p, true);
}

void Player::roundRect(const QRectF& r, QSizeF corner) {
  QPainterPath p;
  p.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
  strokeAndFill(p, true);
}

void Player::ellipse(const QRectF& r) {
  QPainterPath p;
  p.addEllipse(r.normalized());
  strokeAndFill(p, true);
}

// Arcs run counter-clockwise (or clockwise, by the arc direction) as seen on
// the device, from the ray through the start point to the ray through the end
// point. The geometry is built in device space so a flipped y axis does not
// turn the direction round.
void Player::arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
  const QTransform t = full();
  const QRectF dbox = t.mapRect(box.normalized());
  if (dbox.width() <= 0 || dbox.height() <= 0) return;
  const QPointF ds = t.map(start), de = t.map(end);
  const double a0 = ellipseAngle(dbox, ds);
  double sweep = ellipseAngle(dbox, de) - a0;
  if (s.arcDirection == 2) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath p;
  if (kind == ArcKind::Pie) {
    p.moveTo(dbox.center());
    p.arcTo(dbox, a0, sweep);
    p.closeSubpath();
  } else if (kind == ArcKind::ArcTo) {
    p.moveTo(t.map(s.position));
    p.arcTo(dbox, a0, sweep);
  } else {
    p.arcMoveTo(dbox, a0);
    p.arcTo(dbox, a0, sweep);
    if (kind == ArcKind::Chord) p.closeSubpath();
  }
  if (kind == ArcKind::ArcTo) s.position = t.inverted().map(p.currentPosition());
  if (inPath_) {
    path_.addPath(p);
    return;
  }
  if (s.rop2 == 11) return;
  painter_.setTransform(QTransform());
  applyRop2();
  QPen pen = qpen(t);
  if (!pen.isCosmetic() && pen.style() != Qt::NoPen) pen.setWidthF(pen.widthF() * scaleOf(t));
  painter_.setPen(pen);
  const bool filled = kind == ArcKind::Chord || kind == ArcKind::Pie;
  painter_.setBrush(filled ? qbrush() : QBrush(Qt::NoBrush));
  if (!spend(p.boundingRect(), filled ? -1 : p.length())) return;
  painter_.drawPath(p);
}

void Player::angleArc(QPointF c, double radius, double start, double sweep) {
  const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
  QPainterPath p;
  p.moveTo(s.position);
  p.arcTo(box, start, sweep);
  s.position = p.currentPosition();
  strokeAndFill(p, false);
}

void Player::setPixel(QPointF p, QColor c) {
  if (inPath_) return;
  const QPointF d = full().map(p);
  painter_.setTransform(QTransform());
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), c);
}

QFont Player::qfont(double ys, double& emScale) const {
  QFont f(s.font.face.isEmpty() ? QStringLiteral("Arial") : s.font.face);
  double h = std::abs(s.font.height) * ys;
  if (s.font.height == 0) h = 12;  // the default font's size
  f.setPixelSize(std::max(1, int(std::lround(std::min(h, 4000.0)))));
  emScale = 1;
  if (s.font.height > 0) {
    // A positive height is the cell (ascent + descent), not the em.
    const QFontMetricsF m(f);
    const double cell = m.ascent() + m.descent();
    if (cell > 0) {
      emScale = f.pixelSize() / cell;
      f.setPixelSize(std::max(1, int(std::lround(std::min(h * emScale, 4000.0)))));
    }
  }
  f.setWeight(QFont::Weight(std::clamp(s.font.weight == 0 ? 400 : s.font.weight, 1, 1000)));
  f.setItalic(s.font.italic);
  f.setUnderline(s.font.underline);
  f.setStrikeOut(s.font.strikeOut);
  return f;
}

void Player::text(QPointF reference, const QString& str, const std::vector<double>& dx, unsigned options,
                  const QRectF& rect) {
  if (inPath_) return;
  const QTransform t = full();
  if (!drawText) {
    // The bounds pass has no fonts: a box of the font's height and half that
    // per character stands in for the text.
    const double h = s.font.height == 0 ? 12 : std::abs(s.font.height);
    const QPointF at = (s.textAlign & 1) ? s.position : reference;
    painter_.setTransform(t);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(Qt::black);
    const QRectF box(at.x(), at.y(), std::max<qsizetype>(1, str.size()) * h / 2, h);
    if (spend(box)) painter_.drawRect(box);
    return;
  }
  const bool updateCp = s.textAlign & 1;
  const QPointF ref = updateCp ? s.position : reference;
  const QPointF p = t.map(ref);
  const double xs = std::hypot(t.m11(), t.m12()), ys = std::hypot(t.m21(), t.m22());
  double emScale = 1;
  const QFont font = qfont(ys, emScale);
  const QFontMetricsF metrics(font);

  if (options & 2) {  // ETO_OPAQUE
    painter_.setTransform(QTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillPath([&] { QPainterPath r; r.addRect(rect.normalized()); return t.map(r); }(), s.bkColor);
  }
  if (str.isEmpty()) return;

  double width = 0;
  std::vector<double> offsets;
  if (!dx.empty()) {
    offsets.reserve(std::size_t(str.size()));
    for (qsizetype i = 0; i < str.size(); ++i) {
      offsets.push_back(width);
      width += (std::size_t(i) < dx.size() ? dx[std::size_t(i)] : 0) * xs;
    }
  } else {
    width = metrics.horizontalAdvance(str);
  }
  double x = 0, y = 0;
  switch (s.textAlign & 6) {
    case 2: x = -width; break;      // TA_RIGHT
    case 6: x = -width / 2; break;  // TA_CENTER
    default: break;
  }
  switch (s.textAlign & 24) {
    case 8: y = -metrics.descent(); break;  // TA_BOTTOM
    case 24: y = 0; break;                  // TA_BASELINE
    default: y = metrics.ascent(); break;   // TA_TOP
  }
  painter_.save();
  if (options & 4) {  // ETO_CLIPPED
    QPainterPath r;
    r.addRect(rect.normalized());
    painter_.setTransform(QTransform());
    painter_.setClipRegion(regionOf(t.map(r)), Qt::IntersectClip);
  }
  QTransform placement;
  placement.translate(p.x(), p.y());
  placement.rotate(-s.font.escapement / 10.0);
  painter_.setTransform(placement);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QRectF textBox(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent());
  if (!spend(textBox)) {
    painter_.restore();
    return;
  }
  if (s.bkMode == 2 && !(options & 2)) painter_.fillRect(textBox, s.bkColor);
  painter_.setFont(font);
  // The background behind the text was filled above when the mode asks for
  // it; Qt's own opaque text background would use the last shape's colour.
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setPen(s.textColor);
  if (offsets.empty()) {
    painter_.drawText(QPointF(x, y), str);
  } else {
    for (qsizetype i = 0; i < str.size(); ++i) painter_.drawText(QPointF(x + offsets[std::size_t(i)], y), QString(str[i]));
  }
  painter_.restore();
  if (updateCp && xs > 0) s.position = ref + QPointF(width / xs, 0);
}

void Player::image(const QRectF& dest, const QImage& img, const QRectF& source, std::uint32_t rop) {
  if (inPath_ || img.isNull()) return;
  QRectF src = source;
  if (src.width() <= 0 || src.height() <= 0 || !QRectF(img.rect()).contains(src.normalized()))
    src = QRectF(img.rect());
  const QTransform t = full();
  painter_.setTransform(t);
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  QImage picture = img;
  const std::uint32_t op = rop >> 16;
  if (rasterOps(painter_)) {
    switch (op) {
      case 0x88: mode = QPainter::RasterOp_SourceAndDestination; break;  // SRCAND
      case 0xEE: mode = QPainter::RasterOp_SourceOrDestination; break;   // SRCPAINT
      case 0x66: mode = QPainter::RasterOp_SourceXorDestination; break;  // SRCINVERT
      default: break;
    }
  }
  if (op == 0x33) picture.invertPixels();  // NOTSRCCOPY
  if (op == 0xAA) return;                  // destination unchanged
  painter_.setCompositionMode(mode);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // drawImage wants a positive rectangle; a negative width or height mirrors.
  const QRectF d = dest.normalized();
  QImage mirrored = picture.copy(src.toAlignedRect());
  if (dest.width() < 0 || dest.height() < 0)
    mirrored = mirrored.mirrored(dest.width() < 0, dest.height() < 0);
  if (spend(d)) painter_.drawImage(d, mirrored);
}

void Player::patBlt(const QRectF& dest, std::uint32_t rop) {
  if (inPath_) return;
  const std::uint32_t op = rop >> 16;
  painter_.setTransform(full());
  painter_.setPen(Qt::NoPen);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  applyRop2();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!spend(dest)) return;
  switch (op) {
    case 0x00: painter_.fillRect(dest.normalized(), Qt::black); break;  // BLACKNESS
    case 0xFF: painter_.fillRect(dest.normalized(), Qt::white); break;  // WHITENESS
    case 0x55:                                                          // DSTINVERT
      if (rasterOps(painter_)) {
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_.fillRect(dest.normalized(), Qt::white);
      }
      break;
    case 0x5A:  // PATINVERT
      if (!rasterOps(painter_)) break;
      painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      [[fallthrough]];
    case 0xF0:  // PATCOPY
      if (s.brush.style != 1) painter_.fillRect(dest.normalized(), qbrush());
      break;
    default:  // 0xAA leaves the destination; the rest need a source there is none of
      break;
  }
}

}  // namespace lumeno::metafile

