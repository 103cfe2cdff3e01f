// Enhanced metafiles: EMR_HEADER and the records that follow (a 32-bit type,
// a 32-bit size that is a multiple of 4, then the fields), from the public
// "Enhanced Metafile Format" description. Coordinates are logical units of
// the recording device context; the header's frame (0.01 mm) fills the target.
#include <cmath>
#include <cstring>

#include "platform/bytereader.h"
#include "platform/errors.h"
#include "platform/gui/metafileplayer.h"
#include "platform/gui/metafilestructure.h"

namespace lumeno::metafile {

namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// The player looks at a record's fields only after checking it holds them;
// a read past the record is a damaged file all the same.
[[noreturn]] void invalidMetafile(std::size_t) { throw EInvalidGraphic("Metafile is not valid"); }

struct Record {
  ByteSpan bytes;  // the whole record, type and size included
  std::uint32_t type;
  TByteReader in{bytes, invalidMetafile};
  bool has(std::size_t n) const { return bytes.size() >= n; }
  std::uint32_t u(std::size_t o) const { return in.U32At(o); }
  std::int32_t i(std::size_t o) const { return in.I32At(o); }
  std::int16_t s16(std::size_t o) const { return in.I16At(o); }
  float f(std::size_t o) const {
    const std::uint32_t v = u(o);
    float out;
    std::memcpy(&out, &v, 4);
    return std::isfinite(out) ? out : 0.0f;
  }
  QPointF point(std::size_t o) const { return QPointF(i(o), i(o + 4)); }
  QRectF rectl(std::size_t o) const { return QRectF(QPointF(i(o), i(o + 4)), QPointF(i(o + 8), i(o + 12))); }
  // A span inside the record named by an offset and a byte count, or empty.
  ByteSpan part(std::uint32_t offset, std::uint32_t size) const {
    if (offset > bytes.size() || size > bytes.size() - offset) return {};
    return bytes.subspan(offset, size);
  }
};

// How a walk over the records ended.
enum class WalkEnd { EndRecord, EndOfData, Stopped, BadSize, PastEnd };

// Only called with an observer: a record whose framing was read.
void reportRecord(TReadObserver& o, std::size_t at, std::uint32_t type, std::uint32_t size) {
  o.Open(at, EmfRecordName(type).c_str(), {}, size);
  o.Field(at, 4, "Type", std::to_string(type));
  o.Field(at + 4, 4, "Size", std::to_string(size));
  if (size > 8) o.Field(at + 8, size - 8, "Parameters", {});
  o.Close(at + size);
}

// A record whose size breaks the framing: its type and size. The record
// stays open; the reader gives up right after.
void reportBrokenRecord(TReadObserver& o, ByteSpan data, std::size_t at, std::uint32_t type, std::uint32_t size,
                        bool pastEnd) {
  o.Open(at, EmfRecordName(type).c_str(), pastEnd ? "cut short" : "", 0);
  o.Field(at, 4, "Type", std::to_string(type));
  o.Field(at + 4, 4, "Size", std::to_string(size));
  if (pastEnd && data.size() - at > 8)
    o.Cut(at + 8, data.size() - at - 8, "Parameters", std::to_string(size - 8) + " bytes (cut short)");
}

// Walks the records from `offset`; calls `visit` for each up to and
// including EMR_EOF or to the end of the data, until `visit` returns false.
// `end` is the offset just past the last record read, or of the record whose
// size breaks the framing. The player and the structure tree share this
// walk; an observer hears every record it steps over.
template <typename Visit>
WalkEnd walk(ByteSpan data, std::size_t offset, std::size_t& end, TReadObserver* o, Visit&& visit) {
  const TByteReader in(data, invalidMetafile);
  while (offset + 8 <= data.size()) {
    const std::uint32_t type = in.U32At(offset), size = in.U32At(offset + 4);
    const bool badSize = size < 8 || size % 4 != 0;
    if (badSize || size > data.size() - offset) {
      if (o) reportBrokenRecord(*o, data, offset, type, size, !badSize);
      end = offset;
      return badSize ? WalkEnd::BadSize : WalkEnd::PastEnd;
    }
    if (o) reportRecord(*o, offset, type, size);
    const Record r{data.subspan(offset, size), type};
    offset += size;
    if (!visit(r)) {
      end = offset;
      return WalkEnd::Stopped;
    }
    if (type == 14) {  // EMR_EOF
      end = offset;
      return WalkEnd::EndRecord;
    }
  }
  end = offset;
  return WalkEnd::EndOfData;
}

QTransform xform(const Record& r, std::size_t o) {
  return QTransform(r.f(o), r.f(o + 4), r.f(o + 8), r.f(o + 12), r.f(o + 16), r.f(o + 20));
}

// Points of the poly records: 32-bit POINTL or 16-bit POINTS after the bounds
// and count. Returns false when the count does not fit the record.
bool polyPoints(const Record& r, bool small, QPolygonF& out) {
  if (!r.has(28)) return false;
  const std::uint64_t count = r.u(24), size = small ? 4 : 8;
  if (count > (r.bytes.size() - 28) / size) return false;
  out.reserve(qsizetype(count));
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t o = 28 + std::size_t(k * size);
    out.append(small ? QPointF(r.s16(o), r.s16(o + 2)) : r.point(o));
  }
  return true;
}

