// Speed of the raster core on a 4000 x 3000 picture.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdlib>

#include "platform/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Smooth gradients with some noise: many colours, as in a photograph.
const TBitmap& Photo() {
  static const TBitmap bmp = [] {
    TBitmap b(kWidth, kHeight, TPixelFormat::pf24bit);
    std::uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int n = int(seed >> 29);
        row[3 * x] = std::uint8_t((x * 255 / kWidth + n) & 0xFF);
        row[3 * x + 1] = std::uint8_t((y * 255 / kHeight + n) & 0xFF);
        row[3 * x + 2] = std::uint8_t(((x + y) * 255 / (kWidth + kHeight)) & 0xFF);
      }
    }
    return b;
  }();
  return bmp;
}

TBytes FileOf(TPixelFormat format) {
  TBitmap b = Photo();
  b.SetPixelFormat(format);
  TBytes out;
  b.SaveToStream(out);
  return out;
}

void BM_LoadBmp(benchmark::State& state) {
  const TBytes file = FileOf(TPixelFormat(state.range(0)));
  for (auto _ : state) {
    TBitmap b;
    b.LoadFromStream(file);
    benchmark::DoNotOptimize(b.Pixels().data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_LoadBmp)->Arg(int(TPixelFormat::pf8bit))->Arg(int(TPixelFormat::pf24bit))->Unit(benchmark::kMillisecond);

// The same bytes through Qt's BMP reader, for scale.
void BM_LoadBmpQt(benchmark::State& state) {
  const TBytes file = FileOf(TPixelFormat(state.range(0)));
  const QByteArray bytes(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
  for (auto _ : state) {
    QImage image = QImage::fromData(bytes, "BMP");
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_LoadBmpQt)->Arg(int(TPixelFormat::pf8bit))->Arg(int(TPixelFormat::pf24bit))->Unit(benchmark::kMillisecond);

void BM_SaveBmp(benchmark::State& state) {
  for (auto _ : state) {
    TBytes out;
    Photo().SaveToStream(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SaveBmp)->Unit(benchmark::kMillisecond);

void BM_ConvertDepth(benchmark::State& state) {
  for (auto _ : state) {
    TBitmap b = Photo();
    b.SetPixelFormat(TPixelFormat(state.range(0)));
    benchmark::DoNotOptimize(b.Pixels().data());
  }
}
BENCHMARK(BM_ConvertDepth)
    ->Arg(int(TPixelFormat::pf32bit))
    ->Arg(int(TPixelFormat::pf16bit))
    ->Arg(int(TPixelFormat::pf8bit))
    ->Unit(benchmark::kMillisecond);

void BM_ToQImage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ToQImage(Photo()).constBits());
}
BENCHMARK(BM_ToQImage)->Unit(benchmark::kMillisecond);

// A short line costs its own neighbourhood, not the whole bitmap.
void BM_CanvasLine(benchmark::State& state) {
  TBitmap b = Photo();
  TCanvas canvas(b);
  int i = 0;
  for (auto _ : state) {
    canvas.MoveTo(100 + i % 1000, 100);
    canvas.LineTo(140 + i % 1000, 130);
    ++i;
  }
}
BENCHMARK(BM_CanvasLine);

void BM_CanvasFillWhole(benchmark::State& state) {
  TBitmap b = Photo();
  TCanvas canvas(b);
  int i = 0;
  for (auto _ : state) {
    canvas.Brush.Color = RGB(std::uint8_t(i++), 0, 0);
    canvas.FillRect(Rect(0, 0, kWidth, kHeight));
  }
}
BENCHMARK(BM_CanvasFillWhole)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumeno

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
