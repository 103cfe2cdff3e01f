#include "app/zoomlayout.h"

#include <cmath>

namespace lumeno {

QStringList ZoomBoxItems() {
  return {"500%", "400%", "300%", "200%", "100%", "75%", "50%", "25%", "10%", "To Fit", "Stretch"};
}

const TZoomMenuEntry* ZoomMenuEntries(int* count) {
  static const TZoomMenuEntry entries[] = {
      {"&To Fit", 9}, {"&Stretch", 10}, {nullptr, -1}, {"&500%", 0}, {"&400%", 1},
      {"&300%", 2},   {"&200%", 3},     {"&100%", 4},  {"&75%", 5},  {"5&0%", 6},
      {"2&5%", 7},    {"&10%", 8}};
  *count = int(sizeof entries / sizeof entries[0]);
  return entries;
}

int EffectiveZoomIndex(int index) {
  return (index >= 0 && index < kZoomEntries) ? index : kZoomToFit;
}

double ZoomFactorOf(int index) {
  static const double factors[kZoomEntries] = {5.0, 4.0, 3.0, 2.0, 1.0, 0.75,
                                               0.5, 0.25, 0.1, 1.0, 1.0};
  return factors[EffectiveZoomIndex(index)];
}

bool IsPercentZoom(int index) { return index >= 0 && index <= 8; }

QSize ZoomedSize(QSize natural, double factor) {
  return QSize(RoundHalfEven(factor * natural.width()), RoundHalfEven(factor * natural.height()));
}

bool NeedsFitView(QSize natural, QSize area) {
  return area.height() - 4 < natural.height() || area.width() - 4 < natural.width();
}

TZoomLayout LayoutForZoom(int zoomIndex, QSize natural, QSize area) {
  const int index = EffectiveZoomIndex(zoomIndex);
  TZoomLayout layout;
  layout.viewSize = natural;
  if (IsPercentZoom(index)) {
    layout.mode = TZoomMode::Scaled;
    layout.viewSize = ZoomedSize(natural, ZoomFactorOf(index));
    layout.autoScroll = true;
  } else if (index == kZoomToFit) {
    layout.mode = NeedsFitView(natural, area) ? TZoomMode::Fit : TZoomMode::Natural;
  } else {
    layout.mode = TZoomMode::Stretch;
    layout.viewSize = area;
  }
  return layout;
}

}  // namespace lumeno
