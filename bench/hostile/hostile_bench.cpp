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
#include "formats/tiff/tiffstructure.h"
#include "platform/fileio.h"
#include "platform/registry.h"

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
      {"arithmetic-scans-8192.jpg", [] { return hostile::JpegArithmeticScans8192(); }},
      {"arithmetic-scans-4096.jpg", [] { return hostile::JpegArithmeticScans4096(); }},
      {"huffman-scans-8192.jpg", [] { return hostile::JpegHuffmanScans8192(); }},
      {"progressive-444-13000.jpg", [] { return hostile::JpegProgressive13000(); }},
      {"pages-sharing-strip-table.tif", [] { return hostile::TiffPagesSharingStripTables(); }},
      {"pages-shifted-strip-tables.tif", [] { return hostile::TiffPagesSharingStripTables(1100, 16384, true); }},
  };
  for (const auto& f : files) {
    const std::string path = writeOnce(f.name, f.make);
    benchmark::RegisterBenchmark(f.name, [path](benchmark::State& s) { readHostile(s, path); })
        ->Unit(benchmark::kMillisecond);
  }
  // The structure tree of pages sharing one strip table, as --structure reads it.
  const hostile::Bytes shared = hostile::TiffPagesSharingStripTables();
  benchmark::RegisterBenchmark("structure of pages-sharing-strip-table.tif", [shared](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(ReadTiffStructure(shared));
  })->Unit(benchmark::kMillisecond);
  // A settings file of 100,000 values in one key, loaded as every mode loads it.
  benchmark::RegisterBenchmark("settings of 100000 values", [](benchmark::State& s) {
    const auto home = std::filesystem::temp_directory_path() / "lumeno-bench-settings";
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Lumeno]\n";
    for (int i = 0; i < 100000; ++i) text += "\"value" + std::to_string(i) + "\"=\"some text\"\n";
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    std::filesystem::create_directories(home / "lumeno");
    for (auto _ : s) {
      // A new file each time, so the store reads it again.
      s.PauseTiming();
      WriteFileAtomically(TRegistry::StoreFile(TRootKey::CurrentUser),
                          ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      s.ResumeTiming();
      TRegistry reg;
      benchmark::DoNotOptimize(reg.KeyExists("\\Software\\Corvanta\\Lumeno"));
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
