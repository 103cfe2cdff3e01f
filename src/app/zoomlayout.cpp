#include "app/zoomlayout.h"

#include <cmath>

namespace lumeno {

QStringList zoomBoxItems() {
  return {"500%", "400%", "300%", "200%", "100%", "75%", "50%", "25%", "10%", "To Fit", "Stretch"};
}

const ZoomMenuEntry* zoomMenuEntries(int* count) {
  static const ZoomMenuEntry entries[] = {
      {"&To Fit", 9}, {"&Stretch", 10}, {nullptr, -1}, {"&500%", 0}, {"&400%", 1},
      {"&300%", 2},   {"&200%", 3},     {"&100%", 4},  {"&75%", 5},  {"5&0%", 6},
      {"2&5%", 7},    {"&10%", 8}};
  *count = int(sizeof entries / sizeof entries[0]);
  return entries;
}

int effectiveZoomIndex(int index) {
  return (index >= 0 && index < kZoomEntries) ? index : kZoomToFit;
}

double zoomFactor(int index) {
  static const double factors[kZoomEntries] = {5.0, 4.0, 3.0, 2.0, 1.0, 0.75,
                                               0.5, 0.25, 0.1, 1.0, 1.0};
  return factors[effectiveZoomIndex(index)];
}

bool isPercentZoom(int index) { return index >= 0 && index <= 8; }

int roundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  double result;
  if (diff < 0.5) result = floor;
  else if (diff > 0.5) result = floor + 1.0;
  else result = (std::fmod(floor, 2.0) == 0.0) ? floor : floor + 1.0;
  return static_cast<int>(result);
}

QSize zoomedSize(QSize natural, double factor) {
  return QSize(roundHalfEven(factor * natural.width()), roundHalfEven(factor * natural.height()));
}

bool needsFitView(QSize natural, QSize area) {
  return area.height() - 4 < natural.height() || area.width() - 4 < natural.width();
}

ZoomLayout layoutForZoom(int zoomIndex, QSize natural, QSize area) {
  const int index = effectiveZoomIndex(zoomIndex);
  ZoomLayout layout;
  layout.viewSize = natural;
  if (isPercentZoom(index)) {
    layout.mode = ZoomMode::Scaled;
    layout.viewSize = zoomedSize(natural, zoomFactor(index));
    layout.autoScroll = true;
  } else if (index == kZoomToFit) {
    layout.mode = needsFitView(natural, area) ? ZoomMode::Fit : ZoomMode::Natural;
  } else {
    layout.mode = ZoomMode::Stretch;
    layout.viewSize = area;
  }
  return layout;
}

}  // namespace lumeno
