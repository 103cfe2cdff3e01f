#include "formats/heif/heifimage.h"

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "formats/heif/heifstructure.h"

namespace lumeno {

namespace {

// The longest side of any image in a file libheif is asked to decode.
constexpr int kLongestSide = 65535;

// libheif registers its built-in decoders in heif_init; the program keeps
// the library initialised for its whole run.
void initialiseOnce() {
  static const bool done = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)done;
}

struct TContextDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THandleDeleter {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TImageDeleter {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct TOptionsDeleter {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// "AVIF" when the file names an AV1 brand first, else "HEIF".
std::string kindOf(ByteSpan data) {
  if (data.size() >= 12 && std::memcmp(data.data() + 8, "avi", 3) == 0) return "AVIF";
  return "HEIF";
}

[[noreturn]] void refuse(ByteSpan data, const heif_error& error) {
  if (error.code == heif_error_Memory_allocation_error && error.subcode != heif_suberror_Security_limit_exceeded)
    throw EHEIFError("Out of memory");
  const std::string reason = error.message && *error.message ? error.message : "unknown error";
  throw EHEIFError("Cannot read this " + kindOf(data) + " file: " + reason);
}

void check(ByteSpan data, const heif_error& error) {
  if (error.code != heif_error_Ok) refuse(data, error);
}

// Straight alpha from premultiplied samples.
inline std::uint8_t unpremultiply(unsigned c, unsigned a) {
  return a == 0 ? 0 : std::uint8_t(std::min(255u, (c * 255 + a / 2) / a));
}

// One row of interleaved R, G, B (, A) 8-bit samples into the bitmap's
// B, G, R (, A).
void copyRow8(std::uint8_t* dst, const std::uint8_t* src, int width, int channels, bool premultiplied) {
  if (channels == 3) {
    for (int x = 0; x < width; ++x, dst += 3, src += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
    return;
  }
  for (int x = 0; x < width; ++x, dst += 4, src += 4) {
    const unsigned a = src[3];
    if (premultiplied && a != 255) {
      dst[0] = unpremultiply(src[2], a);
      dst[1] = unpremultiply(src[1], a);
      dst[2] = unpremultiply(src[0], a);
    } else {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
    dst[3] = std::uint8_t(a);
  }
}

// The same from 16-bit little-endian samples of `bits` significant bits,
// each rounded to the nearest 8-bit value.
void copyRowDeep(std::uint8_t* dst, const std::uint8_t* src, int width, int channels, int bits, bool premultiplied) {
  const unsigned max = (1u << bits) - 1;
  auto sample = [&](const std::uint8_t* p) {
    const unsigned v = std::min<unsigned>(max, unsigned(p[0]) | unsigned(p[1]) << 8);
    return std::uint8_t((v * 255 + max / 2) / max);
  };
  for (int x = 0; x < width; ++x, dst += channels, src += 2 * channels) {
    const std::uint8_t r = sample(src), g = sample(src + 2), b = sample(src + 4);
    if (channels == 3) {
      dst[0] = b;
      dst[1] = g;
      dst[2] = r;
      continue;
    }
    const std::uint8_t a = sample(src + 6);
    const bool undo = premultiplied && a != 255;
    dst[0] = undo ? unpremultiply(b, a) : b;
    dst[1] = undo ? unpremultiply(g, a) : g;
    dst[2] = undo ? unpremultiply(r, a) : r;
    dst[3] = a;
  }
}

void checkSize(std::uint64_t width, std::uint64_t height, const TDecodeLimits& limits, ByteSpan data) {
  if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX ||
      RowBytes(int(width), 32) <= 0)
    throw EHEIFError("Cannot read this " + kindOf(data) + " file: it gives no usable picture size");
  if (!limits.Allows(width, height)) throw EHEIFError(PictureTooLargeMessage(width, height, limits));
}

void decode(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits) {
  initialiseOnce();
  if (!LooksLikeHeif(data)) throw EHEIFError("Not a HEIF or AVIF file");
  std::unique_ptr<heif_context, TContextDeleter> context(heif_context_alloc());
  if (!context) throw EHEIFError("Out of memory");
  // The library refuses any image, tile or canvas wider or higher than this
  // before allocating it (a side of a picture too long for any other format
  // the program reads); our own limit on the pixel count is checked from the
  // primary image's header and from every derived image's canvas.
  heif_context_set_maximum_image_size_limit(context.get(), kLongestSide);
  for (const auto& [w, h] : HeifDerivedImageSizes(data))
    if (!limits.Allows(w, h)) throw EHEIFError(PictureTooLargeMessage(w, h, limits));
  check(data, heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr));

  heif_image_handle* rawHandle = nullptr;
  check(data, heif_context_get_primary_image_handle(context.get(), &rawHandle));
  std::unique_ptr<heif_image_handle, THandleDeleter> handle(rawHandle);

  // The size after the image's own transformations (a quarter turn swaps
  // the sides, which leaves the pixel count as it is).
  checkSize(std::uint64_t(std::max(0, heif_image_handle_get_width(handle.get()))),
            std::uint64_t(std::max(0, heif_image_handle_get_height(handle.get()))), limits, data);
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
  const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);

  std::unique_ptr<heif_decoding_options, TOptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) throw EHEIFError("Out of memory");
  options->ignore_transformations = 0;
  options->convert_hdr_to_8bit = 0;
  heif_image* rawImage = nullptr;
  check(data, heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()));
  std::unique_ptr<heif_image, TImageDeleter> image(rawImage);

  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  checkSize(std::uint64_t(std::max(0, width)), std::uint64_t(std::max(0, height)), limits, data);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  const int bits = deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
  if (!plane || stride < width * channels * (deep ? 2 : 1) || bits < 8 || bits > 16)
    throw EHEIFError("Cannot read this " + kindOf(data) + " file: the decoder gave no usable pixels");

  TBitmap result;
  result.Reset(width, height, alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = plane + std::size_t(y) * std::size_t(stride);
    if (deep)
      copyRowDeep(result.ScanLine(y), src, width, channels, bits, premultiplied);
    else
      copyRow8(result.ScanLine(y), src, width, channels, premultiplied);
  }
  bitmap = std::move(result);
}

}  // namespace

void DecodeHEIF(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits) {
  try {
    decode(data, bitmap, limits);
  } catch (const std::bad_alloc&) {
    throw EHEIFError("Out of memory");
  }
}

void THEIFBitmap::LoadFromStream(ByteSpan data) {
  const TDecodeLimits limits = DecodeLimits();
  DecodeHEIF(data, *this, limits);
  SetDecodeLimits(limits);
}

}  // namespace lumeno
