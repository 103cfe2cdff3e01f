// Reading uncompressed baseline TIFF pages into a bitmap. Every problem is
// reported to the message sink; nothing is raised.
#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "formats/tiff/tiff.h"

namespace lumeno {

const char* const STiffContactAddress = "lumeno-formats@lumeno.example";

std::string TiffCompressedMessage(const std::string& kind) {
  return "Cant read compressed " + kind + "\n\nfeel free to implement this type of image\nand send it back to " +
         STiffContactAddress;
}

namespace {

const char* const SReadPhotometric = "Error reading tag Photometric interpretation";
const char* const SEvalPhotometric = "Error evaluating Photometric interpretation: ";
const char* const SReadWidth = "Error reading tag Image Width";
const char* const SReadHeight = "Error reading tag Image Height";
const char* const SReadCompression = "Error reading tag Compression";
const char* const SReadBitsPerSample = "Error reading tag Bits Per Sample";
const char* const SGreyBits = "Error: Bits Per Sample not 4 or 8";
const char* const SReadColorMap = "Error reading tag Color Table Offset";
const char* const SRgbBits = "Error: Bits Per Sample (RGB) not 8";
const char* const SReadImageData = "Error reading image data";

// The bitmap form keeps sizes in 16-bit fields; larger pages are refused.
constexpr std::uint32_t MaxDimension = 65535;

enum class TKind { Bilevel, Greyscale, Palette, Rgb };
enum class TOutcome { Loaded, Abandoned, Skipped, Stop };

struct TColourTable {
  std::uint8_t red[256], green[256], blue[256];
  TColourTable() {
    for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = std::uint8_t(i);
  }
  void Set(int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    red[i] = r;
    green[i] = g;
    blue[i] = b;
  }
  TPalette Palette(int entries) const {
    TPalette palette(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) palette[std::size_t(i)] = RGBQuad(red[i], green[i], blue[i]);
    return palette;
  }
};

// The strips seen as one run of bytes, in strip order. Reads past the end
// of the data give zeros; sequential reads cost nothing to locate.
class TStripData {
 public:
  explicit TStripData(const TGraphicTiff& ifd) : ifd_(ifd), file_(ifd.Owner()) {}

  // Checks every strip against the file.
  bool Validate() const {
    for (std::size_t i = 0; i < ifd_.StripCount(); ++i) {
      const TTiffStrip s = *ifd_.Strip(i);
      if (!file_.Contains(s.Offset, s.ByteCount)) return false;
    }
    return true;
  }

  // Copies n bytes at `position` of the data into `out`.
  void Copy(std::uint8_t* out, std::uint64_t position, std::size_t n) {
    Seek(position);
    while (n > 0 && index_ < ifd_.StripCount()) {
      const std::uint64_t within = position - start_;
      const std::size_t take = std::size_t(std::min<std::uint64_t>(n, current_.ByteCount - within));
      // Validated against the file size; a file that shrank since reads as zeros.
      if (!file_.ReadBytes(current_.Offset + within, take, out)) std::memset(out, 0, take);
      out += take;
      position += take;
      n -= take;
      Seek(position);
    }
    if (n > 0) std::memset(out, 0, n);
  }

 private:
  // Makes the current strip the one holding `position` (or the end).
  void Seek(std::uint64_t position) {
    if (!loaded_ || position < start_) {
      index_ = 0;
      start_ = 0;
      Load();
    }
    while (index_ < ifd_.StripCount() && position - start_ >= current_.ByteCount) {
      start_ += current_.ByteCount;
      ++index_;
      Load();
    }
  }
  void Load() {
    loaded_ = true;
    if (index_ < ifd_.StripCount()) current_ = *ifd_.Strip(index_);
  }

