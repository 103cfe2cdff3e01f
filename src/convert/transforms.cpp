#include "convert/transforms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The resampling sums must come out exactly as one multiply and one add per
// contributor in 32-bit floats: no fused multiply-add, no wider intermediates.
// x86-64 without FMA targets gives exactly that, and the SSE paths below use
// separate multiply and add instructions, lane by lane the scalar operations.

namespace lumeno {

// ---------------------------------------------------------------- kernels

float BoxFilter(float t) { return (t > -0.5f && t <= 0.5f) ? 1.0f : 0.0f; }

float TriangleFilter(float t) {
  t = std::fabs(t);
  return t < 1.0f ? 1.0f - t : 0.0f;
}

float HermiteFilter(float t) {
  t = std::fabs(t);
  if (t < 1.0f) return 2.0f * (t * t * t) - 3.0f * (t * t) + 1.0f;
  return 0.0f;
}

float BellFilter(float t) {
  t = std::fabs(t);
  if (t < 0.5f) return 0.75f - t * t;
  if (t < 1.5f) {
    const float u = t - 1.5f;
    return 0.5f * (u * u);
  }
  return 0.0f;
}

float SplineFilter(float t) {
  t = std::fabs(t);
  if (t < 1.0f) {
    const float tt = t * t;
    return 0.5f * (tt * t) - tt + 2.0f / 3.0f;
  }
  if (t < 2.0f) {
    const float u = 2.0f - t;
    return (u * u * u) / 6.0f;
  }
  return 0.0f;
}

namespace {
float sinc(float x) {
  if (x == 0.0f) return 1.0f;
  x *= 3.14159265358979323846f;
  return std::sin(x) / x;
}
}  // namespace

float Lanczos3Filter(float t) {
  if (std::fabs(t) < 3.0f) return sinc(t) * sinc(t / 3.0f);
  return 0.0f;
}

float MitchellFilter(float t) {
  t = std::fabs(t);
  const float tt = t * t;
  if (t < 1.0f) return (7.0f * (tt * t) - 12.0f * tt + 16.0f / 3.0f) / 6.0f;
  if (t < 2.0f) return (-(7.0f / 3.0f) * (tt * t) + 12.0f * tt - 20.0f * t + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

const std::array<TResampleFilter, 7> ResampleFilters = {{
    {"Box", BoxFilter, 0.5f},
    {"Triangle", TriangleFilter, 1.0f},
    {"Hermite", HermiteFilter, 1.0f},
    {"Bell", BellFilter, 1.5f},
    {"B-Spline", SplineFilter, 2.0f},
    {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f},
}};

namespace {
std::string lowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

const TResampleFilter* FindResampleFilter(const std::string& name) {
  const std::string wanted = lowerCase(name);
  for (const TResampleFilter& f : ResampleFilters)
    if (lowerCase(f.Name) == wanted) return &f;
  return nullptr;
}

namespace {

// ---------------------------------------------------------------- threads

// Runs body(first, last) over [0, count) split into bands, one per core, on
// the calling thread as well. Small jobs stay on one thread.
template <class Body>
void parallelBands(int count, long long workPerItem, const Body& body) {
  if (count <= 0) return;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Below about 2^16 operations a band, starting a thread costs more than it saves.
  const long long total = static_cast<long long>(count) * std::max(1LL, workPerItem);
  int bands = int(std::min<long long>({(long long)cores, (long long)count, std::max(1LL, total >> 16)}));
  if (bands <= 1) {
    body(0, count);
    return;
  }
  std::exception_ptr failure;
  std::mutex failureLock;
  auto run = [&](int band) {
    const int first = int(static_cast<long long>(count) * band / bands);
    const int last = int(static_cast<long long>(count) * (band + 1) / bands);
    try {
      body(first, last);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(std::size_t(bands - 1));
  try {
    for (int band = 1; band < bands; ++band) threads.emplace_back(run, band);
  } catch (...) {
    // No more threads to be had: the rest of the bands run here.
    for (int band = int(threads.size()) + 1; band < bands; ++band) run(band);
  }
  run(0);
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- contributors

struct TContributor {
  std::int32_t pixel;
  float weight;
};

// For each output sample i, contributors [first[i], first[i + 1]) of `list`.
struct TContributorList {
  std::vector<std::size_t> first;
  std::vector<TContributor> list;
};

float passScale(int srcSize, int dstSize) {
  // (dst - 1) / (src - 1) puts the first and last output samples on the
  // first and last source samples. A one-sample source, or a one-sample
  // output (whose scale would be 0 and divide by zero below), uses dst / src.
  if (srcSize == 1 || dstSize == 1) return float(dstSize) / float(srcSize);
  return float(dstSize - 1) / float(srcSize - 1);
}

int mirrorIndex(int j, int size) {
  int n = j;
  if (j < 0)
    n = -j;
  else if (j >= size)
    n = size - j + size - 1;
  // A support wider than the source mirrors past its far edge: take the edge sample.
  return std::clamp(n, 0, size - 1);
}

TContributorList buildContributors(int srcSize, int dstSize, TResampleFunction filter, float fwidth) {
  TContributorList c;
  c.first.reserve(std::size_t(dstSize) + 1);
  const float scale = passScale(srcSize, dstSize);
  auto add = [&](int j, float weight) {
    if (weight == 0.0f) return;
    c.list.push_back({mirrorIndex(j, srcSize), weight});
  };
  if (scale < 1.0f) {
    const float width = fwidth / scale;
    const float fscale = 1.0f / scale;
    c.list.reserve(std::size_t(dstSize) * std::size_t(2.0f * width + 1.0f));
    for (int i = 0; i < dstSize; ++i) {
      c.first.push_back(c.list.size());
      const float center = float(i) / scale;
      const int left = int(std::floor(center - width));
      const int right = int(std::ceil(center + width));
      for (int j = left; j <= right; ++j) add(j, filter((center - float(j)) / fscale) / fscale);
    }
  } else {
    c.list.reserve(std::size_t(dstSize) * std::size_t(2.0f * fwidth + 1.0f));
    for (int i = 0; i < dstSize; ++i) {
      c.first.push_back(c.list.size());
      const float center = float(i) / scale;
      const int left = int(std::floor(center - fwidth));
      const int right = int(std::ceil(center + fwidth));
      for (int j = left; j <= right; ++j) add(j, filter(center - float(j)));
    }
  }
  c.first.push_back(c.list.size());
  return c;
}

// ---------------------------------------------------------------- rows

// Channel byte of a sum: above 255 gives 255, below 0 gives 0, else the
// nearest integer, halves to even (the default rounding mode).
std::uint8_t channelByte(float sum) {
  if (sum > 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return std::uint8_t(std::nearbyint(sum));
}

// Row y of `bitmap` as blue, green, red, 0 floats per pixel.
void loadRowAsFloats(const TBitmap& bitmap, int y, float* out) {
  const int w = bitmap.Width();
  const std::uint8_t* row = bitmap.ScanLine(y);
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf24bit:
      for (int x = 0; x < w; ++x) {
        out[4 * x] = row[3 * x];
        out[4 * x + 1] = row[3 * x + 1];
        out[4 * x + 2] = row[3 * x + 2];
        out[4 * x + 3] = 0.0f;
      }
      break;
    case TPixelFormat::pf32bit:
      for (int x = 0; x < w; ++x) {
        out[4 * x] = row[4 * x];
        out[4 * x + 1] = row[4 * x + 1];
        out[4 * x + 2] = row[4 * x + 2];
        out[4 * x + 3] = 0.0f;
      }
      break;
    default:
      for (int x = 0; x < w; ++x) {
        const TColor c = bitmap.GetPixel(x, y);
        out[4 * x] = GetBValue(c);
        out[4 * x + 1] = GetGValue(c);
        out[4 * x + 2] = GetRValue(c);
        out[4 * x + 3] = 0.0f;
      }
      break;
  }
}

// One output pixel of the first pass: blue, green, red bytes.
void sumPixel(const float* row, const TContributor* c, const TContributor* end, std::uint8_t* out) {
#if defined(__SSE2__)
  __m128 sum = _mm_setzero_ps();
  for (; c != end; ++c) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(row + 4 * std::size_t(c->pixel)), _mm_set1_ps(c->weight)));
  sum = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  alignas(16) std::int32_t bytes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_cvtps_epi32(sum));
  out[0] = std::uint8_t(bytes[0]);
  out[1] = std::uint8_t(bytes[1]);
  out[2] = std::uint8_t(bytes[2]);
#else
  float b = 0.0f, g = 0.0f, r = 0.0f;
  for (; c != end; ++c) {
    const float* p = row + 4 * std::size_t(c->pixel);
    b = b + p[0] * c->weight;
    g = g + p[1] * c->weight;
    r = r + p[2] * c->weight;
  }
  out[0] = channelByte(b);
  out[1] = channelByte(g);
  out[2] = channelByte(r);
#endif
}

// sum[x] += bytes[x] * weight over a whole row.
void accumulateRow(float* sum, const std::uint8_t* bytes, float weight, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128 w = _mm_set1_ps(weight);
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= n; x += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x));
    const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
    const __m128 f0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
    const __m128 f1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
    const __m128 f2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
    const __m128 f3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
    _mm_storeu_ps(sum + x, _mm_add_ps(_mm_loadu_ps(sum + x), _mm_mul_ps(f0, w)));
    _mm_storeu_ps(sum + x + 4, _mm_add_ps(_mm_loadu_ps(sum + x + 4), _mm_mul_ps(f1, w)));
    _mm_storeu_ps(sum + x + 8, _mm_add_ps(_mm_loadu_ps(sum + x + 8), _mm_mul_ps(f2, w)));
    _mm_storeu_ps(sum + x + 12, _mm_add_ps(_mm_loadu_ps(sum + x + 12), _mm_mul_ps(f3, w)));
  }
#endif
  for (; x < n; ++x) sum[x] = sum[x] + float(bytes[x]) * weight;
}

// Channel bytes of a row of sums.
void storeRow(const float* sum, std::uint8_t* out, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps(255.0f);
  for (; x + 16 <= n; x += 16) {
    auto ints = [&](int at) {
      return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(sum + x + at), lo), hi));
    };
    const __m128i a = _mm_packs_epi32(ints(0), ints(4));
    const __m128i b = _mm_packs_epi32(ints(8), ints(12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(a, b));
  }
#endif
  for (; x < n; ++x) out[x] = channelByte(sum[x]);
}

