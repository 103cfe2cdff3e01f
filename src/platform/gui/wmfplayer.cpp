// Windows metafiles: the optional placeable header, the 18-byte META_HEADER
// and the records that follow (a size in 16-bit words, a function number and
// 16-bit parameters), from the public "Windows Metafile Format" description.
// Parameters of the drawing records are stored last-declared first, so a
// rectangle reads bottom, right, top, left.
#include <QPicture>
#include <cmath>

#include "platform/bytereader.h"
#include "platform/errors.h"
#include "platform/gui/metafileplayer.h"
#include "platform/gui/metafilestructure.h"

namespace lumeno::metafile {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// The players look at a record's parameters only after checking it holds
// them; a read past the record is a damaged file all the same.
[[noreturn]] void invalidMetafile(std::size_t) { throw EInvalidGraphic("Metafile is not valid"); }

// One record: its parameters as 16-bit words, bounds-checked.
struct Record {
  TByteReader in;     // the whole record
  std::size_t words;  // parameter words
  std::uint16_t function;
  bool has(std::size_t n) const { return words >= n; }
  std::int16_t p(std::size_t i) const { return in.I16At(6 + 2 * i); }
  std::uint16_t pu(std::size_t i) const { return in.U16At(6 + 2 * i); }
  std::uint32_t p32(std::size_t i) const { return in.U32At(6 + 2 * i); }
  ByteSpan from(std::size_t word) const {
    return 6 + 2 * word <= in.Size() ? in.Data().subspan(6 + 2 * word) : ByteSpan();
  }
};

std::string hex4Text(std::uint32_t v) { return HexValue(v, 4); }
std::string hex8Text(std::uint32_t v) { return HexValue(v, 8); }
std::string wordsText(std::uint32_t v) { return std::to_string(v) + " words"; }

// How a walk over the records ended.
enum class WalkEnd { EndRecord, EndOfData, Stopped, BadSize, PastEnd };

// Only called with an observer: a record whose framing was read.
void reportRecord(TReadObserver& o, std::size_t at, std::uint64_t size, std::uint16_t function) {
  o.Open(at, WmfRecordName(function).c_str(), {}, std::size_t(size));
  o.Field(at, 4, "Size", std::to_string(size / 2) + " words");
  o.Field(at + 4, 2, "Function", HexValue(function, 4));
  if (size > 6) o.Field(at + 6, std::size_t(size) - 6, "Parameters", {});
  o.Close(at + std::size_t(size));
}

// A record whose size breaks the framing: what of it could be read. The
// record stays open; the reader gives up right after.
void reportBrokenRecord(TReadObserver& o, ByteSpan data, std::size_t at, std::uint64_t size, std::uint16_t function) {
  const bool pastEnd = size >= 6;
  o.Open(at, WmfRecordName(function).c_str(), pastEnd ? "cut short" : "", 0);
  o.Field(at, 4, "Size", std::to_string(size / 2) + " words");
  o.Field(at + 4, 2, "Function", HexValue(function, 4));
  if (pastEnd && data.size() - at > 6)
    o.Cut(at + 6, data.size() - at - 6, "Parameters", std::to_string(size - 6) + " bytes (cut short)");
}

// Walks the records from `offset`; calls `visit` for each up to META_EOF
// (not visited) or the end of the data, until `visit` returns false. `end`
// is the offset just past the last record read, or of the record whose size
// breaks the framing. The players and the structure tree share this walk;
// an observer hears every record it steps over.
template <typename Visit>
WalkEnd walk(ByteSpan data, std::size_t offset, std::size_t& end, TReadObserver* o, Visit&& visit) {
  const TByteReader in(data, invalidMetafile);
  while (offset + 6 <= data.size()) {
    const std::uint64_t size = std::uint64_t(in.U32At(offset)) * 2;
    const std::uint16_t function = in.U16At(offset + 4);
    if (size < 6 || size > data.size() - offset) {
      if (o) reportBrokenRecord(*o, data, offset, size, function);
      end = offset;
      return size < 6 ? WalkEnd::BadSize : WalkEnd::PastEnd;
    }
    if (o) reportRecord(*o, offset, size, function);
    const Record r{TByteReader(data.subspan(offset, std::size_t(size)), invalidMetafile), std::size_t(size / 2 - 3),
                   function};
    offset += std::size_t(size);
    if (function == 0) {  // META_EOF
      end = offset;
      return WalkEnd::EndRecord;
    }
    if (!visit(r)) {
      end = offset;
      return WalkEnd::Stopped;
    }
  }
  end = offset;
  return WalkEnd::EndOfData;
}

QString ansiText(ByteSpan bytes) {
  // The 8-bit text of the records: Latin-1 is the common subset of the code
  // pages these files carry.
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QPolygonF points(const Record& r, std::size_t first, std::size_t count) {
  QPolygonF poly;
  poly.reserve(qsizetype(count));
  for (std::size_t i = 0; i < count; ++i) poly.append(QPointF(r.p(first + 2 * i), r.p(first + 2 * i + 1)));
  return poly;
}

QRectF ltrb(double left, double top, double right, double bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// A Region object: next-in-chain, object type, object count, region size,
// scan count, largest scan, bounds (left, top, right, bottom), then scans of
// { count, top, bottom, count / 2 pairs of left and right, count again }.
std::vector<QRectF> regionRects(ByteSpan b) {
  std::vector<QRectF> rects;
  if (b.size() < 22) return rects;
  const TByteReader in(b, invalidMetafile);
  const auto s16 = [&](std::size_t o) { return double(in.I16At(o)); };
  const std::size_t scans = in.U16At(10);
  std::size_t at = 22;
  for (std::size_t k = 0; k < scans && at + 6 <= b.size(); ++k) {
    const std::size_t count = in.U16At(at);
    const double top = s16(at + 2), bottom = s16(at + 4);
    if (count % 2 || at + 6 + 2 * count + 2 > b.size()) break;
    for (std::size_t i = 0; i + 1 < count; i += 2)
      rects.emplace_back(QPointF(s16(at + 6 + 2 * i), top), QPointF(s16(at + 8 + 2 * i), bottom));
    at += 6 + 2 * count + 2;
  }
  // A region without scans is its bounds (an empty one stays empty).
  if (scans == 0 && s16(18) > s16(14) && s16(20) > s16(16))
    rects.emplace_back(QPointF(s16(14), s16(16)), QPointF(s16(18), s16(20)));
  return rects;
}

// The device-dependent bitmap of the oldest blit records (Bitmap16): type,
// width, height, bytes per row, planes, bits per pixel, then the rows top
// down. Monochrome bits take the text colour for 0 and the background for 1,
// as when a monochrome bitmap is copied onto colour.
QImage bitmap16(ByteSpan b, QColor foreground, QColor background) {
  if (b.size() < 10) return {};
  const TByteReader in(b, invalidMetafile);
  const int width = in.I16At(2), height = in.I16At(4);
  const std::size_t rowBytes = in.U16At(6);
  const int planes = b[8], bits = b[9];
  if (width <= 0 || height <= 0 || planes != 1 || (bits != 1 && bits != 24 && bits != 32)) return {};
  if (rowBytes < (std::size_t(width) * std::size_t(bits) + 7) / 8 ||
      rowBytes * std::size_t(height) > b.size() - 10)
    return {};
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = b.data() + 10 + std::size_t(y) * rowBytes;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (bits == 1) out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? background.rgb() : foreground.rgb();
      else if (bits == 24) out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      else out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
  }
  return image;
}

void play(ByteSpan data, std::size_t records, Player& pl) {
  std::size_t end = 0;
  walk(data, records, end, nullptr, [&](const Record& r) {
    switch (r.function) {
      // ---- state
      case 0x0201: if (r.has(2)) pl.s.bkColor = colorRef(r.p32(0)); break;     // SETBKCOLOR
      case 0x0209: if (r.has(2)) pl.s.textColor = colorRef(r.p32(0)); break;   // SETTEXTCOLOR
      case 0x0102: if (r.has(1)) pl.s.bkMode = r.pu(0); break;                 // SETBKMODE
      case 0x0103: if (r.has(1)) pl.s.mapMode = r.pu(0); break;                // SETMAPMODE
      case 0x0104: if (r.has(1)) pl.s.rop2 = r.pu(0); break;                   // SETROP2
      case 0x0106: if (r.has(1)) pl.s.fillMode = r.pu(0); break;               // SETPOLYFILLMODE
      case 0x012E: if (r.has(1)) pl.s.textAlign = r.pu(0); break;              // SETTEXTALIGN
      case 0x020B: if (r.has(2)) pl.setWindowOrg(QPointF(r.p(1), r.p(0))); break;  // SETWINDOWORG
      case 0x020C: if (r.has(2)) pl.setWindowExt(QSizeF(r.p(1), r.p(0))); break;   // SETWINDOWEXT
      case 0x020F:                                                                  // OFFSETWINDOWORG
        if (r.has(2)) pl.setWindowOrg(pl.s.windowOrg + QPointF(r.p(1), r.p(0)));
        break;
      case 0x0410:  // SCALEWINDOWEXT: yDenom, yNum, xDenom, xNum
        if (r.has(4) && r.p(0) && r.p(2))
          pl.setWindowExt(QSizeF(pl.s.windowExt.width() * r.p(3) / r.p(2),
                                 pl.s.windowExt.height() * r.p(1) / r.p(0)));
        break;
      // The viewport records are left alone: the picture's rectangle is the
      // viewport the window is mapped onto, as when a program plays the file.
      case 0x001E: pl.saveDC(); break;                                   // SAVEDC
      case 0x0127: if (r.has(1)) pl.restoreDC(r.p(0)); break;            // RESTOREDC
      case 0x0416:                                                       // INTERSECTCLIPRECT
        if (r.has(4)) pl.intersectClipRect(ltrb(r.p(3), r.p(2), r.p(1), r.p(0)));
        break;
      case 0x0415:                                                       // EXCLUDECLIPRECT
        if (r.has(4)) pl.excludeClipRect(ltrb(r.p(3), r.p(2), r.p(1), r.p(0)));
        break;
      case 0x012C: if (r.has(1)) pl.selectClipRegion(r.pu(0)); break;   // SELECTCLIPREGION
      case 0x0228: if (r.has(2)) pl.fillRegion(r.pu(0), r.pu(1), false); break;  // FILLREGION region, brush
      case 0x012B: if (r.has(1)) pl.fillRegion(r.pu(0), 0, true); break;         // PAINTREGION
      case 0x0220: if (r.has(2)) pl.offsetClip(QPointF(r.p(1), r.p(0))); break;  // OFFSETCLIPRGN

      // ---- objects
      case 0x02FA: {  // CREATEPENINDIRECT: style, width (x, y), colour
        Object o;
        o.kind = Object::PenKind;
        if (r.has(5)) {
          o.pen.style = r.pu(0);
          o.pen.width = std::abs(r.p(1));
          o.pen.color = colorRef(r.p32(3));
        }
        pl.addObject(o);
        break;
      }
      case 0x02FC: {  // CREATEBRUSHINDIRECT: style, colour, hatch
        Object o;
        o.kind = Object::BrushKind;
        if (r.has(4)) {
          o.brush.style = r.pu(0);
          o.brush.color = colorRef(r.p32(1));
          o.brush.hatch = r.pu(3);
        }
        pl.addObject(o);
        break;
      }
      case 0x02FB: {  // CREATEFONTINDIRECT
        Object o;
        o.kind = Object::FontKind;
        if (r.has(9)) {
          o.font.height = r.p(0);
          o.font.width = r.p(1);
          o.font.escapement = r.p(2);
          o.font.weight = r.p(4);
          const ByteSpan b = r.from(5);
          o.font.italic = b[0];
          o.font.underline = b[1];
          o.font.strikeOut = b[2];
          o.font.charset = b[3];
          const ByteSpan name = r.from(9);
          std::size_t n = 0;
          while (n < name.size() && n < 32 && name[n]) ++n;
          o.font.face = ansiText(name.first(n));
        }
        pl.addObject(o);
        break;
      }
      case 0x0142: {  // DIBCREATEPATTERNBRUSH: style, colour usage, DIB
        Object o;
        o.kind = Object::BrushKind;
        o.brush.style = 5;
        o.brush.color = Qt::gray;
        if (r.has(2)) o.brush.pattern = dibImage(r.from(2), {});
        pl.addObject(o);
        break;
      }
      case 0x01F9: {  // CREATEPATTERNBRUSH (device-dependent bitmap): a grey stands in
        Object o;
        o.kind = Object::BrushKind;
        o.brush.color = Qt::gray;
        pl.addObject(o);
        break;
      }
      case 0x00F7: {  // CREATEPALETTE
        Object o;
        o.kind = Object::Other;
        pl.addObject(o);
        break;
      }
      case 0x06FF: {  // CREATEREGION
        Object o;
        o.kind = Object::RegionKind;
        o.region = regionRects(r.from(0));
        pl.addObject(o);
        break;
      }
      case 0x012D: if (r.has(1)) pl.selectObject(r.pu(0)); break;  // SELECTOBJECT
      case 0x01F0: if (r.has(1)) pl.deleteObject(r.pu(0)); break;  // DELETEOBJECT

      // ---- drawing
      case 0x0214: if (r.has(2)) pl.moveTo(QPointF(r.p(1), r.p(0))); break;  // MOVETO
      case 0x0213: if (r.has(2)) pl.lineTo(QPointF(r.p(1), r.p(0))); break;  // LINETO
      case 0x0325:    // POLYLINE
      case 0x0324: {  // POLYGON
        if (!r.has(1)) break;
        const std::size_t n = r.pu(0);
        if (!r.has(1 + 2 * n)) break;
        if (r.function == 0x0325) pl.polyline(points(r, 1, n));
        else pl.polygon(points(r, 1, n));
        break;
      }
      case 0x0538: {  // POLYPOLYGON: count, point counts, points
        if (!r.has(1)) break;
        const std::size_t polys = r.pu(0);
        if (!r.has(1 + polys)) break;
        std::size_t total = 0;
        for (std::size_t i = 0; i < polys; ++i) total += r.pu(1 + i);
        if (!r.has(1 + polys + 2 * total)) break;
        std::vector<QPolygonF> list;
        std::size_t at = 1 + polys;
        for (std::size_t i = 0; i < polys; ++i) {
          list.push_back(points(r, at, r.pu(1 + i)));
          at += 2 * std::size_t(r.pu(1 + i));
        }
        pl.polyPolygon(list);
        break;
      }
      case 0x041B: if (r.has(4)) pl.rectangle(ltrb(r.p(3), r.p(2), r.p(1), r.p(0))); break;  // RECTANGLE
      case 0x0418: if (r.has(4)) pl.ellipse(ltrb(r.p(3), r.p(2), r.p(1), r.p(0))); break;    // ELLIPSE
      case 0x061C:                                                                            // ROUNDRECT
        if (r.has(6)) pl.roundRect(ltrb(r.p(5), r.p(4), r.p(3), r.p(2)), QSizeF(r.p(1), r.p(0)));
        break;
      case 0x0817: case 0x081A: case 0x0830:  // ARC, PIE, CHORD
        if (r.has(8))
          pl.arc(r.function == 0x0817 ? ArcKind::Arc : r.function == 0x081A ? ArcKind::Pie : ArcKind::Chord,
                 ltrb(r.p(7), r.p(6), r.p(5), r.p(4)), QPointF(r.p(3), r.p(2)), QPointF(r.p(1), r.p(0)));
        break;
      case 0x041F: if (r.has(4)) pl.setPixel(QPointF(r.p(3), r.p(2)), colorRef(r.p32(0))); break;  // SETPIXEL
      case 0x061D:  // PATBLT: rop, height, width, y, x
        if (r.has(6)) pl.patBlt(QRectF(r.p(5), r.p(4), r.p(3), r.p(2)), r.p32(0));
        break;
      case 0x0521: {  // TEXTOUT: length, string (padded), y, x
        if (!r.has(1)) break;
        const std::size_t len = r.pu(0), strWords = (len + 1) / 2;
        if (!r.has(1 + strWords + 2)) break;
        pl.text(QPointF(r.p(2 + strWords), r.p(1 + strWords)), ansiText(r.from(1).first(len)), {}, 0, {});
        break;
      }
      case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rect], string, [dx]
        if (!r.has(4)) break;
        const std::size_t len = r.pu(2);
        const unsigned options = r.pu(3);
        std::size_t at = 4;
        QRectF rect;
        if (options & 6) {
          if (!r.has(8)) break;
          rect = ltrb(r.p(4), r.p(5), r.p(6), r.p(7));
          at = 8;
        }
        const std::size_t strWords = (len + 1) / 2;
        if (!r.has(at + strWords)) break;
        std::vector<double> dx;
        if (len && r.has(at + strWords + len))
          for (std::size_t i = 0; i < len; ++i) dx.push_back(r.p(at + strWords + i));
        pl.text(QPointF(r.p(1), r.p(0)), ansiText(r.from(at).first(len)), dx, options, rect);
        break;
      }
      case 0x0940: case 0x0922: {  // DIBBITBLT, BITBLT
        if (r.words == 9) {  // no source bitmap: a pattern fill
          pl.patBlt(QRectF(r.p(8), r.p(7), r.p(6), r.p(5)), r.p32(0));
          break;
        }
        if (!r.has(8)) break;
        const QImage img = r.function == 0x0922 ? bitmap16(r.from(8), pl.s.textColor, pl.s.bkColor)
                                                : dibImage(r.from(8), {});
        pl.image(QRectF(r.p(7), r.p(6), r.p(5), r.p(4)), img, QRectF(r.p(3), r.p(2), r.p(5), r.p(4)), r.p32(0));
        break;
      }
      case 0x0B41: case 0x0B23: {  // DIBSTRETCHBLT, STRETCHBLT
        if (r.words == 11) {
          pl.patBlt(QRectF(r.p(10), r.p(9), r.p(8), r.p(7)), r.p32(0));
          break;
        }
        if (!r.has(10)) break;
        const QImage img = r.function == 0x0B23 ? bitmap16(r.from(10), pl.s.textColor, pl.s.bkColor)
                                                : dibImage(r.from(10), {});
        pl.image(QRectF(r.p(9), r.p(8), r.p(7), r.p(6)), img, QRectF(r.p(5), r.p(4), r.p(3), r.p(2)), r.p32(0));
        break;
      }
      case 0x0F43: {  // STRETCHDIB: rop, usage, source h, w, y, x, dest h, w, y, x, DIB
        if (!r.has(11)) break;
        const QImage img = dibImage(r.from(11), {});
        if (img.isNull()) break;
        // The source rectangle counts from the bottom row of the DIB.
        const double sh = r.p(3), sy = r.p(5);
        pl.image(QRectF(r.p(10), r.p(9), r.p(8), r.p(7)), img,
                 QRectF(r.p(6), img.height() - sy - sh, r.p(4), sh), r.p32(0));
        break;
      }
      case 0x0D33: {  // SETDIBTODEV: usage, scans, start, y, x of the DIB, h, w, dest y, x, DIB
        if (!r.has(9)) break;
        const QImage img = dibImage(r.from(9), {});
        if (img.isNull()) break;
        pl.image(QRectF(r.p(8), r.p(7), r.p(6), r.p(5)), img,
                 QRectF(r.p(4), img.height() - r.p(3) - r.p(5), r.p(6), r.p(5)), 0x00CC0020);
        break;
      }
      default: break;  // palettes, regions, escapes: nothing to draw
    }
    return !pl.exhausted();
  });
}

}  // namespace