// POLYPOLYLINE/POLYPOLYGON: bounds, number of polys, total points, counts, points.
bool polyPolyPoints(const Record& r, bool small, std::vector<QPolygonF>& out) {
  if (!r.has(32)) return false;
  const std::uint64_t polys = r.u(24), total = r.u(28), size = small ? 4 : 8;
  const std::uint64_t room = r.bytes.size() - 32;
  if (polys > room / 4 || total > (room - polys * 4) / size) return false;
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < polys; ++k) sum += r.u(32 + 4 * k);
  if (sum > total) return false;
  std::size_t at = 32 + std::size_t(polys) * 4;
  for (std::size_t k = 0; k < polys; ++k) {
    const std::uint32_t n = r.u(32 + 4 * k);
    QPolygonF poly;
    poly.reserve(qsizetype(n));
    for (std::uint32_t j = 0; j < n; ++j, at += std::size_t(size))
      poly.append(small ? QPointF(r.s16(at), r.s16(at + 2)) : r.point(at));
    out.push_back(std::move(poly));
  }
  return true;
}

// RGNDATA: a 32-byte header (size, type, rectangle count, region size,
// bounds) and the rectangles. False when the count does not fit.
bool regionData(ByteSpan rgn, std::vector<QRectF>& rects) {
  if (rgn.size() < 32) return false;
  const TByteReader in(rgn, invalidMetafile);
  const std::uint32_t count = in.U32At(8);
  if (count > (rgn.size() - 32) / 16) return false;
  rects.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::size_t o = 32 + 16 * std::size_t(k);
    const auto v = [&](std::size_t at) { return double(in.I32At(o + at)); };
    rects.emplace_back(QPointF(v(0), v(4)), QPointF(v(8), v(12)));
  }
  return true;
}

QString utf16Text(ByteSpan bytes, std::size_t chars) {
  QString s;
  s.reserve(qsizetype(chars));
  for (std::size_t k = 0; k < chars; ++k) s.append(QChar(char16_t(bytes[2 * k] | (bytes[2 * k + 1] << 8))));
  return s;
}

