#pragma once
// Rounding to whole pixels, as the display and the printer both lay pictures out.

namespace lumeno {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int RoundHalfEven(double value);

}  // namespace lumeno
