// The browser stepping through four 24-megapixel JPEGs with Space. Each
// iteration is one key press and the paint it causes; between presses (not
// timed) the worker has the time a reader spends on a picture to decode the
// next one.
//
//   browsenav_bench [benchmark options]
//
// BM_StepDecodedOnStep loads the shown file again (Reload), which decodes it on
// the step: the cost every step had before.
// Counters: held = pictures decoded ahead and held after the step, at most;
// hits = steps served by the worker.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/browsernavigation.h"
#include "app/mainfrm.h"
#include "formats/jpeg/jpegimage.h"
#include "synthetic_photo.h"
#include "viewers/decodeahead.h"

namespace {

using namespace lumeno;

std::filesystem::path photoFolder() {
  static const std::filesystem::path folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "lumeno-browsenav-bench";
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 4; ++i) {
      const auto file = dir / ("photo" + std::to_string(i) + ".jpg");
      if (!std::filesystem::exists(file)) {
        TJPEGImage jpeg;
        jpeg.Picture().Bitmap() = bench::MakeSyntheticPhoto(6000 + i * 8, 4000);
        jpeg.SaveToFile(file.string());
      }
    }
    return dir;
  }();
  return folder;
}

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void press(QWidget* target, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &down);
}

struct TBrowser {
  TBrowser() {
    window.resize(1200, 900);
    window.show();
    window.FileListBox1->SetFileName(QString::fromStdString((photoFolder() / "photo0.jpg").string()));
    settle();
    navigation = window.findChild<TBrowserNavigation*>();
  }
  Tmainfrm window;
  TBrowserNavigation* navigation = nullptr;
};

void BM_StepDecodedAhead(benchmark::State& state) {
  TBrowser b;
  int held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (b.window.FileListBox1->ItemIndex() == b.window.FileListBox1->Count() - 1) {
      press(b.window.ScrollBox1, Qt::Key_Home);
      settle();
    }
    b.navigation->DecodeAhead()->WaitIdle();  // the reader looks at the picture
    state.ResumeTiming();
    press(b.window.ScrollBox1, Qt::Key_Space);
    b.window.repaint();
    state.PauseTiming();
    held = std::max(held, b.navigation->DecodeAhead()->Held());
    settle();
    state.ResumeTiming();
  }
  state.counters["held"] = held;
  state.counters["hits"] = b.navigation->DecodeAhead()->Hits();
}

void BM_StepDecodedOnStep(benchmark::State& state) {
  TBrowser b;
  for (auto _ : state) {
    state.PauseTiming();
    b.navigation->DecodeAhead()->WaitIdle();
    state.ResumeTiming();
    b.window.ImageButton2Click();
    b.window.repaint();
  }
}

BENCHMARK(BM_StepDecodedAhead)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_StepDecodedOnStep)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("XDG_CONFIG_HOME")) {
    // Never the user's own settings.
    const auto home = std::filesystem::temp_directory_path() / "lumeno-browsenav-bench-home";
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
  }
  QApplication app(argc, argv);
  photoFolder();  // made before timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