// Blue, green, red bytes into row y of a bitmap of any depth.
void storeColours(TBitmap& bitmap, int y, const std::uint8_t* bgr) {
  const int w = bitmap.Width();
  std::uint8_t* row = bitmap.ScanLine(y);
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf24bit:
      std::memcpy(row, bgr, std::size_t(w) * 3);
      break;
    case TPixelFormat::pf32bit:
      for (int x = 0; x < w; ++x) {
        row[4 * x] = bgr[3 * x];
        row[4 * x + 1] = bgr[3 * x + 1];
        row[4 * x + 2] = bgr[3 * x + 2];
        row[4 * x + 3] = 0;
      }
      break;
    default:
      for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, RGB(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]));
      break;
  }
}

// Buffers of floats aligned for the vector loads.
struct TFloatRow {
  explicit TFloatRow(std::size_t n) : storage(n + 4) {
    auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    data = storage.data() + ((16 - address % 16) % 16) / sizeof(float);
  }
  std::vector<float> storage;
  float* data;
};

}  // namespace

// ---------------------------------------------------------------- Stretch

void Stretch(const TBitmap& Src, TBitmap& Dst, TResampleFunction Filter, float FWidth) {
  const int srcW = Src.Width(), srcH = Src.Height();
  if (srcW < 1 || srcH < 1) throw ETransformError(SSourceTooSmall);
  const int dstW = Dst.Width(), dstH = Dst.Height();
  if (dstW < 1 || dstH < 1) return;

  // First pass: rows of the source across to the destination's width, into
  // the work image (blue, green, red bytes; dstW x srcH).
  const std::size_t workStride = std::size_t(dstW) * 3;
  TPixelBuffer work(workStride * std::size_t(srcH));
  {
    const TContributorList columns = buildContributors(srcW, dstW, Filter, FWidth);
    const long long perRow = static_cast<long long>(columns.list.size()) + srcW;
    parallelBands(srcH, perRow, [&](int first, int last) {
      TFloatRow row(std::size_t(srcW) * 4);
      for (int k = first; k < last; ++k) {
        loadRowAsFloats(Src, k, row.data);
        std::uint8_t* out = work.data() + std::size_t(k) * workStride;
        for (int i = 0; i < dstW; ++i)
          sumPixel(row.data, columns.list.data() + columns.first[i], columns.list.data() + columns.first[i + 1],
                   out + 3 * std::size_t(i));
      }
    });
  }

  // Second pass: down the work image's columns to the destination's height,
  // a whole row of sums at a time.
  const TContributorList rows = buildContributors(srcH, dstH, Filter, FWidth);
  const long long perRow = static_cast<long long>(rows.list.size() / std::size_t(dstH) + 1) * dstW * 3;
  parallelBands(dstH, perRow, [&](int first, int last) {
    std::vector<float> sum(workStride);
    std::vector<std::uint8_t> bytes(workStride);
    for (int i = first; i < last; ++i) {
      std::fill(sum.begin(), sum.end(), 0.0f);
      for (std::size_t c = rows.first[i]; c < rows.first[i + 1]; ++c)
        accumulateRow(sum.data(), work.data() + std::size_t(rows.list[c].pixel) * workStride, rows.list[c].weight,
                      int(workStride));
      if (Dst.PixelFormat() == TPixelFormat::pf24bit) {
        storeRow(sum.data(), Dst.ScanLine(i), int(workStride));
      } else {
        storeRow(sum.data(), bytes.data(), int(workStride));
        storeColours(Dst, i, bytes.data());
      }
    }
  });
}

