// Writes the hostile regression files into a folder: make_hostile DIR
// (DIR/gif/..., DIR/jpeg/..., and so on), for measuring them by hand or
// refreshing the small ones kept in tests/data/<format>/bad/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "../data/hostile_files.h"
#include "formats/jpeg/jpegcodec.h"
#include "platform/fileio.h"

using namespace lumeno;

// The 17 x 13 progressive JPEG the patched-frame file starts from.
hostile::Bytes smallProgressiveJpeg() {
  TBitmap bitmap;
  bitmap.Reset(17, 13, TPixelFormat::pf24bit);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 17 * 3; ++x) bitmap.ScanLine(y)[x] = std::uint8_t(x * 5 + y * 9);
  jpeg::EncodeOptions options;
  options.progressive = true;
  TBytes out;
  jpeg::Encode(bitmap, options, {}, out);
  return out;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hostile DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const auto put = [&](const std::string& name, const hostile::Bytes& bytes) {
    const auto path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFileAtomically(path.string(), bytes);
    std::printf("%s %zu bytes\n", path.c_str(), bytes.size());
  };
  put("gif/huge-frame-junk-lzw.gif", hostile::GifHugeFrameJunkData());
  put("gif/huge-screen-long-comment.gif", hostile::GifHugeScreenLongComment());
  put("jpeg/patched-frame-16384.jpg", hostile::JpegPatchedFrame(smallProgressiveJpeg()));
  put("pe/many-icon-groups.dll", hostile::PeManyIconGroups());
  put("pe/many-icon-groups-ne.icl", hostile::NeManyIconGroups());
  put("tiff/many-pages-one-strip.tif", hostile::TiffManyPagesOneStrip());
  put("emf/full-frame-rectangles.emf", hostile::EmfFullFrameRectangles());
  put("emf/full-frame-rectangles-4000.emf", hostile::EmfFullFrameRectangles(4000));
  put("wmf/claims-20000x20000.wmf", hostile::WmfClaimingHugeSize());
  return 0;
}
