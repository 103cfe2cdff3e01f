#pragma once
// The drawing state both metafile players share: the device context of the
// recording (pens, brushes, fonts, colours, modes, window and viewport,
// world transform, clipping, paths, saved states) and the drawing operations
// that carry it onto a QPainter. The record readers (wmfplayer.cpp,
// emfplayer.cpp) only decode records and call these.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/structure.h"
#include "platform/types.h"

namespace lumeno::metafile {

struct Pen {
  int style = 0;        // PS_* with end cap and join bits
  double width = 0;     // logical units; 0 draws one device pixel
  QColor color = Qt::black;
  bool cosmetic = false;  // EMF cosmetic pens are always one pixel
};

struct Brush {
  int style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, patterns 3/5/6
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;
};

struct Font {
  double height = 0;  // <0 character height, >0 cell height, 0 default
  double width = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  int charset = 0;
  QString face;
};

struct Object {
  enum Kind { None, PenKind, BrushKind, FontKind, RegionKind, Other } kind = None;
  Pen pen;
  Brush brush;
  Font font;
  std::vector<QRectF> region;  // logical rectangles of a WMF region
};

struct State {
  Pen pen;
  Brush brush;
  Font font;
  QColor textColor = Qt::black;
  QColor bkColor = Qt::white;
  int bkMode = 2;       // 1 TRANSPARENT, 2 OPAQUE
  int textAlign = 0;    // TA_*
  int fillMode = 1;     // 1 ALTERNATE, 2 WINDING
  int rop2 = 13;        // R2_COPYPEN
  int mapMode = 1;      // MM_TEXT
  int arcDirection = 1; // AD_COUNTERCLOCKWISE
  QPointF windowOrg{0, 0}, viewportOrg{0, 0};
  QSizeF windowExt{1, 1}, viewportExt{1, 1};
  QTransform world;
  QPointF position;     // current position, logical
  bool clipped = false;
  QRegion clip;         // in the painter's device pixels, as a DC's clip region
};

enum class ArcKind { Arc, Chord, Pie, ArcTo };

class Player {
 public:
  // `base` maps the recording's device space onto the target; `pixelsPerMm`
  // is the reference device's resolution (for the fixed map modes).
  Player(QPainter& painter, const QTransform& base, QSizeF pixelsPerMm, bool windowToTarget,
         const QRectF& target);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  State s;
  // Text is skipped (the bounds pass runs before any font is at hand).
  bool drawText = true;

  // The drawing work allowed, in device pixels painted (unlimited unless
  // set). Once it is spent nothing more is drawn and exhausted() is true, so
  // a small file of records that each cover the whole picture cannot keep the
  // caller busy for minutes.
  void setWorkBudget(double pixels) { budget_ = pixels; }
  bool exhausted() const { return exhausted_; }

  // Objects. WMF fills the lowest free slot; EMF names its slot.
  int addObject(const Object& object);
  void setObject(std::size_t index, const Object& object);
  void selectObject(std::size_t index);
  void selectStockObject(unsigned stock);
  void deleteObject(std::size_t index);

  void saveDC();
  void restoreDC(int which);

  // Mapping.
  QTransform page() const;
  QTransform full() const { return s.world * page() * base_; }
  void setWindowOrg(QPointF p) { s.windowOrg = p; }
  void setWindowExt(QSizeF e);
  void setViewportOrg(QPointF p) { s.viewportOrg = p; }
  void setViewportExt(QSizeF e);

  // Clipping; rectangles in logical units, regions in recording device units.
  void intersectClipRect(const QRectF& r);
  void excludeClipRect(const QRectF& r);
  // Combines a region given as rectangles in recording device units with the
  // clip by an RGN_* mode.
  void setClipRects(const std::vector<QRectF>& rects, int mode);
  void resetClip();
  // WMF regions: select one as the clip, or fill one with a brush (the
  // current one when `brush` names none).
  void selectClipRegion(std::size_t region);
  void fillRegion(std::size_t region, std::size_t brush, bool currentBrush);
  // EMF regions: rectangles in recording device units.
  void fillDeviceRects(const std::vector<QRectF>& rects, const Brush& brush);
  const Object* object(std::size_t index) const;
  // Moves the clip by a logical offset.
  void offsetClip(QPointF offset);
  void selectClipPath(int mode);

  // Paths.
  void beginPath();
  void endPath() { inPath_ = false; }
  void abortPath();
  void closeFigure();
  void fillPath(bool stroke, bool fill);

  // Drawing, all in logical units.
  void moveTo(QPointF p);
  void lineTo(QPointF p);
  void polyline(const QPolygonF& points, bool fromCurrent = false);
  void polygon(const QPolygonF& points);
  void polyPolygon(const std::vector<QPolygonF>& polygons);
  void polyPolyline(const std::vector<QPolygonF>& polylines);
  void polyBezier(const QPolygonF& points, bool fromCurrent);
  void rectangle(const QRectF& r);
  void roundRect(const QRectF& r, QSizeF corner);
  void ellipse(const QRectF& r);
  void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
  void angleArc(QPointF centre, double radius, double start, double sweep);
  void setPixel(QPointF p, QColor c);
  // options: ETO_OPAQUE 2, ETO_CLIPPED 4; `rect` used when either is set.
  void text(QPointF reference, const QString& text, const std::vector<double>& dx, unsigned options,
            const QRectF& rect);
  // dest in logical units, source rectangle in the image's top-down pixels.
  void image(const QRectF& dest, const QImage& image, const QRectF& source, std::uint32_t rop);
  void patBlt(const QRectF& dest, std::uint32_t rop);