// ---------------------------------------------------------------- plain stretch

void StretchDraw(const TBitmap& source, TBitmap& dest) {
  const int sw = source.Width(), sh = source.Height();
  const int dw = dest.Width(), dh = dest.Height();
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  // The source pixel under the centre of each destination pixel.
  std::vector<int> columns(static_cast<std::size_t>(dw));
  for (int x = 0; x < dw; ++x) columns[x] = int((2 * static_cast<long long>(x) + 1) * sw / (2 * static_cast<long long>(dw)));
  const bool sameIndexed = source.IsIndexed() && source.PixelFormat() == dest.PixelFormat() &&
                           source.Palette() == dest.Palette();
  const TPixelFormat sf = source.PixelFormat(), df = dest.PixelFormat();
  const bool direct = (sf == TPixelFormat::pf24bit || sf == TPixelFormat::pf32bit) &&
                      (df == TPixelFormat::pf24bit || df == TPixelFormat::pf32bit);
  parallelBands(dh, dw, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int sy = int((2 * static_cast<long long>(y) + 1) * sh / (2 * static_cast<long long>(dh)));
      if (direct) {
        const int sb = sf == TPixelFormat::pf24bit ? 3 : 4, db = df == TPixelFormat::pf24bit ? 3 : 4;
        const std::uint8_t* in = source.ScanLine(sy);
        std::uint8_t* out = dest.ScanLine(y);
        for (int x = 0; x < dw; ++x) {
          const std::uint8_t* p = in + std::size_t(columns[x]) * sb;
          std::uint8_t* q = out + std::size_t(x) * db;
          q[0] = p[0];
          q[1] = p[1];
          q[2] = p[2];
          if (db == 4) q[3] = sb == 4 ? p[3] : 0;
        }
      } else if (sameIndexed) {
        for (int x = 0; x < dw; ++x) dest.SetIndex(x, y, source.GetIndex(columns[x], sy));
      } else {
        for (int x = 0; x < dw; ++x) dest.SetPixel(x, y, source.GetPixel(columns[x], sy));
      }
    }
  });
}

