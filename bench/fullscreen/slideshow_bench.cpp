// A running slide show over three 24-megapixel JPEGs on the window's screen.
// Each iteration is one timer tick followed by the paint it causes; between
// ticks (not timed) the worker has the show's delay to decode ahead, as it
// has in a real show.
//
//   slideshow_bench [benchmark options]
//
// Counters: held = decoded pictures alive after the tick (the one on screen
// plus those decoded ahead), at most; hits = ticks served by the worker.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "formats/jpeg/jpegimage.h"
#include "synthetic_photo.h"
#include "viewers/fullscreen.h"

namespace {

using namespace lumeno;

class TFileList : public TSlideSource {
 public:
  int EntryCount() const override { return int(paths.size()); }
  QString EntryPath(int i) const override { return paths.value(i); }
  bool HasDescription(int) const override { return false; }
  QString EntryDescription(int) const override { return {}; }
  int CurrentIndex() const override { return index; }
  void SetCurrentIndex(int i) override { index = i; }
  bool ShowDescription() const override { return false; }
  bool ShowControlPanel() const override { return true; }
  QStringList paths;
  int index = 0;
};

const TFileList& photos() {
  static TFileList list = [] {
    TFileList l;
    const auto folder = std::filesystem::temp_directory_path() / "lumeno-slideshow-bench";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
      const auto file = folder / ("photo" + std::to_string(i) + ".jpg");
      if (!std::filesystem::exists(file)) {
        TJPEGImage jpeg;
        jpeg.Picture().Bitmap() = bench::MakeSyntheticPhoto(6000 + i * 8, 4000);
        jpeg.SaveToFile(file.string());
      }
      l.paths << QString::fromStdString(file.string());
    }
    return l;
  }();
  return list;
}

void runShow(benchmark::State& state, bool ahead) {
  TSettings settings;
  TFileList list = photos();
  TFullscreenform form(settings);
  form.SetDecodeAhead(ahead);
  form.SetSource(&list);
  form.slideShowRunning = true;
  form.DisplayStep();  // the first picture, as Start shows it
  form.repaint();
  int held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (form.DecodeAhead()) form.DecodeAhead()->WaitIdle();  // the delay between pictures
    state.ResumeTiming();
    form.Timer1Timer();
    form.repaint();
    state.PauseTiming();
    held = std::max(held, 1 + (form.DecodeAhead() ? form.DecodeAhead()->Held() : 0));
    state.ResumeTiming();
  }
  state.counters["held"] = held;
  state.counters["hits"] = form.DecodeAhead() ? form.DecodeAhead()->Hits() : 0;
  form.close();
}

void BM_TickToFrameDecodedAhead(benchmark::State& state) { runShow(state, true); }
void BM_TickToFrameDecodedOnTick(benchmark::State& state) { runShow(state, false); }
BENCHMARK(BM_TickToFrameDecodedAhead)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_TickToFrameDecodedOnTick)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  photos();  // made before timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
