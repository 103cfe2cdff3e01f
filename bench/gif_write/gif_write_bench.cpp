// GIF writing speed on one generated 12-megapixel photo-like picture.
//   gif_write_bench [--write-photo FILE.ppm] [benchmark flags]
// --write-photo writes the picture as a binary PPM and exits, so a script can
// time another program on exactly the same pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "formats/gif/colorreduction.h"
#include "formats/gif/gifencoder.h"

#ifdef LUMENO_BENCH_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using namespace lumeno;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth shading, a few soft shapes, fine texture and sensor-like noise:
// many distinct colours, clustered as in a photograph.
const TBitmap& Photo() {
  static const TBitmap photo = [] {
    TBitmap bmp(kWidth, kHeight, TPixelFormat::pf24bit);
    std::mt19937 rng(12345);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* p = bmp.ScanLine(y);
      const float fy = float(y) / kHeight;
      for (int x = 0; x < kWidth; ++x, p += 3) {
        const float fx = float(x) / kWidth;
        // sky to ground
        float r = 70 + 120 * fy, g = 120 + 60 * std::sin(3.1f * fy), b = 220 - 150 * fy;
        // a sun and two hills
        const float dx = fx - 0.7f, dy = fy - 0.25f;
        const float sun = std::exp(-(dx * dx + dy * dy) * 60.0f);
        r += 160 * sun;
        g += 120 * sun;
        if (fy > 0.55f + 0.1f * std::sin(7.0f * fx)) {
          r = 40 + 60 * fx + 30 * std::sin(40.0f * fx + 13.0f * fy);
          g = 90 + 70 * (1 - fy) + 25 * std::sin(55.0f * fy);
          b = 30 + 20 * fx;
        }
        // texture
        const float t = 12 * std::sin(0.11f * x + 0.07f * y) * std::sin(0.05f * y);
        auto clamp = [](float v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
        p[2] = clamp(r + t + noise(rng));
        p[1] = clamp(g + t + noise(rng));
        p[0] = clamp(b + t + noise(rng));
      }
    }
    return bmp;
  }();
  return photo;
}

std::vector<std::uint8_t> Indices(const TBitmap& reduced) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(reduced.Width()) * reduced.Height());
  for (int y = 0; y < reduced.Height(); ++y)
    out.insert(out.end(), reduced.ScanLine(y), reduced.ScanLine(y) + reduced.Width());
  return out;
}

const std::vector<std::uint8_t>& ReducedIndices() {
  static const std::vector<std::uint8_t> indices =
      Indices(ReduceColors(Photo(), TColorReduction::rmQuantize, TDitherMode::dmFloydSteinberg));
  return indices;
}

void BM_OctreeFloydSteinbergLZW(benchmark::State& state) {
  const TBitmap& photo = Photo();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const TBitmap reduced =
        ReduceColors(photo, TColorReduction::rmQuantize, TDitherMode::dmFloydSteinberg);
    TBytes out;
    out.reserve(std::size_t(kWidth) * kHeight);
    std::vector<std::uint8_t> rows = Indices(reduced);
    const int colors = int(reduced.Palette().size());
    WriteLZWImageData(out, rows.data(), kWidth, kHeight, colors, ColorTableBits(colors));
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // (every benchmark reports the same counters, as the CSV output requires)
  state.counters["bytes"] = double(bytes);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_OctreeFloydSteinbergLZW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OctreePalette(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CreateOptimizedPaletteFromBitmap(Photo(), 256, 8, false));
  state.counters["bytes"] = 0;
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_OctreePalette)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LZWEncode(benchmark::State& state) {
  const auto& indices = ReducedIndices();
  std::size_t bytes = 0;
  for (auto _ : state) {
    TBytes out;
    out.reserve(indices.size());
    WriteLZWImageData(out, indices.data(), kWidth, kHeight, 256, 8);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(bytes);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LZWEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

#ifdef LUMENO_BENCH_GIFLIB
int AppendToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<TBytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// giflib writes the whole file; the header, table and descriptor are a few
// hundred bytes, so the time is its LZW encoder's.
void BM_GiflibLZWEncode(benchmark::State& state) {
  const auto& indices = ReducedIndices();
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
  std::size_t bytes = 0;
  for (auto _ : state) {
    TBytes out;
    out.reserve(indices.size());
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
    ColorMapObject* map = GifMakeMapObject(256, colors);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
    for (int y = 0; y < kHeight; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + std::size_t(y) * kWidth), kWidth);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(bytes);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GiflibLZWEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
#endif

bool WritePhoto(const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
  std::vector<std::uint8_t> row(std::size_t(kWidth) * 3);
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* p = Photo().ScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      row[3 * x] = p[3 * x + 2];
      row[3 * x + 1] = p[3 * x + 1];
      row[3 * x + 2] = p[3 * x];
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-photo") == 0) return WritePhoto(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  Photo();  // generated once, outside every timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