WmfInfo ReadWmf(ByteSpan data, TReadObserver* o) {
  WmfInfo info;
  const TByteReader r(data, invalidMetafile, o);
  std::size_t off = 0;
  if (data.size() >= 4 && r.U32At(0) == kPlaceableKey) {
    if (data.size() < 22) {
      r.Cut(0, data.size(), "Placeable header", "cut short");
      throw ERefusedMetafile(Refusal::PlaceableHeaderCut, 0);
    }
    r.Open(0, "Placeable header", {}, 22);
    r.U32At(0, "Key", hex8Text);
    r.U16At(4, "Handle");
    const std::int16_t left = r.I16At(6), top = r.I16At(8), right = r.I16At(10), bottom = r.I16At(12);
    if (r.Reporting()) {
      r.Field(6, 8, "Bounds", std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(right) + ", " +
                                  std::to_string(bottom));
    }
    info.placeable = true;
    info.bbox = ltrb(left, top, right, bottom);
    info.unitsPerInch = r.U16At(14, "Units per inch");
    r.U32At(16, "Reserved");
    r.U16At(20, "Checksum", hex4Text);
    r.Close(22);
    if (info.unitsPerInch == 0) throw ERefusedMetafile(Refusal::NoUnitsPerInch, 0);
    off = 22;
  }
  // META_HEADER: type (1 memory, 2 disk), header size 9 words, version, size,
  // object count, largest record, parameter count.
  if (data.size() < off + 18) {
    r.Cut(off, data.size() - off, "Metafile header", "cut short");
    throw ERefusedMetafile(Refusal::HeaderCut, off);
  }
  r.Open(off, "Metafile header", {}, 18);
  const std::uint16_t type = r.U16At(off, "Type", [](std::uint16_t t) {
    return t == 1 ? std::string("1 (memory)") : t == 2 ? std::string("2 (disk)") : std::to_string(t);
  });
  const std::uint16_t headerWords = r.U16At(off + 2, "Header size", wordsText);
  const std::uint16_t version = r.U16At(off + 4, "Version", hex4Text);
  r.U32At(off + 6, "Size", wordsText);
  r.U16At(off + 10, "Number of objects");
  r.U32At(off + 12, "Largest record", wordsText);
  r.U16At(off + 16, "Number of members");
  r.Close(off + 18);
  if (type != 1 && type != 2) throw ERefusedMetafile(Refusal::HeaderType, off, type);
  if (headerWords != 9) throw ERefusedMetafile(Refusal::HeaderSize, off, headerWords);
  if (version != 0x0100 && version != 0x0300) throw ERefusedMetafile(Refusal::HeaderVersion, off, version);
  info.records = off + 18;

  bool haveOrg = false, haveExt = false;
  QPointF org;
  QSizeF ext;
  const WalkEnd ending = walk(data, info.records, info.end, o, [&](const Record& r) {
    if (r.function == 0x020B && r.has(2) && !haveOrg) {
      org = QPointF(r.p(1), r.p(0));
      haveOrg = true;
    }
    if (r.function == 0x020C && r.has(2) && !haveExt && r.p(0) && r.p(1)) {
      ext = QSizeF(r.p(1), r.p(0));
      haveExt = true;
    }
    return true;
  });
  // The walk stopped at a record whose size breaks the framing; its first six
  // bytes are in the data.
  if (ending == WalkEnd::BadSize) throw ERefusedMetafile(Refusal::RecordSize, info.end, r.U32At(info.end));
  if (ending == WalkEnd::PastEnd) throw ERefusedMetafile(Refusal::RecordPastEnd, info.end, r.U16At(info.end + 4));
  info.endRecord = ending == WalkEnd::EndRecord;
  if (o) return info;  // the layout is wanted, not the picture

  // Sizes are kept within 2^20 pixels, as for enhanced metafiles: a one-unit
  // inch would otherwise ask the views for millions of pixels.
  const auto pixels = [](double v) { return int(std::min(std::lround(std::abs(v)), 1L << 20)); };
  if (info.placeable) {
    info.window = info.bbox;
    info.width = pixels(info.bbox.width() * 96.0 / info.unitsPerInch);
    info.height = pixels(info.bbox.height() * 96.0 / info.unitsPerInch);
  } else if (haveExt) {
    // Without the placeable header the file names no unit; its window is
    // taken in twips (1440 to the inch), the unit most such files are made in.
    info.window = QRectF(org, ext);
    info.width = pixels(ext.width() * 96.0 / 1440);
    info.height = pixels(ext.height() * 96.0 / 1440);
  } else {
    // No window at all: the default mapping, one unit to a pixel; the picture
    // is what the records draw.
    QPicture picture;
    {
      QPainter p(&picture);
      WmfInfo probe = info;
      probe.window = QRectF(0, 0, 1, 1);
      Player pl(p, QTransform(), QSizeF(96 / 25.4, 96 / 25.4), true, QRectF(0, 0, 1, 1));
      pl.drawText = false;
      pl.s.windowExt = QSizeF(1, 1);
      play(data, info.records, pl);
    }
    const QRect bounds = picture.boundingRect();
    info.window = bounds.isValid() ? QRectF(bounds) : QRectF(0, 0, 1, 1);
    info.width = bounds.isValid() ? bounds.width() : 0;
    info.height = bounds.isValid() ? bounds.height() : 0;
  }
  return info;
}

bool PlayWmf(ByteSpan data, const WmfInfo& info, QPainter& painter, const QRectF& target) {
  Player pl(painter, QTransform(), QSizeF(96 / 25.4, 96 / 25.4), true, target);
  pl.setWorkBudget(WorkBudget(target));
  pl.setWindowOrg(info.window.topLeft());
  pl.setWindowExt(info.window.size());
  play(data, info.records, pl);
  return !pl.exhausted();
}

}  // namespace lumeno::metafile