void play(ByteSpan data, std::size_t first, Player& pl) {
  std::size_t end = 0;
  walk(data, first, end, nullptr, [&](const Record& r) {
    switch (r.type) {
      // ---- mapping and state
      case 9: if (r.has(16)) pl.setWindowExt(QSizeF(r.i(8), r.i(12))); break;     // SETWINDOWEXTEX
      case 10: if (r.has(16)) pl.setWindowOrg(r.point(8)); break;                 // SETWINDOWORGEX
      case 11: if (r.has(16)) pl.setViewportExt(QSizeF(r.i(8), r.i(12))); break;  // SETVIEWPORTEXTEX
      case 12: if (r.has(16)) pl.setViewportOrg(r.point(8)); break;               // SETVIEWPORTORGEX
      case 31: case 32:  // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX: xNum, xDenom, yNum, yDenom
        if (r.has(24) && r.i(12) && r.i(20)) {
          QSizeF& e = r.type == 31 ? pl.s.viewportExt : pl.s.windowExt;
          const QSizeF scaled(e.width() * r.i(8) / r.i(12), e.height() * r.i(16) / r.i(20));
          if (r.type == 31) pl.setViewportExt(scaled); else pl.setWindowExt(scaled);
        }
        break;
      case 17: if (r.has(12)) pl.s.mapMode = int(r.u(8)); break;       // SETMAPMODE
      case 18: if (r.has(12)) pl.s.bkMode = int(r.u(8)); break;        // SETBKMODE
      case 19: if (r.has(12)) pl.s.fillMode = int(r.u(8)); break;      // SETPOLYFILLMODE
      case 20: if (r.has(12)) pl.s.rop2 = int(r.u(8)); break;          // SETROP2
      case 22: if (r.has(12)) pl.s.textAlign = int(r.u(8)); break;     // SETTEXTALIGN
      case 24: if (r.has(12)) pl.s.textColor = colorRef(r.u(8)); break;  // SETTEXTCOLOR
      case 25: if (r.has(12)) pl.s.bkColor = colorRef(r.u(8)); break;    // SETBKCOLOR
      case 57: if (r.has(12)) pl.s.arcDirection = int(r.u(8)); break;    // SETARCDIRECTION
      case 27: if (r.has(16)) pl.moveTo(r.point(8)); break;              // MOVETOEX
      case 33: pl.saveDC(); break;                                       // SAVEDC
      case 34: if (r.has(12)) pl.restoreDC(r.i(8)); break;               // RESTOREDC
      case 35: if (r.has(32)) pl.s.world = xform(r, 8); break;           // SETWORLDTRANSFORM
      case 36:                                                           // MODIFYWORLDTRANSFORM
        if (r.has(36)) {
          const QTransform x = xform(r, 8);
          switch (r.u(32)) {
            case 1: pl.s.world = QTransform(); break;            // MWT_IDENTITY
            case 2: pl.s.world = x * pl.s.world; break;          // MWT_LEFTMULTIPLY
            case 3: pl.s.world = pl.s.world * x; break;          // MWT_RIGHTMULTIPLY
            case 4: pl.s.world = x; break;                       // MWT_SET
            default: break;
          }
        }
        break;

      // ---- clipping
      case 30: if (r.has(24)) pl.intersectClipRect(r.rectl(8)); break;  // INTERSECTCLIPRECT
      case 29: if (r.has(24)) pl.excludeClipRect(r.rectl(8)); break;    // EXCLUDECLIPRECT
      case 71: case 74: {  // FILLRGN (bounds, size, brush, RGNDATA), PAINTRGN (bounds, size, RGNDATA)
        if (!r.has(28)) break;
        const bool fill = r.type == 71;
        std::vector<QRectF> rects;
        if (!regionData(r.part(fill ? 32 : 28, r.u(24)), rects)) break;
        Brush brush = pl.s.brush;
        if (fill) {
          if (!r.has(32)) break;
          const Object* o = pl.object(r.u(28));
          if (!o || o->kind != Object::BrushKind) break;
          brush = o->brush;
        }
        pl.fillDeviceRects(rects, brush);
        break;
      }
      case 75: {  // EXTSELECTCLIPRGN: size of region data, mode, RGNDATA
        if (!r.has(16)) break;
        const std::uint32_t size = r.u(8), mode = r.u(12);
        if (size == 0) {
          if (mode == 5) pl.resetClip();  // RGN_COPY of no region
          break;
        }
        std::vector<QRectF> rects;
        if (!regionData(r.part(16, size), rects)) break;
        pl.setClipRects(rects, int(mode));
        break;
      }
      case 67: if (r.has(12)) pl.selectClipPath(int(r.u(8))); break;  // SELECTCLIPPATH
      case 26: if (r.has(16)) pl.offsetClip(r.point(8)); break;       // OFFSETCLIPRGN

      // ---- objects
      case 37: {  // SELECTOBJECT
        if (!r.has(12)) break;
        const std::uint32_t h = r.u(8);
        if (h & 0x80000000u) pl.selectStockObject(h & 0x7FFFFFFFu);
        else pl.selectObject(h);
        break;
      }
      case 40: if (r.has(12)) pl.deleteObject(r.u(8)); break;  // DELETEOBJECT
      case 38: {  // CREATEPEN: handle, style, width (x, y), colour
        if (!r.has(28)) break;
        Object o;
        o.kind = Object::PenKind;
        o.pen.style = int(r.u(12));
        o.pen.width = std::abs(double(r.i(16)));
        o.pen.color = colorRef(r.u(24));
        pl.setObject(r.u(8), o);
        break;
      }
      case 95: {  // EXTCREATEPEN: handle, DIB offsets, style, width, brush style, colour, hatch
        if (!r.has(44)) break;
        Object o;
        o.kind = Object::PenKind;
        const std::uint32_t style = r.u(28);
        o.pen.style = int(style & 0xFFFF);
        o.pen.width = r.u(32) > 1u << 20 ? 0 : r.u(32);
        o.pen.cosmetic = (style & 0x000F0000u) == 0;  // PS_COSMETIC
        o.pen.color = colorRef(r.u(40));
        if (r.u(36) == 1) o.pen.style = 5;  // a hollow brush draws nothing
        pl.setObject(r.u(8), o);
        break;
      }
      case 39: {  // CREATEBRUSHINDIRECT: handle, style, colour, hatch
        if (!r.has(24)) break;
        Object o;
        o.kind = Object::BrushKind;
        o.brush.style = int(r.u(12));
        o.brush.color = colorRef(r.u(16));
        o.brush.hatch = int(r.u(20));
        pl.setObject(r.u(8), o);
        break;
      }
      case 93: case 94: {  // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT
        if (!r.has(32)) break;
        Object o;
        o.kind = Object::BrushKind;
        o.brush.style = 5;
        o.brush.color = Qt::gray;
        o.brush.pattern = dibImage(r.part(r.u(16), r.u(20)), r.part(r.u(24), r.u(28)));
        pl.setObject(r.u(8), o);
        break;
      }
      case 82: {  // EXTCREATEFONTINDIRECTW: handle, LOGFONTW
        if (!r.has(12 + 28)) break;
        Object o;
        o.kind = Object::FontKind;
        o.font.height = r.i(12);
        o.font.width = r.i(16);
        o.font.escapement = r.i(20);
        o.font.weight = r.i(28);
        o.font.italic = r.bytes[32];
        o.font.underline = r.bytes[33];
        o.font.strikeOut = r.bytes[34];
        o.font.charset = r.bytes[35];
        const std::size_t nameAt = 40, room = (r.bytes.size() - std::min(r.bytes.size(), nameAt)) / 2;
        std::size_t n = 0;
        while (n < 32 && n < room && (r.bytes[nameAt + 2 * n] || r.bytes[nameAt + 2 * n + 1])) ++n;
        o.font.face = utf16Text(r.bytes.subspan(nameAt), n);
        pl.setObject(r.u(8), o);
        break;
      }
      case 49: {  // CREATEPALETTE: takes a handle slot
        if (!r.has(12)) break;
        Object o;
        o.kind = Object::Other;
        pl.setObject(r.u(8), o);
        break;
      }

      // ---- paths
      case 59: pl.beginPath(); break;                 // BEGINPATH
      case 60: pl.endPath(); break;                   // ENDPATH
      case 61: pl.closeFigure(); break;               // CLOSEFIGURE
      case 62: pl.fillPath(false, true); break;       // FILLPATH
      case 63: pl.fillPath(true, true); break;        // STROKEANDFILLPATH
      case 64: pl.fillPath(true, false); break;       // STROKEPATH
      case 68: pl.abortPath(); break;                 // ABORTPATH

      // ---- drawing
      case 54: if (r.has(16)) pl.lineTo(r.point(8)); break;  // LINETO
      case 2: case 3: case 4: case 5: case 6:                 // POLYBEZIER ... POLYLINETO
      case 85: case 86: case 87: case 88: case 89: {          // the 16-bit forms
        QPolygonF poly;
        const bool small = r.type >= 85;
        if (!polyPoints(r, small, poly)) break;
        switch (small ? r.type - 83 : r.type) {
          case 2: pl.polyBezier(poly, false); break;
          case 3: pl.polygon(poly); break;
          case 4: pl.polyline(poly); break;
          case 5: pl.polyBezier(poly, true); break;
          case 6: pl.polyline(poly, true); break;
        }
        break;
      }
      case 7: case 8: case 90: case 91: {  // POLYPOLYLINE, POLYPOLYGON (and 16-bit)
        std::vector<QPolygonF> polys;
        const bool small = r.type >= 90;
        if (!polyPolyPoints(r, small, polys)) break;
        if (r.type == 7 || r.type == 90) pl.polyPolyline(polys);
        else pl.polyPolygon(polys);
        break;
      }
      case 42: if (r.has(24)) pl.ellipse(r.rectl(8)); break;    // ELLIPSE
      case 43: if (r.has(24)) pl.rectangle(r.rectl(8)); break;  // RECTANGLE
      case 44: if (r.has(32)) pl.roundRect(r.rectl(8), QSizeF(r.i(24), r.i(28))); break;  // ROUNDRECT
      case 45: case 46: case 47: case 55:  // ARC, CHORD, PIE, ARCTO
        if (r.has(40))
          pl.arc(r.type == 45 ? ArcKind::Arc : r.type == 46 ? ArcKind::Chord : r.type == 47 ? ArcKind::Pie : ArcKind::ArcTo,
                 r.rectl(8), r.point(24), r.point(32));
        break;
      case 41: if (r.has(28)) pl.angleArc(r.point(8), r.u(16), r.f(20), r.f(24)); break;  // ANGLEARC
      case 15: if (r.has(20)) pl.setPixel(r.point(8), colorRef(r.u(16))); break;          // SETPIXELV
      case 83: case 84: {  // EXTTEXTOUTA, EXTTEXTOUTW: bounds, mode, scales, EMRTEXT
        if (!r.has(76)) break;
        const QPointF ref = r.point(36);
        const std::uint32_t chars = r.u(44), offString = r.u(48), options = r.u(52), offDx = r.u(72);
        const QRectF rect = r.rectl(56);
        const std::size_t unit = r.type == 84 ? 2 : 1;
        if (chars > r.bytes.size()) break;
        const ByteSpan str = r.part(offString, chars * std::uint32_t(unit));
        if (chars && str.empty()) break;
        QString text = unit == 2 ? utf16Text(str, chars)
                                 : QString::fromLatin1(reinterpret_cast<const char*>(str.data()), qsizetype(chars));
        std::vector<double> dx;
        // ETO_PDY (0x2000) doubles the spacing array with vertical advances.
        const std::uint32_t step = (options & 0x2000) ? 8 : 4;
        // An offset into the fixed fields means the writer left the array out.
        const ByteSpan spacing = offDx >= 76 ? r.part(offDx, chars * step) : ByteSpan();
        if (chars && !spacing.empty())
          for (std::uint32_t k = 0; k < chars; ++k) dx.push_back(TByteReader(spacing, invalidMetafile).I32At(k * step));
        // ETO_GLYPH_INDEX (0x10) text holds glyph numbers, not characters.
        if (options & 0x10) break;
        pl.text(ref, text, dx, options, rect);
        break;
      }

      case 108: {  // SMALLTEXTOUT: x, y, count, options, mode, scales, [clip], text
        if (!r.has(36)) break;
        const std::uint32_t chars = r.u(16), options = r.u(20);
        std::size_t at = 36;
        QRectF rect;
        if (!(options & 0x100)) {  // without ETO_NO_RECT a clipping rectangle comes first
          if (!r.has(52)) break;
          rect = r.rectl(36);
          at = 52;
        }
        const bool small = options & 0x200;  // ETO_SMALL_CHARS: 8-bit characters
        if (chars > r.bytes.size()) break;
        const ByteSpan str = r.part(std::uint32_t(at), chars * (small ? 1u : 2u));
        if ((chars && str.empty()) || (options & 0x10)) break;
        const QString text = small ? QString::fromLatin1(reinterpret_cast<const char*>(str.data()), qsizetype(chars))
                                   : utf16Text(str, chars);
        pl.text(r.point(8), text, {}, options & 6, rect);
        break;
      }

      // ---- bitmaps
      case 76: case 77: {  // BITBLT, STRETCHBLT
        if (!r.has(100)) break;
        const QRectF dest(r.i(24), r.i(28), r.i(32), r.i(36));
        const std::uint32_t rop = r.u(40);
        const std::uint32_t offBmi = r.u(84), cbBmi = r.u(88), offBits = r.u(92), cbBits = r.u(96);
        if (cbBmi == 0) {  // no source: a pattern operation
          pl.patBlt(dest, rop);
          break;
        }
        const QImage img = dibImage(r.part(offBmi, cbBmi), r.part(offBits, cbBits));
        QRectF src(r.i(44), r.i(48), dest.width(), dest.height());
        if (r.type == 77 && r.has(108)) src.setSize(QSizeF(r.i(100), r.i(104)));
        pl.image(dest, img, src, rop);
        break;
      }
      case 81: {  // STRETCHDIBITS
        if (!r.has(80)) break;
        const QImage img = dibImage(r.part(r.u(48), r.u(52)), r.part(r.u(56), r.u(60)));
        if (img.isNull()) break;
        // The source rectangle counts from the bottom row of the DIB.
        const double sh = r.i(44);
        pl.image(QRectF(r.i(24), r.i(28), r.i(72), r.i(76)), img,
                 QRectF(r.i(32), double(img.height()) - r.i(36) - sh, r.i(40), sh), r.u(68));
        break;
      }
      case 80: {  // SETDIBITSTODEVICE
        if (!r.has(76)) break;
        const QImage img = dibImage(r.part(r.u(48), r.u(52)), r.part(r.u(56), r.u(60)));
        if (img.isNull()) break;
        const double w = r.i(40), h = r.i(44);
        pl.image(QRectF(r.i(24), r.i(28), w, h), img, QRectF(r.i(32), double(img.height()) - r.i(36) - h, w, h),
                 0x00CC0020);
        break;
      }
      default: break;  // comments, palettes, colour management, unknown records
    }
    return !pl.exhausted();
  });
}

