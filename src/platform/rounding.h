#pragma once
// Rounding the program's layouts share.

namespace lumeno {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever
// the floating-point rounding mode.
int RoundHalfEven(double value);

}  // namespace lumeno
