// One conversion and exit, for run.sh to time as a whole process:
//   pngwebp_convert_once png2bmp|webp2bmp|bmp2png|bmp2webp IN OUT
//   pngwebp_convert_once --generate W H OUT.ppm   a synthetic photo-like picture
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "../jpeg/synthetic_photo.h"
#include "formats/png/pngimage.h"
#include "formats/webp/webpimage.h"
#include "platform/fileio.h"

using namespace lumeno;

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0) {
      const TBitmap photo = bench::MakeSyntheticPhoto(std::atoi(argv[2]), std::atoi(argv[3]));
      std::string ppm = "P6\n" + std::to_string(photo.Width()) + " " + std::to_string(photo.Height()) + "\n255\n";
      TBytes out(ppm.begin(), ppm.end());
      for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x) {
          const std::uint8_t* p = photo.ScanLine(y) + 3 * x;
          out.insert(out.end(), {p[2], p[1], p[0]});
        }
      WriteFileAtomically(argv[4], out);
      return 0;
    }
    if (argc != 4) {
      std::fprintf(stderr, "usage: pngwebp_convert_once png2bmp|webp2bmp|bmp2png|bmp2webp IN OUT\n");
      return 2;
    }
    const std::string mode = argv[1];
    const TBytes in = ReadWholeFile(argv[2]);
    TBytes out;
    if (mode == "png2bmp") {
      DecodePNG(in).Bitmap.SaveToStream(out);
    } else if (mode == "webp2bmp") {
      DecodeWebP(in).Bitmap.SaveToStream(out);
    } else {
      TBitmap bitmap;
      bitmap.LoadFromStream(in);
      if (mode == "bmp2png")
        EncodePNG(bitmap, {}, out);
      else
        EncodeWebP(bitmap, {}, out);
    }
    WriteFileAtomically(argv[3], out);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pngwebp_convert_once: %s\n", e.what());
    return 1;
  }
}
