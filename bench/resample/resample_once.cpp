// One whole-process resize as a user runs one: reads a BMP file, resamples it
// with a filter, writes a BMP file; run.sh times it against other tools.
//   resample_once IN.bmp OUT.bmp W H FILTER
//   resample_once --generate W H OUT.bmp OUT.ppm   a photo-like test picture
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "../jpeg/synthetic_photo.h"
#include "convert/transforms.h"
#include "platform/fileio.h"

using namespace lumeno;

namespace {

int parseSize(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return (end && *end == 0 && v > 0 && v <= 65535) ? int(v) : 0;
}

// Binary PPM of a 24-bit bitmap, for the tools that read it fastest.
TBytes toPPM(const TBitmap& b) {
  const std::string header = "P6\n" + std::to_string(b.Width()) + " " + std::to_string(b.Height()) + "\n255\n";
  TBytes out(header.begin(), header.end());
  out.reserve(out.size() + std::size_t(b.Width()) * b.Height() * 3);
  for (int y = 0; y < b.Height(); ++y) {
    const std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      out.push_back(row[3 * x + 2]);
      out.push_back(row[3 * x + 1]);
      out.push_back(row[3 * x]);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 6 && std::strcmp(argv[1], "--generate") == 0) {
      const int w = parseSize(argv[2]), h = parseSize(argv[3]);
      if (!w || !h) {
        std::fprintf(stderr, "resample_once: bad size\n");
        return 2;
      }
      const TBitmap picture = bench::MakeSyntheticPhoto(w, h);
      TBytes bmp;
      picture.SaveToStream(bmp);
      WriteFileAtomically(argv[4], bmp);
      WriteFileAtomically(argv[5], toPPM(picture));
      return 0;
    }
    if (argc != 6) {
      std::fprintf(stderr, "usage: resample_once IN.bmp OUT.bmp W H FILTER | --generate W H OUT.bmp OUT.ppm\n");
      return 2;
    }
    const int w = parseSize(argv[3]), h = parseSize(argv[4]);
    const TResampleFilter* filter = FindResampleFilter(argv[5]);
    if (!w || !h || !filter) {
      std::fprintf(stderr, "resample_once: bad size or filter\n");
      return 2;
    }
    TBitmap source;
    source.LoadFromStream(ReadWholeFile(argv[1]));
    TBitmap result(w, h, source.PixelFormat());
    Stretch(source, result, *filter);
    TBytes out;
    result.SaveToStream(out);
    WriteFileAtomically(argv[2], out);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "resample_once: %s\n", e.what());
    return 1;
  }
}
