#include "platform/rounding.h"

#include <cmath>

namespace lumeno {

int RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  double result;
  if (diff < 0.5) result = floor;
  else if (diff > 0.5) result = floor + 1.0;
  else result = (std::fmod(floor, 2.0) == 0.0) ? floor : floor + 1.0;
  return static_cast<int>(result);
}

}  // namespace lumeno
