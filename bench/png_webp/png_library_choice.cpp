// Why the PNG codec calls libpng: decodes and encodes one PNG file with
// libspng and with libpng, the way the codec would use each (blue-green-red
// rows, zlib level 3 and the library's own filter choice), and prints the
// times and sizes.
//   png_library_choice FILE.png [RUNS]   (an 8-bit RGB file)
#include <png.h>
#include <spng.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fileio.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct TReadState {
  const unsigned char* data;
  std::size_t size, at;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_library_choice FILE.png [RUNS]\n");
    return 2;
  }
  const lumeno::TBytes file = lumeno::ReadWholeFile(argv[1]);
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  for (int run = 0; run < runs; ++run) {
    // libspng: RGB out, then the swap to blue-green-red the bitmap needs.
    auto start = Clock::now();
    spng_ctx* s = spng_ctx_new(0);
    spng_set_png_buffer(s, file.data(), file.size());
    spng_ihdr ihdr{};
    spng_get_ihdr(s, &ihdr);
    std::size_t length = 0;
    spng_decoded_image_size(s, SPNG_FMT_RGB8, &length);
    std::vector<unsigned char> rgb(length);
    if (spng_decode_image(s, rgb.data(), length, SPNG_FMT_RGB8, 0) != 0 || ihdr.color_type != 2) {
      std::fprintf(stderr, "png_library_choice: needs an 8-bit RGB file\n");
      return 1;
    }
    spng_ctx_free(s);
    for (std::size_t i = 0; i + 2 < length; i += 3) std::swap(rgb[i], rgb[i + 2]);
    const double spngDecode = msSince(start);

    // libpng: blue-green-red rows straight from the library.
    start = Clock::now();
    TReadState state{file.data(), file.size(), 0};
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_read_fn(p, &state, [](png_structp png, png_bytep out, png_size_t n) {
      auto* st = static_cast<TReadState*>(png_get_io_ptr(png));
      std::memcpy(out, st->data + st->at, n);
      st->at += n;
    });
    png_read_info(p, info);
    const png_uint_32 width = png_get_image_width(p, info), height = png_get_image_height(p, info);
    png_set_bgr(p);
    std::vector<unsigned char> bgr(std::size_t(width) * height * 3);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = bgr.data() + std::size_t(y) * width * 3;
    png_read_image(p, rows.data());
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    const double libpngDecode = msSince(start);

    // libspng encode: the rows back to red-green-blue first.
    start = Clock::now();
    std::vector<unsigned char> swapped = bgr;
    for (std::size_t i = 0; i + 2 < swapped.size(); i += 3) std::swap(swapped[i], swapped[i + 2]);
    s = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(s, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(s, SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_ihdr out{};
    out.width = width;
    out.height = height;
    out.bit_depth = 8;
    out.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(s, &out);
    spng_encode_image(s, swapped.data(), swapped.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t spngSize = 0;
    int error = 0;
    std::free(spng_get_png_buffer(s, &spngSize, &error));
    spng_ctx_free(s);
    const double spngEncode = msSince(start);

    start = Clock::now();
    std::vector<unsigned char> written;
    written.reserve(file.size());
    p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info = png_create_info_struct(p);
    png_set_write_fn(
        p, &written,
        [](png_structp png, png_bytep d, png_size_t n) {
          auto* o = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
          o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_compression_level(p, 3);
    png_set_IHDR(p, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    png_set_bgr(p);
    png_write_image(p, rows.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    const double libpngEncode = msSince(start);

    std::printf("decode: libspng %.0f ms, libpng %.0f ms; encode: libspng %.0f ms (%zu bytes), libpng %.0f ms (%zu bytes)\n",
                spngDecode, libpngDecode, spngEncode, spngSize, libpngEncode, written.size());
  }
  return 0;
}
