// pcx_decode FILE [REPEATS]: reads and decodes a PCX file, prints the best
// decode time in milliseconds (the file read included).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "formats/pcx/pcx.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pcx_decode FILE [REPEATS]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
  double best = 1e300;
  try {
    for (int i = 0; i < repeats; ++i) {
      const auto start = std::chrono::steady_clock::now();
      lumeno::TPCXBitmap bitmap;
      bitmap.LoadFromFile(argv[1]);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (ms < best) best = ms;
      if (bitmap.Empty()) return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("%.3f\n", best);
  return 0;
}
