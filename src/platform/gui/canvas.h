#pragma once
// TCanvas: the drawing surface of a TBitmap or of any QPainter, with the pen,
// brush and font the program draws with, the platform's coordinate rules
// (Rectangle and Ellipse leave out the right and bottom edge, LineTo leaves out
// its end point) and pixel access and flood fill of our own.
//
// Drawing on a bitmap: each drawing call copies the part of the bitmap it can
// touch into a 32-bit RGB image, draws there with QPainter and writes back the
// pixels that changed. 24- and 32-bit bitmaps get the colours exactly; 15/16
// bits keep the high bits of each channel; indexed bitmaps take, for each
// changed pixel, the nearest entry of their palette. So ScanLine, GetPixel and
// the canvas always agree, and drawing never changes pixels it did not touch.
//
// Pen modes (the raster operations of the platform) map to QPainter raster
// operations; they apply to outlines and fills of shapes, not to FillRect,
// FrameRect, text or images (as on the platform). On a painter canvas they
// need a device QPainter can apply them to (a QImage in Format_RGB32 or
// Format_ARGB32_Premultiplied, a widget's raster backing store). On an indexed
// bitmap they act on the palette colours, then take the nearest entry, so
// xor twice restores only on 24- and 32-bit bitmaps.
#include <QImage>
#include <QRectF>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "platform/types.h"

class QColor;
class QFont;
class QPainter;

namespace lumeno {

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Result colour from pen P and destination D.
enum TPenMode {
  pmBlack,        // 0
  pmWhite,        // 1
  pmNop,          // D
  pmNot,          // ~D
  pmCopy,         // P
  pmNotCopy,      // ~P
  pmMergePenNot,  // P | ~D
  pmMaskPenNot,   // P & ~D
  pmMergeNotPen,  // ~P | D
  pmMaskNotPen,   // ~P & D
  pmMerge,        // P | D
  pmNotMerge,     // ~(P | D)
  pmMask,         // P & D
  pmNotMask,      // ~(P & D)
  pmXor,          // P ^ D
  pmNotXor,       // ~(P ^ D)
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
// Font styles, combined with |.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFillStyle { fsSurface, fsBorder };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;  // 0 draws as 1
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TFont {
  std::string Name = "Arial";
  int Size = 8;  // points; 96 pixels per inch on a bitmap
  TColor Color = clBlack;
  TFontStyles Style = 0;
};

// The Qt forms of the canvas's colours, styles and fonts, for the windows
// that show or choose them (style buttons, colour and font dialogs).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
Qt::BrushStyle ToQtBrushStyle(TBrushStyle style);
// The style of a one-pixel line: psClear draws none, psInsideFrame a solid one.
Qt::PenStyle ToQtPenStyle(TPenStyle style);
// The font's name, size in points and styles; FromQFont keeps the colour, and
// the size when the font gives none in points.
QFont ToQFont(const TFont& font);
void FromQFont(const QFont& from, TFont& font);

// A graphic that is not raster (metafiles): it paints itself into a target
// rectangle of any painter.
class TPaintableGraphic {
 public:
  virtual ~TPaintableGraphic() = default;
  virtual void Paint(QPainter& painter, const QRectF& target) const = 0;
};

// Draws a graphic stretched into `target`: raster graphics (AsBitmap) pixel by
// pixel with nearest-neighbour stretching (no smoothing, as a block stretch),
// others through TPaintableGraphic. A graphic that is neither draws nothing.
void DrawGraphic(QPainter& painter, const QRectF& target, const TGraphic& graphic);

class TCanvas {
 public:
  // The bitmap must outlive the canvas; it may change size or depth between calls.
  explicit TCanvas(TBitmap& bitmap);
  // An active painter (a widget's, a printer's, a QImage's). Pixel reads and
  // flood fill need the painter to be on a QImage; elsewhere they read black
  // and fill nothing.
  explicit TCanvas(QPainter& painter);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  TBitmap* Bitmap() const { return bitmap_; }
  QPainter* Painter() const { return painter_; }

  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  // A line from the pen position up to, not including, (x, y); the pen moves there.
  void LineTo(int x, int y);
  // Lines through the points, the last point left out.
  void Polyline(const std::vector<TPoint>& points);
  // Closed, outlined with the pen and filled with the brush (alternate filling).
  void Polygon(const std::vector<TPoint>& points);

  // Outlined and filled; the outline runs along x1..x2-1, y1..y2-1.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // Corners are quarter ellipses of width x3 and height y3.
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  // The ellipse inside x1..x2-1, y1..y2-1.
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // The brush over the rectangle (right and bottom excluded); no pen.
  void FillRect(const TRect& r);
  // A one-pixel border in the brush colour just inside the rectangle.
  void FrameRect(const TRect& r);

  // Text with its top-left corner at (x, y), over the brush colour when the
  // brush is solid; the pen moves to the end of the text.
  void TextOut(int x, int y, const std::string& text);
  // Text with tabs expanded: tab stops are pixel offsets from `tabOrigin`;
  // one stop means a stop every that many pixels, none means every 8 average
  // character widths; a tab past the last of several stops advances one space.
  // Drawn as TextOut (without moving the pen); returns the width.
  int TabbedTextOut(int x, int y, const std::string& text, const std::vector<int>& tabStops, int tabOrigin);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDraw(const TRect& r, const TGraphic& graphic);
  // Copies `source` of another (or this) canvas into `dest`, stretched to fit.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

  // Pixel access; outside the surface reads clBlack and writes nothing.
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  // fsSurface: fills the 4-connected area of pixels of `color` that holds
  // (x, y); fsBorder: fills the 4-connected area around (x, y) bounded by
  // pixels of `color`. The fill uses the brush (nothing for bsClear).
  void FloodFill(int x, int y, TColor color, TFillStyle style);

  // Runs `draw` with a painter set up with the pen, brush and font (pen mode
  // applied when `useMode`), then writes the result back to the bitmap. On a
  // bitmap only the pixels inside `bounds` can change, so give the whole area
  // the drawing reaches. For drawing this class has no call for.
  void Paint(const TRect& bounds, const std::function<void(QPainter&)>& draw, bool useMode = true);

 private:
  QFont qfont(const QPainter* target) const;
  void drawThinLine(QPainter& p, TPoint from, TPoint to) const;
  // The area of the surface as a rectangle (empty for an unknown device).
  TRect surfaceRect() const;
  QImage grab(const TRect& r) const;

  TBitmap* bitmap_ = nullptr;
  QPainter* painter_ = nullptr;
  TPoint penPos_;
};

}  // namespace lumeno