  const TGraphicTiff& ifd_;
  const TFileTiff& file_;
  std::size_t index_ = 0;
  std::uint64_t start_ = 0;
  TTiffStrip current_{};
  bool loaded_ = false;
};

// TIFF samples R, G, B become the bitmap's B, G, R: `pixels` pixels from
// `src` to `dst` (distinct buffers).
void swapCopyScalar(std::uint8_t* dst, const std::uint8_t* src, std::size_t pixels) {
  for (std::size_t x = 0; x < pixels; ++x, dst += 3, src += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Five pixels per 16-byte shuffle; the 16th byte is rewritten by the next step.
__attribute__((target("ssse3"))) void swapCopySsse3(std::uint8_t* dst, const std::uint8_t* src, std::size_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  std::size_t left = pixels * 3;
  while (left >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
    src += 15;
    dst += 15;
    left -= 15;
  }
  swapCopyScalar(dst, src, left / 3);
}

void swapCopy(std::uint8_t* dst, const std::uint8_t* src, std::size_t pixels) {
  static const bool haveSsse3 = __builtin_cpu_supports("ssse3");
  if (haveSsse3)
    swapCopySsse3(dst, src, pixels);
  else
    swapCopyScalar(dst, src, pixels);
}
#else
void swapCopy(std::uint8_t* dst, const std::uint8_t* src, std::size_t pixels) { swapCopyScalar(dst, src, pixels); }
#endif

// One row of n bytes: the pixels within the width swapped, any rest copied.
void copyRow(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, int width, bool rgb) {
  if (!rgb) {
    std::memcpy(dst, src, n);
    return;
  }
  const std::size_t pixels = std::min(std::size_t(width), n / 3);
  swapCopy(dst, src, pixels);
  std::memcpy(dst + 3 * pixels, src + 3 * pixels, n - 3 * pixels);
}

// Rows are moved in blocks of about this many bytes, so that a block is still
// in the cache when its colours are swapped.
constexpr std::size_t kBlockBytes = 256 * 1024;

// Fills the bitmap's rows from the image data. The TIFF row size comes from
// the first strip; rows whose size is not a multiple of 4 are padded to one,
// and that padded run of rows is what the bitmap's rows are cut from.
void fillRows(TStripData& data, std::uint64_t tiffRow, TBitmap& bitmap, bool rgb) {
  const std::size_t stride = std::size_t(bitmap.Stride());
  const int height = bitmap.Height();
  const int width = bitmap.Width();
  const int blockRows = int(std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(stride, 1)));
  std::vector<std::uint8_t> block;
  if (tiffRow % 4 == 0) {
    // The data already has the bitmap's layout: straight into the pixels,
    // or through a cached block when the colours need swapping.
    if (rgb) block.resize(std::size_t(blockRows) * stride);
    for (int y0 = 0; y0 < height; y0 += blockRows) {
      const int rows = std::min(blockRows, height - y0);
      const std::uint64_t at = std::uint64_t(y0) * stride;
      if (!rgb) {
        data.Copy(bitmap.ScanLine(y0), at, std::size_t(rows) * stride);
        continue;
      }
      data.Copy(block.data(), at, std::size_t(rows) * stride);
      for (int i = 0; i < rows; ++i) copyRow(bitmap.ScanLine(y0 + i), block.data() + std::size_t(i) * stride, stride, width, true);
    }
    return;
  }
  const std::uint64_t padded = (tiffRow + 3) / 4 * 4;
  if (padded == stride) {
    // The usual case: one TIFF row per bitmap row, then padding.
    const std::size_t n = std::size_t(tiffRow);
    block.resize(std::size_t(blockRows) * n);
    for (int y0 = 0; y0 < height; y0 += blockRows) {
      const int rows = std::min(blockRows, height - y0);
      data.Copy(block.data(), std::uint64_t(y0) * tiffRow, std::size_t(rows) * n);
      for (int i = 0; i < rows; ++i) {
        std::uint8_t* row = bitmap.ScanLine(y0 + i);
        copyRow(row, block.data() + std::size_t(i) * n, n, width, rgb);
        std::memset(row + n, 0, stride - n);
      }
    }
    return;
  }
  // Rows of another size than the bitmap's: cut the padded run of `height`
  // rows into bitmap rows as it falls.
  const std::uint64_t paddedEnd = padded * std::uint64_t(height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    std::uint64_t linear = std::uint64_t(y) * stride;
    std::size_t done = 0;
    while (done < stride) {
      if (linear >= paddedEnd) {
        std::memset(row + done, 0, stride - done);
        break;
      }
      const std::uint64_t tiffY = linear / padded;
      const std::uint64_t column = linear % padded;
      const std::size_t span = std::size_t(std::min<std::uint64_t>(stride - done, padded - column));
      const std::size_t fromData = column < tiffRow ? std::size_t(std::min<std::uint64_t>(span, tiffRow - column)) : 0;
      if (fromData) data.Copy(row + done, tiffY * tiffRow + column, fromData);
      std::memset(row + done + fromData, 0, span - fromData);
      done += span;
      linear += span;
    }
    if (rgb) {
      const std::vector<std::uint8_t> copy(row, row + stride);
      copyRow(row, copy.data(), stride, width, true);
    }
  }
}

// XResolution or YResolution (RATIONAL) in ResolutionUnit (2 inch, the
// default; 3 centimetre; 1 none) as pixels per metre; 0 when absent or unusable.
int pixelsPerMetre(const TGraphicTiff& ifd, std::uint16_t tag) {
  const TTiffEntry* entry = ifd.FindEntry(tag);
  std::uint32_t numerator = 0, denominator = 0;
  if (!entry || entry->Type != TiffTypeRational || entry->Count < 1 || !ifd.Owner().Read32(entry->Value, numerator) ||
      !ifd.Owner().Read32(std::uint64_t(entry->Value) + 4, denominator) || denominator == 0)
    return 0;
  const TTiffEntry* unit = ifd.FindEntry(TagResolutionUnit);
  const std::uint32_t per = unit ? unit->Value : 2;
  const double value = double(numerator) / denominator * (per == 2 ? 1 / 0.0254 : per == 3 ? 100.0 : 0.0);
  return value >= 1 && value < 1e8 ? int(value + 0.5) : 0;
}

// Whether the page's pixels lie in strips, one interleaved row after
// another, with the samples a pixel of its kind has and no more.
bool readsAsRows(const TGraphicTiff& ifd, std::uint32_t samples) {
  if (ifd.FindEntry(TagTileOffsets) && !ifd.FindEntry(TagStripOffsets)) return false;
  const TTiffEntry* perPixel = ifd.FindEntry(TagSamplesPerPixel);
  if (perPixel && perPixel->Value > samples) return false;
  const TTiffEntry* planar = ifd.FindEntry(TagPlanarConfiguration);
  return !(planar && planar->Value == 2 && samples > 1);
}

// What reading a page needs once its fields have been checked.
struct TPagePlan {
  std::uint32_t width = 0, height = 0;
  TPixelFormat format = TPixelFormat::pf8bit;
  int bits = 0;
  bool rgb = false;
  std::uint64_t tiffRow = 0;
  TColourTable colours;
};

// Checks a page's fields and reports as reading it would; fills `plan` for a
// page that would load. Nothing is allocated for the pixels.
TOutcome planPage(const TGraphicTiff& ifd, const TDecodeLimits& limits, TPagePlan& plan, TTiffMessageSink& sink) {
  const TFileTiff& file = ifd.Owner();
  auto abandon = [&](const std::string& text) {
    sink.Message(text);
    return TOutcome::Abandoned;
  };

  const TTiffEntry* photometric = ifd.FindEntry(TagPhotometricInterpretation);
  if (!photometric) {
    sink.Message(SReadPhotometric);
    return TOutcome::Stop;
  }
  if (photometric->Value > 3) {
    sink.Message(SEvalPhotometric + std::to_string(photometric->Value));
    return TOutcome::Stop;
  }
  const TTiffEntry* bitsPerSample = ifd.FindEntry(TagBitsPerSample);
  TKind kind;
  if (photometric->Value <= 1) {
    if (!bitsPerSample || bitsPerSample->Value == 1)
      kind = TKind::Bilevel;
    else if (bitsPerSample->Value == 4 || bitsPerSample->Value == 8)
      kind = TKind::Greyscale;
    else
      return TOutcome::Skipped;
  } else {
    kind = photometric->Value == 3 ? TKind::Palette : TKind::Rgb;
  }

  const TTiffEntry* widthEntry = ifd.FindEntry(TagImageWidth);
  if (!widthEntry) return abandon(SReadWidth);
  const TTiffEntry* heightEntry = ifd.FindEntry(TagImageLength);
  if (!heightEntry) return abandon(SReadHeight);
  const TTiffEntry* compression = ifd.FindEntry(TagCompression);
  if (!compression) return abandon(SReadCompression);
  if (compression->Value != 1) {
    switch (kind) {
      case TKind::Bilevel: return abandon(TiffCompressedMessage("bilevel image"));
      case TKind::Greyscale: return abandon(TiffCompressedMessage("Gray Scale Image"));
      case TKind::Palette: return abandon(TiffCompressedMessage("ColorPaletImage"));
      case TKind::Rgb: return abandon(TiffCompressedMessage("RGB Full Color Image"));
    }
  }
  // Layouts the row copy below would read as garbage (tiles, separate
  // planes, extra samples such as alpha) are passed over like the deep grey
  // kinds, for the library reader to take.
  if (!readsAsRows(ifd, kind == TKind::Rgb ? 3 : 1)) return TOutcome::Skipped;

  TColourTable colours;
  int bits = 0;
  switch (kind) {
    case TKind::Bilevel:
      bits = 1;
      if (photometric->Value == 0) {  // WhiteIsZero
        colours.Set(0, 255, 255, 255);
        colours.Set(1, 0, 0, 0);
      } else {
        colours.Set(0, 0, 0, 0);
        colours.Set(1, 255, 255, 255);
      }
      break;
    case TKind::Greyscale:
      if (!bitsPerSample) return abandon(SReadBitsPerSample);
      if (bitsPerSample->Value != 4 && bitsPerSample->Value != 8) return abandon(SGreyBits);
      bits = int(bitsPerSample->Value);
      // The same ramp for both photometric values: 0 is always black.
      if (bits == 4)
        for (int i = 0; i < 16; ++i) {
          const auto v = std::uint8_t(i * 255 / 15);
          colours.Set(i, v, v, v);
        }
      break;
    case TKind::Palette: {
      if (!bitsPerSample) return abandon(SReadBitsPerSample);
      const TTiffEntry* colorMap = ifd.FindEntry(TagColorMap);
      if (!colorMap) return abandon(SReadColorMap);
      // The bitmap holds 1, 4 or 8 bits per palette index.
      if (bitsPerSample->Value != 1 && bitsPerSample->Value != 4 && bitsPerSample->Value != 8)
        return abandon(SReadImageData);
      bits = int(bitsPerSample->Value);
      const std::uint32_t n = colorMap->Count / 3;
      if (n >= 1 && n <= 256) {
        // n reds, n greens, n blues; 16-bit values of which the high byte counts.
        if (!file.Contains(colorMap->Value, std::uint64_t(n) * 6)) return abandon(SReadColorMap);
        for (std::uint32_t i = 0; i < n; ++i) {
          std::uint16_t r = 0, g = 0, b = 0;
          file.Read16(std::uint64_t(colorMap->Value) + 2 * i, r);
          file.Read16(std::uint64_t(colorMap->Value) + 2 * (n + i), g);
          file.Read16(std::uint64_t(colorMap->Value) + 2 * (2 * n + i), b);
          colours.Set(int(i), std::uint8_t(r >> 8), std::uint8_t(g >> 8), std::uint8_t(b >> 8));
        }
      }
      break;
    }
    case TKind::Rgb: {
      if (!bitsPerSample) return abandon(SReadBitsPerSample);
      std::uint32_t sample[3] = {bitsPerSample->Value, bitsPerSample->Value, bitsPerSample->Value};
      if (bitsPerSample->Count != 1) {
        for (std::uint32_t i = 0; i < 3; ++i) {
          if (i >= bitsPerSample->Count) {
            sample[i] = 0;
          } else if (!ifd.ReadValue(*bitsPerSample, i, sample[i])) {
            return abandon(SReadBitsPerSample);
          }
        }
      }
      if (sample[0] != 8 || sample[1] != 8 || sample[2] != 8) return abandon(SRgbBits);
      bits = 24;
      break;
    }
  }

  const std::uint32_t width = widthEntry->Value;
  const std::uint32_t height = heightEntry->Value;
  if (width == 0 || height == 0 || width > MaxDimension || height > MaxDimension) return abandon(SReadImageData);
  // Uncompressed rows must be in the file; a page that claims more than the
  // file holds is refused before the bitmap is allocated.
  const std::uint64_t naturalRow = (std::uint64_t(width) * std::uint64_t(bits) + 7) / 8;
  if (naturalRow * height > file.FileSize()) return abandon(SReadImageData);
  if (!limits.Allows(width, height)) return abandon(PictureTooLargeMessage(width, height, limits));

  TStripData data(ifd);
  if (ifd.StripTableOutsideFile() || !data.Validate()) return abandon(SReadImageData);

  // TIFF row size: the first strip's bytes over the rows it holds.
  std::uint64_t tiffRow = naturalRow;
  if (const auto first = ifd.Strip(0)) {
    std::uint64_t rowsPerStrip = height;
    if (const TTiffEntry* rps = ifd.FindEntry(TagRowsPerStrip); rps && rps->Value != 0)
      rowsPerStrip = std::min<std::uint64_t>(rps->Value, height);
    tiffRow = first->ByteCount / rowsPerStrip;
  }

  plan.width = width;
  plan.height = height;
  plan.bits = bits;
  plan.rgb = kind == TKind::Rgb;
  plan.tiffRow = tiffRow;
  plan.colours = colours;
  plan.format = bits == 1   ? TPixelFormat::pf1bit
                : bits == 4 ? TPixelFormat::pf4bit
                : bits == 8 ? TPixelFormat::pf8bit
                            : TPixelFormat::pf24bit;
  return TOutcome::Loaded;
}

// Reads a planned page's pixels into the bitmap.
void decodePage(const TGraphicTiff& ifd, const TPagePlan& plan, TBitmap& bitmap) {
  TStripData data(ifd);
  // Every byte of every row is written below, so a bitmap that already has
  // this geometry takes the page in its own memory (reading a series of
  // same-sized pages or files then costs no new pixel memory).
  const bool reuse = bitmap.Width() == int(plan.width) && bitmap.Height() == int(plan.height) &&
                     bitmap.PixelFormat() == plan.format;
  TBitmap result;
  TBitmap& target = reuse ? bitmap : result;
  if (!reuse) result.Reset(int(plan.width), int(plan.height), plan.format);
  target.SetPalette(plan.bits <= 8 ? plan.colours.Palette(1 << plan.bits) : TPalette{});
  target.SetResolution(pixelsPerMetre(ifd, TagXResolution), pixelsPerMetre(ifd, TagYResolution));
  fillRows(data, plan.tiffRow, target, plan.rgb);
  if (!reuse) bitmap = std::move(result);
}

}  // namespace

bool ReadTiffIntoBitmap(const TFileTiff& file, TBitmap& bitmap, TTiffMessageSink& sink, const TDecodeLimits& limits) {
  if (!file.Valid()) {
    sink.Message("<" + file.FileName() + "> is not a valid TIFF file");
    return false;
  }
  // The pages are checked in file order, with the messages reading each would
  // give, but only the last page that loads is decoded: it is the one left in
  // the bitmap, and a file of many pages costs no more than its last.
  bool reported = false;
  std::vector<std::size_t> loadable;
  TPagePlan plan, shown;
  for (std::size_t i = 0; i < file.Count(); ++i) {
    const TOutcome outcome = planPage(file.Image(i), limits, plan, sink);
    if (outcome == TOutcome::Loaded) {
      loadable.push_back(i);
      shown = plan;
    }
    if (outcome == TOutcome::Skipped) sink.PageSkipped();
    if (outcome == TOutcome::Abandoned || outcome == TOutcome::Stop) reported = true;
    if (outcome == TOutcome::Stop) break;
  }
  // The reader reports and never raises: a page the memory cannot hold is
  // abandoned like any other, and the loadable page before it is shown.
  while (!loadable.empty()) {
    const std::size_t page = loadable.back();
    loadable.pop_back();
    try {
      decodePage(file.Image(page), shown, bitmap);
      return !reported;
    } catch (const std::bad_alloc&) {
      sink.Message("Out of memory");
    } catch (const std::exception& e) {
      sink.Message(e.what());
    }
    reported = true;
    if (!loadable.empty()) planPage(file.Image(loadable.back()), limits, shown, sink);
  }
  return false;
}

bool ReadTiffIntoBitmap(const std::string& fileName, TBitmap& bitmap, TTiffMessageSink& sink,
                        const TDecodeLimits& limits) {
  TFileTiff file;
  file.SetFileName(fileName);
  return ReadTiffIntoBitmap(file, bitmap, sink, limits);
}

}  // namespace lumeno
