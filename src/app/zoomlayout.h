#pragma once
// The zoom box's table and the layout rules of the image area, as plain
// functions so they can be checked without a window.
#include <QSize>
#include <QStringList>

#include "platform/rounding.h"

namespace lumeno {

constexpr int kZoomToFit = 9;
constexpr int kZoomStretch = 10;
constexpr int kZoomEntries = 11;

// "500%", "400%", ... "10%", "To Fit", "Stretch" (the zoom box's items).
QStringList ZoomBoxItems();
// Captions of the Zoom menus, in menu order, with the zoom index each carries
// as its tag ("&To Fit" 9, "&Stretch" 10, then "&500%" 0 ... "&10%" 8).
struct TZoomMenuEntry {
  const char* caption;
  int tag;
};
const TZoomMenuEntry* ZoomMenuEntries(int* count);

// An index outside 0..10 has no entry of its own; it is shown as "To Fit".
int EffectiveZoomIndex(int index);
// 5.0, 4.0, 3.0, 2.0, 1.0, 0.75, 0.5, 0.25, 0.1, then 1.0 for "To Fit" and "Stretch".
double ZoomFactorOf(int index);
bool IsPercentZoom(int index);

// A picture of `natural` size at a percentage zoom.
QSize ZoomedSize(QSize natural, double factor);

// "To Fit" shows the fit view when the picture does not fit in the area less
// 4 pixels in either direction; a picture exactly 4 pixels smaller fits.
bool NeedsFitView(QSize natural, QSize area);

enum class TZoomMode { Natural, Scaled, Fit, Stretch };
struct TZoomLayout {
  TZoomMode mode = TZoomMode::Natural;
  QSize viewSize;          // the view's size at the area's top-left corner (Natural, Scaled)
  bool autoScroll = false; // scroll bars for pictures larger than the area
};
// The layout of a picture of `natural` size in an area of `area` size.
TZoomLayout LayoutForZoom(int zoomIndex, QSize natural, QSize area);

}  // namespace lumeno
