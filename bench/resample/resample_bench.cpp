// Stretch on a 3000 x 2000 photo-like picture: shrinking to 600 x 400 and
// enlarging to 6000 x 4000 with each filter, the plain stretched copy, and
// the quarter and half turns for scale.
#include <benchmark/benchmark.h>

#include "../jpeg/synthetic_photo.h"
#include "convert/transforms.h"

using namespace lumeno;

namespace {

const TBitmap& photo() {
  static const TBitmap picture = bench::MakeSyntheticPhoto(3000, 2000);
  return picture;
}

void BM_Stretch(benchmark::State& state) {
  const TResampleFilter& filter = ResampleFilters[std::size_t(state.range(0))];
  const int w = int(state.range(1)), h = int(state.range(2));
  for (auto _ : state) {
    TBitmap dst(w, h);
    Stretch(photo(), dst, filter);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  state.SetLabel(filter.Name);
  state.SetItemsProcessed(state.iterations() * 3000LL * 2000LL);
}
BENCHMARK(BM_Stretch)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {600}, {400}})
    ->Args({6, 6000, 4000})
    ->Args({0, 6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StretchDraw(benchmark::State& state) {
  for (auto _ : state) {
    TBitmap dst(int(state.range(0)), int(state.range(1)));
    StretchDraw(photo(), dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
}
BENCHMARK(BM_StretchDraw)->Args({600, 400})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate(benchmark::State& state) {
  for (auto _ : state) {
    TBitmap image = photo();
    if (state.range(0) == 90)
      Rotate90Anticlockwise(image);
    else
      Rotate180(image);
    benchmark::DoNotOptimize(image.ScanLine(0));
  }
}
BENCHMARK(BM_Rotate)->Arg(90)->Arg(180)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