void ResizeBitmap(TBitmap& image, int width, int height, const TResampleFilter* filter) {
  TBitmap result(width, height, image.PixelFormat());
  if (image.IsIndexed() && !image.Palette().empty()) result.SetPalette(image.Palette());
  if (filter)
    Stretch(image, result, *filter);
  else
    StretchDraw(image, result);
  image = std::move(result);
}

// ---------------------------------------------------------------- rotations

namespace {

int subByteIndex(const std::uint8_t* row, int x, int bits) {
  const int perByte = 8 / bits;
  const int shift = 8 - bits * (x % perByte + 1);  // first pixel in the high bits
  return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

void setSubByteIndex(std::uint8_t* row, int x, int bits, int index) {
  const int perByte = 8 / bits;
  const int shift = 8 - bits * (x % perByte + 1);
  const int mask = ((1 << bits) - 1) << shift;
  std::uint8_t& b = row[x / perByte];
  b = std::uint8_t((b & ~mask) | ((index << shift) & mask));
}

template <int Bytes>
void turnWholePixels(const TBitmap& src, TBitmap& dst) {
  // dst(X, Y) = src(W - 1 - Y, X), in tiles so that both sides stay in cache.
  const int w = src.Width(), h = src.Height();
  constexpr int kTile = 64;
  parallelBands((w + kTile - 1) / kTile, static_cast<long long>(kTile) * h, [&](int firstTile, int lastTile) {
    for (int y0 = firstTile * kTile; y0 < std::min(w, lastTile * kTile); y0 += kTile) {
      for (int x0 = 0; x0 < h; x0 += kTile) {
        const int y1 = std::min(w, y0 + kTile), x1 = std::min(h, x0 + kTile);
        for (int Y = y0; Y < y1; ++Y) {
          std::uint8_t* out = dst.ScanLine(Y);
          const std::size_t sx = std::size_t(w - 1 - Y) * Bytes;
          for (int X = x0; X < x1; ++X) std::memcpy(out + std::size_t(X) * Bytes, src.ScanLine(X) + sx, Bytes);
        }
      }
    }
  });
}

}  // namespace

void Rotate90Anticlockwise(TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  TBitmap turned(h, w, bitmap.PixelFormat());
  // The palette goes across unchanged (an indexed bitmap without one has the
  // depth's default palette, which the new bitmap already holds).
  if (bitmap.IsIndexed() && !bitmap.Palette().empty()) turned.SetPalette(bitmap.Palette());
  if (w > 0 && h > 0) {
    const int bits = bitmap.BitsPerPixel();
    switch (bits) {
      case 8: turnWholePixels<1>(bitmap, turned); break;
      case 16: turnWholePixels<2>(bitmap, turned); break;
      case 24: turnWholePixels<3>(bitmap, turned); break;
      case 32: turnWholePixels<4>(bitmap, turned); break;
      default:
        // 1 and 4 bits: pixel by pixel, merged into the destination bytes.
        for (int Y = 0; Y < w; ++Y) {
          std::uint8_t* out = turned.ScanLine(Y);
          for (int X = 0; X < h; ++X) setSubByteIndex(out, X, bits, subByteIndex(bitmap.ScanLine(X), w - 1 - Y, bits));
        }
        break;
    }
  }
  bitmap = std::move(turned);
}

void Rotate180(TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  // A new bitmap of the class's default depth, drawn mirrored both ways.
  TBitmap turned(w, h, TPixelFormat::pf24bit);
  parallelBands(h, w, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      std::uint8_t* out = turned.ScanLine(y);
      const int sy = h - 1 - y;
      const std::uint8_t* in = bitmap.ScanLine(sy);
      switch (bitmap.PixelFormat()) {
        case TPixelFormat::pf24bit:
          for (int x = 0; x < w; ++x) std::memcpy(out + 3 * std::size_t(x), in + 3 * std::size_t(w - 1 - x), 3);
          break;
        case TPixelFormat::pf32bit:
          for (int x = 0; x < w; ++x) std::memcpy(out + 3 * std::size_t(x), in + 4 * std::size_t(w - 1 - x), 3);
          break;
        default:
          for (int x = 0; x < w; ++x) {
            const TColor c = bitmap.GetPixel(w - 1 - x, sy);
            out[3 * x] = GetBValue(c);
            out[3 * x + 1] = GetGValue(c);
            out[3 * x + 2] = GetRValue(c);
          }
          break;
      }
    }
  });
  bitmap = std::move(turned);
}