 private:
  QPen qpen(const QTransform& t) const;
  QBrush qbrush() const;
  void applyClip();
  void applyRop2();
  // Counts the pixels a shape with these bounds (in the painter's current
  // coordinates) paints; `strokeLength` >= 0 counts an outline of that length
  // instead of the area. False once the budget is spent: draw nothing then.
  bool spend(const QRectF& bounds, double strokeLength = -1);
  void strokeAndFill(const QPainterPath& logical, bool fill);
  void addToPath(const QPainterPath& logical);
  QFont qfont(double ys, double& emScale) const;

  QPainter& painter_;
  QTransform base_;
  QSizeF pixelsPerMm_;
  bool windowToTarget_;
  QRectF target_;
  void combineClip(const QRegion& region, int mode);

  bool hadClip_ = false;
  QRegion initialClip_;
  // Handles: a map, so a record naming a high handle costs one entry; `free_`
  // keeps the freed slots so WMF creations take the lowest free one.
  std::map<std::size_t, Object> objects_;
  std::set<std::size_t> free_;
  std::size_t nextSlot_ = 0;
  std::vector<State> saved_;
  bool inPath_ = false;
  QPainterPath path_;  // device coordinates
  double budget_ = -1;  // negative: unlimited
  double spent_ = 0;
  bool exhausted_ = false;
};

// The work budget of playing a metafile into `target`: every record may
// cover the picture many times over before drawing stops.
double WorkBudget(const QRectF& target);
inline constexpr int kWorkBudgetCoverings = 16;

QColor colorRef(std::uint32_t value);
QImage dibImage(ByteSpan info, ByteSpan bits);

// ---- How the readers refuse a file.
// The program is told only "Metafile is not valid"; the structure tree words
// the reason and the place from these.
enum class Refusal {
  PlaceableHeaderCut,  // the placeable header runs past the end
  NoUnitsPerInch,      // the placeable header's units per inch is 0
  HeaderCut,           // the standard header runs past the end
  HeaderType,          // value: the type, neither 1 nor 2
  HeaderSize,          // value: the header size in words, not 9 (EMF: bytes)
  HeaderVersion,       // value: the version, neither 0x0100 nor 0x0300
  NotEnhanced,         // no EMR_HEADER record at the start
  NoSignature,         // value: the signature found instead of " EMF"
  RecordSize,          // value: a record size under the least (WMF: words, EMF: bytes)
  RecordPastEnd,       // value: the function (WMF) or type (EMF) of the record
};

class ERefusedMetafile : public EInvalidGraphic {
 public:
  ERefusedMetafile(Refusal why, std::size_t at, std::uint64_t value = 0)
      : EInvalidGraphic("Metafile is not valid"), Why(why), At(at), Value(value) {}
  Refusal Why;
  std::size_t At;  // the offset of the header or record refused
  std::uint64_t Value;
};

// ---- Windows metafiles (WMF), with or without the placeable header.
struct WmfInfo {
  bool placeable = false;
  QRectF bbox;            // placeable header's bounding box, logical units
  int unitsPerInch = 0;   // placeable header
  std::size_t records = 0;  // offset of the first record
  std::size_t end = 0;      // offset just past the last record read
  bool endRecord = false;   // the walk ended at META_EOF, not at the end of the data
  QRectF window;          // the logical rectangle that fills the picture
  int width = 0, height = 0;  // natural size in pixels at 96 dpi
};
// Reads the headers and walks the records once. Raises ERefusedMetafile for a
// header it cannot use or records whose sizes break the file's framing.
// An observer hears every header field and every record (name, size,
// function) as it is read; the natural size is then not worked out (that
// may play the records), so window, width and height stay empty.
WmfInfo ReadWmf(ByteSpan data, TReadObserver* observer = nullptr);
// Both players return false when drawing stopped at the work budget.
bool PlayWmf(ByteSpan data, const WmfInfo& info, QPainter& painter, const QRectF& target);

// ---- Enhanced metafiles (EMF).
struct EmfInfo {
  QRect bounds;        // reference device pixels, inclusive
  QRect frame;         // 0.01 mm, inclusive
  QSizeF device{1024, 768};
  QSizeF millimetres{320, 240};
  std::size_t end = 0;
  bool endRecord = false;  // the walk ended at EMR_EOF
  int width = 0, height = 0;
};
// As ReadWmf: an observer hears the header's fields and every record.
EmfInfo ReadEmf(ByteSpan data, TReadObserver* observer = nullptr);
bool PlayEmf(ByteSpan data, const EmfInfo& info, QPainter& painter, const QRectF& target);

}  // namespace lumeno::metafile
