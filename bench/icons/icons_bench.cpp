// How long a 200-icon library takes to list, and how many icons each way of
// listing extracts: with lazy loading only the cells on screen are drawn and
// so extracted ("extracted" counter); without it all 200 are.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls/iconlistbox.h"
#include "platform/gui/icons.h"
#include "platform/iconfile.h"

namespace {

std::string libraryPath() {
  static const std::string path = [] {
    const std::string out = (std::filesystem::temp_directory_path() / "lumeno-icons-bench-200.dll").string();
    const std::string data = LUMENO_TEST_DATA_DIR;
    const std::string command = "sh '" + data + "/pe/make_icon_dll.sh' '" + out + "' 200 '" + data +
                                "/ico/red-blue-32x32.ico'";
    return std::system(command.c_str()) == 0 ? out : std::string();
  }();
  return path;
}

void BM_IconCount(benchmark::State& state) {
  const std::string dll = libraryPath();
  if (dll.empty()) return state.SkipWithError("mingw-w64 windres/ld not found");
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::IconCount(dll));
}
BENCHMARK(BM_IconCount);

void BM_ExtractOneIcon(benchmark::State& state) {
  const std::string dll = libraryPath();
  if (dll.empty()) return state.SkipWithError("mingw-w64 windres/ld not found");
  const lumeno::TIconFile file = lumeno::TIconFile::FromFile(dll);
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::ExtractIcon(file, 100));
}
BENCHMARK(BM_ExtractOneIcon);

// Opens the library in a list of the browser's proportions and draws it once.
void listAndDraw(benchmark::State& state, bool lazy) {
  const std::string dll = libraryPath();
  if (dll.empty()) return state.SkipWithError("mingw-w64 windres/ld not found");
  int extracted = 0;
  for (auto _ : state) {
    lumeno::TIconListBox list;
    list.SetLazyLoad(lazy);
    list.resize(400, 300);
    list.SetFileName(dll);
    list.show();
    (void)list.viewport()->grab();
    extracted = list.ExtractedCount();
  }
  state.counters["icons"] = 200;
  state.counters["extracted"] = extracted;
}

void BM_ListLibraryLazy(benchmark::State& state) { listAndDraw(state, true); }
void BM_ListLibraryEager(benchmark::State& state) { listAndDraw(state, false); }
BENCHMARK(BM_ListLibraryLazy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLibraryEager)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
