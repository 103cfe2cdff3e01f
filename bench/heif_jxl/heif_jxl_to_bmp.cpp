// Reads one HEIF, AVIF or JPEG XL file (by its extension) through the
// program's picture class and writes it as a BMP file, as `--convert bmp`
// does: the whole process is what run.sh times.
//   heif_jxl_to_bmp IN OUT.bmp
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "formats/heif/heifimage.h"
#include "formats/jxl/jxlimage.h"

int main(int argc, char** argv) {
  using namespace lumeno;
  if (argc != 3) {
    std::fprintf(stderr, "usage: heif_jxl_to_bmp IN OUT.bmp\n");
    return 2;
  }
  const std::string in = argv[1];
  try {
    std::unique_ptr<TBitmap> picture;
    if (in.size() > 4 && in.compare(in.size() - 4, 4, ".jxl") == 0)
      picture = std::make_unique<TJXLBitmap>();
    else
      picture = std::make_unique<THEIFBitmap>();
    picture->LoadFromFile(in);
    static_cast<const TBitmap&>(*picture).SaveToFile(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "heif_jxl_to_bmp: %s\n", e.what());
    return 1;
  }
  return 0;
}
