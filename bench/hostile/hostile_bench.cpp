// Reading each hostile regression file through DecodeImageFile, as
// `lumeno --convert` does: the time to convert it or to refuse it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "convert/imageconvert.h"
#include "data/hostile_files.h"
#include "platform/fileio.h"

namespace {

using namespace lumeno;

std::string writeOnce(const std::string& name, const std::function<hostile::Bytes()>& make) {
  const auto dir = std::filesystem::temp_directory_path() / "lumeno-bench-hostile";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  if (!std::filesystem::exists(path)) WriteFileAtomically(path, make());
  return path;
}

void readHostile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(DecodeImageFile(path));
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const struct {
    const char* name;
    std::function<hostile::Bytes()> make;
  } files[] = {
      {"huge-frame-junk-lzw.gif", [] { return hostile::GifHugeFrameJunkData(); }},
      {"huge-screen-long-comment.gif", [] { return hostile::GifHugeScreenLongComment(); }},
      {"many-icon-groups.dll", [] { return hostile::PeManyIconGroups(); }},
      {"many-icon-groups.icl", [] { return hostile::NeManyIconGroups(); }},
      {"many-pages-one-strip.tif", [] { return hostile::TiffManyPagesOneStrip(); }},
      {"full-frame-rectangles.emf", [] { return hostile::EmfFullFrameRectangles(); }},
  };
  for (const auto& f : files) {
    const std::string path = writeOnce(f.name, f.make);
    benchmark::RegisterBenchmark(f.name, [path](benchmark::State& s) { readHostile(s, path); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
