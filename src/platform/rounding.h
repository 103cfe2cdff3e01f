#pragma once
// Rounding shared by the zoom layout and the print layout.
#include <cmath>

namespace lumeno {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4),
// whatever the floating-point rounding mode.
inline int RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return static_cast<int>(floor);
  if (diff > 0.5) return static_cast<int>(floor + 1.0);
  return static_cast<int>(std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0);
}

}  // namespace lumeno
