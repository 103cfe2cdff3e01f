#include "formats/libtiff/libtiffimage.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace lumeno {

namespace {

// A compressed strip or tile cannot hold more than this many pixels a byte
// (a blank CCITT Group 4 page, the most compact real case, holds about
// 14 000); a page that claims more is refused before its pixels are
// allocated.
constexpr std::uint64_t kMaxPixelsPerCompressedByte = 32768;
// Rows are converted in bands of about this many bytes of the library's
// 32-bit raster, so a large page does not need a second full-size copy.
constexpr std::uint64_t kBandBytes = 16u << 20;

// libtiff's messages, caught per file: the first error is the reason given,
// warnings are dropped.
struct TMessages {
  std::string firstError;
};

int catchError(TIFF* tif, void* user, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<TMessages*>(user);
  if (messages->firstError.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    // The library names the routine that failed, or else the file, which the
    // caller names already.
    const bool named = module && *module && !(tif && TIFFFileName(tif) && std::strcmp(module, TIFFFileName(tif)) == 0);
    messages->firstError = named ? std::string(module) + ": " + text : std::string(text);
  }
  return 1;  // handled: nothing reaches standard error
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A file image in memory as libtiff's client I/O, mapped so that strips are
// read in place.
struct TMemoryFile {
  ByteSpan data;
  std::uint64_t position = 0;

  static tmsize_t Read(thandle_t h, void* buffer, tmsize_t size) {
    auto* f = static_cast<TMemoryFile*>(h);
    if (size <= 0 || f->position >= f->data.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), f->data.size() - f->position);
    std::memcpy(buffer, f->data.data() + f->position, std::size_t(n));
    f->position += n;
    return tmsize_t(n);
  }
  static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
  static toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<TMemoryFile*>(h);
    const std::uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->data.size() : 0;
    if (offset > ~std::uint64_t(0) - base) return toff_t(-1);
    f->position = base + offset;
    return f->position;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return static_cast<TMemoryFile*>(h)->data.size(); }
  static int Map(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<TMemoryFile*>(h);
    // Opened for reading only: the library never writes through the map.
    *base = const_cast<std::uint8_t*>(f->data.data());
    *size = f->data.size();
    return 1;
  }
  static void Unmap(thandle_t, void*, toff_t) {}
};

struct TTiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct TOptionsCloser {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

std::unique_ptr<TIFFOpenOptions, TOptionsCloser> openOptions(TMessages& messages, const TDecodeLimits& limits) {
  std::unique_ptr<TIFFOpenOptions, TOptionsCloser> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &catchError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &dropWarning, &messages);
  // No single buffer of the library need be larger than a page of the size
  // limit at four 16-bit samples a pixel.
  const std::uint64_t largest = std::max<std::uint64_t>(64u << 20, limits.MaxPixels() * 8);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(std::min<std::uint64_t>(largest, INT64_MAX)));
  return options;
}

[[noreturn]] void refuse(const TMessages& messages, const char* fallback) {
  throw ELibTiffError(messages.firstError.empty() ? std::string(fallback) : messages.firstError);
}

// XResolution or YResolution in ResolutionUnit as pixels per metre; 0 when
// the page gives none.
int pixelsPerMetre(TIFF* tif, ttag_t tag) {
  float value = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tif, tag, &value) || !(value > 0)) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  const double perMetre = unit == RESUNIT_INCH ? value / 0.0254 : unit == RESUNIT_CENTIMETER ? value * 100.0 : 0.0;
  return perMetre >= 1 && perMetre < 1e8 ? int(perMetre + 0.5) : 0;
}

// The bytes of image data the page's strips or tiles can supply, counted
// only as far as `enough` and never past the file.
std::uint64_t availableData(TIFF* tif, std::uint64_t fileSize, std::uint64_t enough) {
  const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count && total < enough && total < fileSize; ++i)
    total += std::min<std::uint64_t>(TIFFGetStrileByteCount(tif, i), fileSize);
  return std::min(total, fileSize);
}