// Four 32-bit numbers at `at`: left, top, right, bottom, inclusive.
QRect rectAt(const TByteReader& r, std::size_t at, const char* name) {
  const std::int32_t left = r.I32At(at), top = r.I32At(at + 4), right = r.I32At(at + 8), bottom = r.I32At(at + 12);
  if (r.Reporting()) {
    r.Field(at, 16, name, std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(right) + ", " +
                              std::to_string(bottom));
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Two 32-bit numbers at `at` as "W x H" (and `unit`).
QSizeF sizeAt(const TByteReader& r, std::size_t at, const char* name, const char* unit) {
  const std::int32_t w = r.I32At(at), h = r.I32At(at + 4);
  if (r.Reporting()) r.Field(at, 8, name, std::to_string(w) + " x " + std::to_string(h) + unit);
  return QSizeF(w, h);
}

}  // namespace

EmfInfo ReadEmf(ByteSpan data, TReadObserver* o) {
  // EMR_HEADER: type 1, size, bounds, frame, signature, version, bytes,
  // records, handles, reserved, description, palette entries, device size
  // in pixels, device size in millimetres.
  const TByteReader r(data, invalidMetafile, o);
  if (data.size() < 8 || r.U32At(0) != 1) throw ERefusedMetafile(Refusal::NotEnhanced, 0);
  const std::uint32_t headerSize = r.U32At(4);
  if (headerSize < 88 || headerSize % 4 != 0) {
    if (o) reportBrokenRecord(*o, data, 0, 1, headerSize, false);
    throw ERefusedMetafile(Refusal::HeaderSize, 0, headerSize);
  }
  if (headerSize > data.size()) {
    if (o) reportBrokenRecord(*o, data, 0, 1, headerSize, true);
    throw ERefusedMetafile(Refusal::RecordPastEnd, 0, 1);
  }
  // At least 88 bytes of the header are in the data.
  EmfInfo info;
  r.Open(0, "EMR_HEADER", {}, headerSize);
  r.U32At(0, "Type");
  r.U32At(4, "Size");
  info.bounds = rectAt(r, 8, "Bounds");
  info.frame = rectAt(r, 24, "Frame");
  if (r.Reporting()) r.Field(40, 4, "Signature", std::string(reinterpret_cast<const char*>(data.data() + 40), 4));
  const std::uint32_t signature = r.U32At(40);
  r.U32At(44, "Version", [](std::uint32_t v) { return HexValue(v, 8); });
  r.U32At(48, "Bytes");
  r.U32At(52, "Records");
  r.U16At(56, "Handles");
  r.U16At(58, "Reserved");
  const std::uint32_t length = r.U32At(60, "Description length"), offset = r.U32At(64, "Description offset");
  r.U32At(68, "Palette entries");
  const QSizeF device = sizeAt(r, 72, "Device size", " pixels");
  const QSizeF millimetres = sizeAt(r, 80, "Device size in millimetres", "");
  // The description: UTF-16 characters inside the record, the first 256 shown.
  if (r.Reporting() && length > 0 && std::uint64_t(offset) + 2ull * length <= headerSize) {
    std::string text;
    for (std::uint32_t i = 0; i < length && i < 256; ++i) {
      const std::uint16_t c = r.U16At(offset + 2 * std::size_t(i));
      text += c == 0 ? '|' : (c < 0x80 ? char(c) : '?');
    }
    r.Field(offset, 2 * std::size_t(length), "Description", text);
  }
  r.Close(headerSize);
  if (signature != kEmfSignature) throw ERefusedMetafile(Refusal::NoSignature, 0, signature);
  if (device.width() > 0 && device.height() > 0 && millimetres.width() > 0 && millimetres.height() > 0) {
    info.device = device;
    info.millimetres = millimetres;
  }
  const WalkEnd ending = walk(data, headerSize, info.end, o, [](const Record&) { return true; });
  // The walk stopped at a record whose size breaks the framing; its type and
  // size are in the data.
  if (ending == WalkEnd::BadSize) throw ERefusedMetafile(Refusal::RecordSize, info.end, r.U32At(info.end + 4));
  if (ending == WalkEnd::PastEnd) throw ERefusedMetafile(Refusal::RecordPastEnd, info.end, r.U32At(info.end));
  info.endRecord = ending == WalkEnd::EndRecord;
  const std::int64_t fw = std::int64_t(info.frame.right()) - info.frame.left();
  const std::int64_t fh = std::int64_t(info.frame.bottom()) - info.frame.top();
  if (fw > 0 && fh > 0) {
    // The frame in 0.01 mm at 96 pixels to the inch.
    info.width = int(std::min<std::int64_t>(std::llround(double(fw) * 96 / 2540), 1 << 20));
    info.height = int(std::min<std::int64_t>(std::llround(double(fh) * 96 / 2540), 1 << 20));
  } else {
    const std::int64_t bw = std::int64_t(info.bounds.right()) - info.bounds.left() + 1;
    const std::int64_t bh = std::int64_t(info.bounds.bottom()) - info.bounds.top() + 1;
    info.width = bw > 0 ? int(std::min<std::int64_t>(bw, 1 << 20)) : 0;
    info.height = bh > 0 ? int(std::min<std::int64_t>(bh, 1 << 20)) : 0;
  }
  return info;
}

bool PlayEmf(ByteSpan data, const EmfInfo& info, QPainter& painter, const QRectF& target) {
  const QSizeF perMm(info.device.width() / info.millimetres.width(), info.device.height() / info.millimetres.height());
  // The picture frame in reference-device pixels fills the target.
  QRectF frame;
  if (info.frame.right() > info.frame.left() && info.frame.bottom() > info.frame.top()) {
    frame = QRectF(QPointF(info.frame.left() * perMm.width() / 100, info.frame.top() * perMm.height() / 100),
                   QPointF(info.frame.right() * perMm.width() / 100, info.frame.bottom() * perMm.height() / 100));
  } else {
    frame = QRectF(QPointF(info.bounds.left(), info.bounds.top()),
                   QPointF(info.bounds.right() + 1.0, info.bounds.bottom() + 1.0));
  }
  if (frame.width() <= 0 || frame.height() <= 0) return true;
  const QTransform base = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                          QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height()) *
                          QTransform::fromTranslate(target.left(), target.top());
  Player pl(painter, base, perMm, false, target);
  pl.setWorkBudget(WorkBudget(target));
  play(data, std::size_t(TByteReader(data, invalidMetafile).U32At(4)), pl);
  return !pl.exhausted();
}

}  // namespace lumeno::metafile
