// Decoding a 12-megapixel photo-like JPEG (4000 x 3000, quality 90, made by
// our own encoder in the set-up) into a control's picture, with the option
// sets the program's windows use, and encoding it back.
#include <benchmark/benchmark.h>

#include "formats/jpeg/jpegimage.h"
#include "synthetic_photo.h"

namespace {

using namespace lumeno;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const TBitmap& photo() {
  static const TBitmap bitmap = bench::MakeSyntheticPhoto(kWidth, kHeight);
  return bitmap;
}

const TBytes& photoJpeg() {
  static const TBytes bytes = [] {
    TCustomJPEGImage encoder;
    encoder.SetQuality(90);
    encoder.Picture().SetGraphic(std::make_unique<TBitmap>(photo()));
    TBytes out;
    encoder.SaveToStream(out);
    return out;
  }();
  return bytes;
}

void decode(benchmark::State& state, TNumOfColors colours, int progressStep) {
  const TBytes& jpeg = photoJpeg();
  TCustomJPEGImage image;
  image.SetLoading(true);
  image.SetNumOfColors(colours);
  image.SetProgressStep(progressStep);
  int ticks = 0;
  image.OnProgress = [&ticks](TCustomJPEGImage*) { ++ticks; };
  image.SetLoading(false);
  for (auto _ : state) {
    image.SetSource(jpeg);  // copies the bytes, as reading the file would
    benchmark::DoNotOptimize(image.Picture().Graphic());
  }
  state.counters["file_MB"] = double(jpeg.size()) / 1e6;
  state.counters["ticks_per_decode"] = double(ticks) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

// The main viewer: TrueColor, progress every 1 %.
void BM_DecodeTrueColorViewer(benchmark::State& state) { decode(state, TNumOfColors::TrueColor, 1); }
// Slide show and batch conversion: TrueColor, every 10 %.
void BM_DecodeTrueColorHidden(benchmark::State& state) { decode(state, TNumOfColors::TrueColor, 10); }
// The paint editor: 256 colours, two-pass quantisation with Floyd-Steinberg.
void BM_DecodeQuantised256(benchmark::State& state) { decode(state, TNumOfColors::_256, 10); }

void BM_EncodeQuality90(benchmark::State& state) {
  TCustomJPEGImage image;
  image.SetQuality(90);
  image.Picture().SetGraphic(std::make_unique<TBitmap>(photo()));
  for (auto _ : state) {
    TBytes out;
    image.SaveToStream(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

BENCHMARK(BM_DecodeTrueColorViewer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTrueColorHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeQuantised256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeQuality90)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