// Refuses a page bigger than the limit, or than its data can describe.
void checkPage(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint64_t fileSize, const TDecodeLimits& limits,
               const TMessages& messages) {
  if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX || RowBytes(int(width), 32) <= 0)
    refuse(messages, "The page gives no usable picture size");
  if (!limits.Allows(width, height)) throw ELibTiffError(PictureTooLargeMessage(width, height, limits));
  std::uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const std::uint64_t pixels = std::uint64_t(width) * height;
  std::uint64_t needed;  // bytes of image data the page needs at the least
  if (compression == COMPRESSION_NONE)
    needed = (pixels * bits * samples + 7) / 8;
  else
    needed = (pixels + kMaxPixelsPerCompressedByte - 1) / kMaxPixelsPerCompressedByte;
  // A little slack: the last strip of an uncompressed page may stop short.
  const std::uint64_t slack = compression == COMPRESSION_NONE ? (std::uint64_t(width) * bits * samples + 7) / 8 : 0;
  if (availableData(tif, fileSize, needed) + slack < needed)
    throw ELibTiffError("The page of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels has less image data than its picture needs");
}

// 16-bit grey (with or without alpha), interleaved: the library's own
// conversion of these does not round, so its strips and tiles come here.
// Samples arrive in the machine's byte order; each row is `w` pixels, then
// `fromskew` pixels to skip in the source and `toskew` in the raster.
void putGrey16(TIFFRGBAImage* image, std::uint32_t* cp, std::uint32_t, std::uint32_t, std::uint32_t w,
               std::uint32_t h, std::int32_t fromskew, std::int32_t toskew, unsigned char* pp) {
  const int samples = image->samplesperpixel;
  const bool whiteIsZero = image->photometric == PHOTOMETRIC_MINISWHITE;
  const bool alpha = image->alpha != 0 && samples >= 2;
  const auto* wp = reinterpret_cast<const std::uint16_t*>(pp);
  auto eight = [](unsigned v) { return (v * 255 + 32767) / 65535; };
  for (; h > 0; --h) {
    for (std::uint32_t x = 0; x < w; ++x, wp += samples) {
      const unsigned grey = eight(whiteIsZero ? 65535u - wp[0] : wp[0]);
      const unsigned a = alpha ? eight(wp[1]) : 255;
      *cp++ = grey | grey << 8 | grey << 16 | a << 24;
    }
    cp += toskew;
    wp += std::ptrdiff_t(fromskew) * samples;
  }
}

std::uint8_t unpremultiply(unsigned c, unsigned a) {
  return a == 0 ? 0 : std::uint8_t(std::min(255u, (c * 255 + a / 2) / a));
}