void Rotate90Clockwise(TBitmap& bitmap) {
  Rotate90Anticlockwise(bitmap);
  Rotate180(bitmap);
}

bool RotateClockwise(TBitmap& bitmap, int degrees) {
  switch (degrees) {
    case 90: Rotate90Clockwise(bitmap); return true;
    case 180: Rotate180(bitmap); return true;
    case 270: Rotate90Anticlockwise(bitmap); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- crop

TBitmap CropBitmap(const TBitmap& image, TRect area) {
  const int left = std::clamp(std::min(area.Left, area.Right), 0, image.Width());
  const int right = std::clamp(std::max(area.Left, area.Right), 0, image.Width());
  const int top = std::clamp(std::min(area.Top, area.Bottom), 0, image.Height());
  const int bottom = std::clamp(std::max(area.Top, area.Bottom), 0, image.Height());
  TBitmap part(right - left, bottom - top, image.PixelFormat());
  if (image.IsIndexed() && !image.Palette().empty()) part.SetPalette(image.Palette());
  const int bits = image.BitsPerPixel();
  for (int y = top; y < bottom && right > left; ++y) {
    const std::uint8_t* in = image.ScanLine(y);
    std::uint8_t* out = part.ScanLine(y - top);
    if (bits >= 8) {
      std::memcpy(out, in + std::size_t(left) * (bits / 8), std::size_t(right - left) * (bits / 8));
    } else {
      for (int x = left; x < right; ++x) setSubByteIndex(out, x - left, bits, subByteIndex(in, x, bits));
    }
  }
  return part;
}

// ---------------------------------------------------------------- invert

void InvertBitmap(TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w < 1 || h < 1) return;
  const TPixelFormat format = bitmap.PixelFormat();
  if (bitmap.IsIndexed()) {
    // The complement of each palette colour, mapped back to the palette.
    const int entries = 1 << bitmap.BitsPerPixel();
    const TPalette& palette = bitmap.Palette();
    if (palette.empty()) return;
    std::vector<int> map(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
      TColor c = clBlack;  // an index past the palette reads black
      if (std::size_t(i) < palette.size()) c = RGB(palette[i].Red, palette[i].Green, palette[i].Blue);
      map[i] = std::max(0, NearestPaletteIndex(palette, c ^ 0xFFFFFFu));
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bitmap.SetIndex(x, y, map[bitmap.GetIndex(x, y)]);
    return;
  }
  parallelBands(h, w, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      std::uint8_t* row = bitmap.ScanLine(y);
      switch (format) {
        case TPixelFormat::pf15bit:
          // Complementing the 5-bit fields complements the widened colour exactly.
          for (int x = 0; x < w; ++x) row[2 * x] ^= 0xFF, row[2 * x + 1] ^= 0x7F;
          break;
        case TPixelFormat::pf16bit:
          for (int x = 0; x < 2 * w; ++x) row[x] ^= 0xFF;
          break;
        case TPixelFormat::pf24bit:
          for (int x = 0; x < 3 * w; ++x) row[x] ^= 0xFF;
          break;
        case TPixelFormat::pf32bit:
          // The fourth byte is no colour: left as it is.
          for (int x = 0; x < w; ++x) row[4 * x] ^= 0xFF, row[4 * x + 1] ^= 0xFF, row[4 * x + 2] ^= 0xFF;
          break;
        default:
          break;
      }
    }
  });
}

// ---------------------------------------------------------------- command-line steps

void ApplyTransformSteps(TBitmap& bitmap, const TTransformSteps& steps) {
  if (steps.width > 0 && steps.height > 0) ResizeBitmap(bitmap, steps.width, steps.height, steps.filter);
  if (steps.rotateDegrees) RotateClockwise(bitmap, steps.rotateDegrees);
  if (steps.invert) InvertBitmap(bitmap);
}

}  // namespace lumeno
