#pragma once
// Exchange between TBitmap and QImage.
#include <QImage>

#include "platform/bitmap.h"

namespace lumeno {

// The bitmap as a QImage::Format_RGB32 image (opaque), whatever its depth:
// palette colours and widened 15/16-bit colours exactly as TBitmap::GetPixel
// gives them. RGB32 is the format QPainter draws without converting. An empty
// bitmap gives a null image.
QImage ToQImage(const TBitmap& bitmap);
// The part `x, y, width, height` of the bitmap (clipped to it) as above.
QImage ToQImage(const TBitmap& bitmap, int x, int y, int width, int height);

// A bitmap of the image in `format`: 24 and 32 bits take the colours as they
// are (32 bits keep the image's alpha in the x byte), 15/16 bits narrow them,
// indexed depths map each colour to the nearest entry of the depth's default
// palette. A null image gives an empty bitmap.
TBitmap FromQImage(const QImage& image, TPixelFormat format = TPixelFormat::pf24bit);

}  // namespace lumeno
