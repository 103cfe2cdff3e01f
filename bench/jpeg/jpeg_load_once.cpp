// Loads one JPEG file through TJPEGImage (as the viewer does: TrueColor,
// Integ, FS) and exits; run.sh times it against the reference decoder.
//   jpeg_load_once FILE                      load FILE, print its size
//   jpeg_load_once --generate W H Q FILE     write a synthetic photo-like JPEG
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "formats/jpeg/jpegimage.h"
#include "synthetic_photo.h"

using namespace lumeno;

int main(int argc, char** argv) {
  try {
    if (argc == 6 && std::strcmp(argv[1], "--generate") == 0) {
      const int width = std::atoi(argv[2]);
      const int height = std::atoi(argv[3]);
      const int quality = std::atoi(argv[4]);
      if (width <= 0 || height <= 0 || width > 65500 || height > 65500) {
        std::fprintf(stderr, "jpeg_load_once: bad size %s x %s\n", argv[2], argv[3]);
        return 2;
      }
      TJPEGImage image;
      image.SetQuality(quality);
      image.Picture().SetGraphic(std::make_unique<TBitmap>(bench::MakeSyntheticPhoto(width, height)));
      image.SaveToFile(argv[5]);
      return 0;
    }
    if (argc != 2) {
      std::fprintf(stderr, "usage: jpeg_load_once FILE | --generate W H QUALITY FILE\n");
      return 2;
    }
    TJPEGImage image;
    image.SetNumOfColors(TNumOfColors::TrueColor);
    image.SetFileName(argv[1]);
    std::printf("%d x %d\n", image.Picture().Width(), image.Picture().Height());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jpeg_load_once: %s\n", e.what());
    return 1;
  }
}
