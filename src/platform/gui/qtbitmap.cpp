#include "platform/gui/qtbitmap.h"

#include <algorithm>
#include <cstring>

namespace lumeno {

QImage ToQImage(const TBitmap& bitmap, int x, int y, int width, int height) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + std::max(width, 0), bitmap.Width());
  const int y1 = std::min(y + std::max(height, 0), bitmap.Height());
  if (x1 <= x0 || y1 <= y0) return QImage();
  QImage image(x1 - x0, y1 - y0, QImage::Format_RGB32);
  if (image.isNull()) return image;  // out of memory
  const TPixelFormat f = bitmap.PixelFormat();
  // Colour table as ready-made RGB32 values for the indexed depths.
  std::vector<QRgb> table(256, qRgb(0, 0, 0));
  if (bitmap.IsIndexed())
    for (std::size_t i = 0; i < bitmap.Palette().size() && i < 256; ++i) {
      const TRGBQuad& q = bitmap.Palette()[i];
      table[i] = qRgb(q.Red, q.Green, q.Blue);
    }
  for (int row = y0; row < y1; ++row) {
    const std::uint8_t* src = bitmap.ScanLine(row);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(row - y0));
    switch (f) {
      case TPixelFormat::pf24bit:
        for (int c = x0; c < x1; ++c) {
          const std::uint8_t* p = src + 3 * std::size_t(c);
          *dst++ = qRgb(p[2], p[1], p[0]);
        }
        break;
      case TPixelFormat::pf32bit:
        for (int c = x0; c < x1; ++c) {
          const std::uint8_t* p = src + 4 * std::size_t(c);
          *dst++ = qRgb(p[2], p[1], p[0]);
        }
        break;
      case TPixelFormat::pf8bit:
        for (int c = x0; c < x1; ++c) *dst++ = table[src[c]];
        break;
      default:
        for (int c = x0; c < x1; ++c) {
          const TColor color = bitmap.GetPixel(c, row);
          *dst++ = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
        }
        break;
    }
  }
  return image;
}

QImage ToQImage(const TBitmap& bitmap) {
  return ToQImage(bitmap, 0, 0, bitmap.Width(), bitmap.Height());
}

TBitmap FromQImage(const QImage& image, TPixelFormat format) {
  TBitmap bmp;
  if (image.isNull()) return bmp;
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  const bool keep32 = format == TPixelFormat::pf32bit;
  bmp.Reset(src.width(), src.height(), keep32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  for (int y = 0; y < src.height(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    std::uint8_t* d = bmp.ScanLine(y);
    for (int x = 0; x < src.width(); ++x) {
      const QRgb v = s[x];
      *d++ = std::uint8_t(qBlue(v));
      *d++ = std::uint8_t(qGreen(v));
      *d++ = std::uint8_t(qRed(v));
      if (keep32) *d++ = std::uint8_t(qAlpha(v));
    }
  }
  if (format != bmp.PixelFormat()) bmp.SetPixelFormat(format);
  return bmp;
}

}  // namespace lumeno
