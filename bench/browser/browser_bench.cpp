// Listing a folder of 10,000 small pictures in the browser's file list, and
// selecting one of them in the whole window.
//
//   browser_bench [benchmark options]      timings (Google Benchmark)
//   browser_bench --make DIR               fills DIR with the 10,000 files
//   browser_bench --select DIR NAME        starts the window on DIR, then selects
//                                          NAME; run.sh traces this under strace
//
// In --select mode the program touches two marker paths that do not exist,
// "<DIR>/.select-begin" and "<DIR>/.select-end", so a trace shows which files
// of DIR were opened between them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "app/filelists.h"
#include "core/formattable.h"
#include "app/mainfrm.h"
#include "controls/messages.h"
#include "platform/bitmap.h"

namespace {

constexpr int kFiles = 10000;
const char* const kExtensions[] = {".bmp", ".jpg", ".gif", ".pcx", ".tif", ".ico", ".wmf", ".JPG"};

// A 2 x 2 24-bit BMP; every file gets the same bytes (the list never reads them).
std::vector<std::uint8_t> tinyBitmap() {
  lumeno::TBitmap b(2, 2);
  b.SetPixel(0, 0, lumeno::RGB(255, 0, 0));
  lumeno::TBytes bytes;
  b.SaveToStream(bytes);
  return bytes;
}

void makeFolder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const auto bytes = tinyBitmap();
  for (int i = 0; i < kFiles; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "picture%05d%s", i, kExtensions[i % 8]);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      std::streamsize(bytes.size()));
  }
  // Files the mask leaves out.
  for (int i = 0; i < 200; ++i) std::ofstream(dir / ("notes" + std::to_string(i) + ".txt")) << "x";
}

std::filesystem::path benchFolder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "lumeno-browser-bench";
    if (!std::filesystem::exists(d / "picture09999.JPG")) makeFolder(d);
    return d;
  }();
  return dir;
}

void BM_FileListReadsFolder(benchmark::State& state) {
  const QString dir = QString::fromStdString(benchFolder().string());
  lumeno::TFileListBox list;
  list.SetMask(QString::fromStdString(lumeno::BrowserFileMask()));
  for (auto _ : state) {
    list.SetDirectory(dir);
    benchmark::DoNotOptimize(list.Count());
  }
  if (list.Count() != kFiles) state.SkipWithError("wrong number of files listed");
  state.counters["files"] = list.Count();
}
BENCHMARK(BM_FileListReadsFolder)->Unit(benchmark::kMillisecond);

void BM_WindowChangesToFolder(benchmark::State& state) {
  // The whole path a folder change takes in the window: the tree, the clear,
  // the path combo and the file list.
  const QString dir = QString::fromStdString(benchFolder().string());
  lumeno::Tmainfrm window;
  const QString elsewhere = QDir::tempPath();
  for (auto _ : state) {
    window.DirectoryListBox1->SetDirectory(dir);
    benchmark::DoNotOptimize(window.FileListBox1->Count());
    state.PauseTiming();
    window.DirectoryListBox1->SetDirectory(elsewhere);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowChangesToFolder)->Unit(benchmark::kMillisecond);

void BM_SelectOneFile(benchmark::State& state) {
  const QString dir = QString::fromStdString(benchFolder().string());
  lumeno::Tmainfrm window;
  window.DirectoryListBox1->SetDirectory(dir);
  // Every eighth file holds a bitmap under its own extension; the rest carry
  // the same bytes under other names and are refused (silently, or with a
  // message the hook answers).
  int i = 0;
  for (auto _ : state) {
    window.FileListBox1->SetFileName(QString::fromStdString(
        (benchFolder() / ("picture" + std::to_string(10000 + (i++ * 8) % kFiles).substr(1) + ".bmp")).string()));
  }
}
BENCHMARK(BM_SelectOneFile)->Unit(benchmark::kMicrosecond);

void touchMarker(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);  // fails on purpose; only the trace sees it
}

int selectMode(const std::filesystem::path& dir, const std::string& name) {
  QElapsedTimer clock;
  touchMarker(dir / ".list-begin");
  clock.start();
  lumeno::Tmainfrm window;
  window.DirectoryListBox1->SetDirectory(QString::fromStdString(dir.string()));
  const qint64 listed = clock.elapsed();
  touchMarker(dir / ".list-end");
  std::printf("listed %d files in %lld ms (window created and pointed at the folder)\n",
              window.FileListBox1->Count(), static_cast<long long>(listed));
  touchMarker(dir / ".select-begin");
  window.FileListBox1->SetFileName(QString::fromStdString((dir / name).string()));
  touchMarker(dir / ".select-end");
  std::printf("selected %s: status \"%s\" \"%s\"\n", name.c_str(),
              qPrintable(window.StatusPanels->Text(1)), qPrintable(window.StatusPanels->Text(3)));
  return window.FileListBox1->FileName().isEmpty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc == 3 && std::string(argv[1]) == "--make") {
    makeFolder(argv[2]);
    return 0;
  }
  QApplication app(argc, argv);
  // Readers that report through message boxes must not stop the run.
  lumeno::SetMessageDlgHook([](const std::string&, lumeno::TMsgDlgType, int) { return lumeno::mrOk; });
  if (argc == 4 && std::string(argv[1]) == "--select") return selectMode(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
