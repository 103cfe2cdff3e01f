#pragma once
// Whole-image operations on TBitmap: filtered resampling, the plain stretched
// copy, quarter turns and colour inversion. No window: the editor's dialogs
// and the command line's conversion call these same functions.
#include <array>
#include <string>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace lumeno {

// Raised by Stretch ("Source bitmap too small").
class ETransformError : public Exception {
 public:
  using Exception::Exception;
};

inline const char* const SSourceTooSmall = "Source bitmap too small";

// A resampling kernel: weight of a source sample at distance t.
using TResampleFunction = float (*)(float t);

struct TResampleFilter {
  const char* Name;
  TResampleFunction Filter;
  float Width;  // support: the kernel is 0 beyond +-Width
};

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell".
extern const std::array<TResampleFilter, 7> ResampleFilters;

enum TResampleKind { rfBox, rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell };

// The kernels themselves, in 32-bit float arithmetic.
float BoxFilter(float t);
float TriangleFilter(float t);
float HermiteFilter(float t);
float BellFilter(float t);
float SplineFilter(float t);
float Lanczos3Filter(float t);
float MitchellFilter(float t);

// The filter row named `name`, in any case ("b-spline", "Mitchell"); null
// when none is.
const TResampleFilter* FindResampleFilter(const std::string& name);

// Resamples Src into Dst, whose size the caller has set; Dst keeps its pixel
// format (and palette). Two separable passes through a work image of Dst's
// width and Src's height: for each output sample a list of (source index,
// weight) contributors, source indices mirrored at the edges; each channel
// summed in 32-bit floats in contributor order, clamped to 0..255 and rounded
// half to even. The first output sample of a pass reads the first source
// sample and, for a source wider than one, the last reads the last.
// Raises ETransformError "Source bitmap too small" when Src is empty.
void Stretch(const TBitmap& Src, TBitmap& Dst, TResampleFunction Filter, float FWidth);
inline void Stretch(const TBitmap& Src, TBitmap& Dst, const TResampleFilter& filter) {
  Stretch(Src, Dst, filter.Filter, filter.Width);
}

// Draws `source` stretched over the whole of `dest` (whose size and format
// the caller has set): each destination pixel takes the source pixel under
// its centre, as a block stretch without smoothing does.
void StretchDraw(const TBitmap& source, TBitmap& dest);

// The resize of the editor's dialog and the command line: `image` becomes
// width x height in its own format and palette, resampled with `filter`, or
// with the plain stretched copy when `filter` is null. An empty image is
// only given the new size.
void ResizeBitmap(TBitmap& image, int width, int height, const TResampleFilter* filter);

// Quarter turns. The anticlockwise turn keeps the depth and palette (the
// pixel at (x, y) of a W x H image goes to (y, W - 1 - x)); the half turn
// gives a 24-bit image; clockwise is anticlockwise then the half turn.
void Rotate90Anticlockwise(TBitmap& bitmap);
void Rotate180(TBitmap& bitmap);
void Rotate90Clockwise(TBitmap& bitmap);
// 90, 180 or 270 degrees clockwise; anything else changes nothing and
// returns false.
bool RotateClockwise(TBitmap& bitmap, int degrees);

// The pixels of `area` (right and bottom excluded, corners in any order)
// copied unchanged into a new bitmap of the same depth and palette; the part
// of the area outside the image is left out (an area reaching past the left
// edge starts at 0). A zero-width area gives a bitmap of zero width.
TBitmap CropBitmap(const TBitmap& image, TRect area);

// Every pixel becomes its colour's complement (the "not" pen over the whole
// image): exact at 15, 16, 24 and 32 bits; an indexed image takes for each
// index the palette entry nearest the complement of its colour.
void InvertBitmap(TBitmap& bitmap);

// ---- the command line's transforms (--resize, --filter, --rotate, --invert)

// The largest side --resize asks for.
inline constexpr int kMaxResizeSide = 65535;

// What a conversion does to each picture before writing it, in this order:
// resize (resampled with `filter`, or the plain stretch without one), the
// clockwise turn, the inversion.
struct TTransformSteps {
  int width = 0;  // 0: no resize
  int height = 0;
  const TResampleFilter* filter = nullptr;
  int rotateDegrees = 0;  // 0, 90, 180 or 270 clockwise
  bool invert = false;
  bool Empty() const { return width == 0 && rotateDegrees == 0 && !invert; }
};
void ApplyTransformSteps(TBitmap& bitmap, const TTransformSteps& steps);

}  // namespace lumeno