int decodeLastPage(TIFF* tif, std::uint64_t fileSize, TBitmap& bitmap, const TDecodeLimits& limits,
                   const TMessages& messages) {
  const tdir_t pages = TIFFNumberOfDirectories(tif);
  if (pages == 0) refuse(messages, "The file has no pages");
  if (pages > 1 && !TIFFSetDirectory(tif, tdir_t(pages - 1))) refuse(messages, "The last page cannot be read");

  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
    refuse(messages, "The page gives no picture size");
  checkPage(tif, width, height, fileSize, limits, messages);

  // The library premultiplies unassociated alpha; told it is associated, it
  // passes the samples through and the alpha stays straight. Alpha that
  // really is associated is undone below.
  std::uint16_t extraCount = 0;
  std::uint16_t* extraKinds = nullptr;
  bool premultiplied = false;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0) {
    std::vector<std::uint16_t> kinds(extraKinds, extraKinds + extraCount);
    premultiplied = kinds[0] != EXTRASAMPLE_UNASSALPHA;
    kinds[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extraCount, kinds.data());
  }

  char reason[1024] = "";
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(tif, reason) || !TIFFRGBAImageBegin(&image, tif, 1, reason))
    throw ELibTiffError(reason[0] ? std::string(reason) : messages.firstError);
  struct TEnd {
    TIFFRGBAImage* image;
    ~TEnd() { TIFFRGBAImageEnd(image); }
  } end{&image};
  // Rows as stored: the page's orientation is reported, not applied here.
  image.req_orientation = image.orientation;
  if (image.isContig && image.bitspersample == 16 && image.samplesperpixel <= 2 &&
      (image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_MINISWHITE))
    image.put.contig = &putGrey16;
  const bool alpha = image.alpha != 0;
  premultiplied = premultiplied && alpha;

  std::uint32_t blockRows = height;
  if (TIFFIsTiled(tif))
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockRows);
  else
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockRows);
  blockRows = std::clamp<std::uint32_t>(blockRows, 1, height);
  const std::uint64_t rowBytes = std::uint64_t(width) * 4;
  const std::uint64_t blocksPerBand = std::max<std::uint64_t>(1, kBandBytes / (rowBytes * blockRows));
  const std::uint32_t bandRows = std::uint32_t(std::min<std::uint64_t>(height, blockRows * blocksPerBand));

  TBitmap result;
  result.Reset(int(width), int(height), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  std::vector<std::uint32_t> raster(std::size_t(width) * bandRows);
  for (std::uint32_t y0 = 0; y0 < height; y0 += bandRows) {
    const std::uint32_t rows = std::min(bandRows, height - y0);
    image.row_offset = int(y0);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster.data(), width, rows)) refuse(messages, "The image data cannot be read");
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t* src = raster.data() + std::size_t(r) * width;
      std::uint8_t* dst = result.ScanLine(int(y0 + r));
      for (std::uint32_t x = 0; x < width; ++x, ++src) {
        const std::uint32_t p = *src;
        const unsigned red = TIFFGetR(p), green = TIFFGetG(p), blue = TIFFGetB(p);
        if (!alpha) {
          dst[0] = std::uint8_t(blue);
          dst[1] = std::uint8_t(green);
          dst[2] = std::uint8_t(red);
          dst += 3;
          continue;
        }
        const unsigned a = TIFFGetA(p);
        const bool undo = premultiplied && a != 255;
        dst[0] = undo ? unpremultiply(blue, a) : std::uint8_t(blue);
        dst[1] = undo ? unpremultiply(green, a) : std::uint8_t(green);
        dst[2] = undo ? unpremultiply(red, a) : std::uint8_t(red);
        dst[3] = std::uint8_t(a);
        dst += 4;
      }
    }
  }
  result.SetResolution(pixelsPerMetre(tif, TIFFTAG_XRESOLUTION), pixelsPerMetre(tif, TIFFTAG_YRESOLUTION));
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  bitmap = std::move(result);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

template <class Open>
int decodeWith(Open open, std::uint64_t fileSize, TBitmap& bitmap, const TDecodeLimits& limits) {
  try {
    TMessages messages;
    auto options = openOptions(messages, limits);
    std::unique_ptr<TIFF, TTiffCloser> tif(open(options.get()));
    if (!tif) refuse(messages, "Not a TIFF file");
    return decodeLastPage(tif.get(), fileSize, bitmap, limits, messages);
  } catch (const std::bad_alloc&) {
    throw ELibTiffError("Out of memory");
  }
}

}  // namespace

int DecodeTiffWithLibrary(ByteSpan data, TBitmap& bitmap, const TDecodeLimits& limits) {
  TMemoryFile file{data, 0};
  return decodeWith(
      [&](TIFFOpenOptions* options) {
        return TIFFClientOpenExt("memory", "r", &file, &TMemoryFile::Read, &TMemoryFile::Write, &TMemoryFile::Seek,
                                 &TMemoryFile::Close, &TMemoryFile::Size, &TMemoryFile::Map, &TMemoryFile::Unmap,
                                 options);
      },
      data.size(), bitmap, limits);
}

int DecodeTiffFileWithLibrary(const std::string& fileName, TBitmap& bitmap, const TDecodeLimits& limits) {
  struct stat info {};
  const std::uint64_t size = ::stat(fileName.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0;
  return decodeWith([&](TIFFOpenOptions* options) { return TIFFOpenExt(fileName.c_str(), "r", options); }, size,
                    bitmap, limits);
}

void TLibTiffBitmap::LoadFromStream(ByteSpan data) {
  const TDecodeLimits limits = DecodeLimits();
  const int orientation = DecodeTiffWithLibrary(data, *this, limits);
  SetDecodeLimits(limits);
  orientation_ = orientation;
}

}  // namespace lumeno
