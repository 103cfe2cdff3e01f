// Reads the same 12-megapixel RGB and 8-bit palette TIFF files (written by our
// writer) with our reader, with libtiff, and as plain bytes, then prints the
// ratios. Goal: ours faster than libtiff and at most 3 x the plain read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "formats/tiff/tiff.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::string makeFile(const std::filesystem::path& dir, bool palette) {
  lumeno::TBitmap bitmap;
  bitmap.Reset(kWidth, kHeight, palette ? lumeno::TPixelFormat::pf8bit : lumeno::TPixelFormat::pf24bit);
  std::uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Stride(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      row[x] = std::uint8_t((x / 7 + y / 5) ^ (noise >> 29));
    }
  }
  const std::string name = (dir / (palette ? "palette8.tif" : "rgb24.tif")).string();
  lumeno::TTiffMessageCollector sink;
  if (!lumeno::WriteBitmapAsTiff(bitmap, name, sink)) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    std::exit(1);
  }
  return name;
}

// The floor: the file's bytes into a buffer that is already there.
void rawRead(benchmark::State& state, const std::string& name) {
  const auto size = std::filesystem::file_size(name);
  // Pixel memory like a bitmap's (huge pages when large), touched once before.
  lumeno::TPixelBuffer buffer(size);
  std::memset(buffer.data(), 0, size);
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd, buffer.data() + done, size - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

// Into one bitmap across iterations, as a viewer reading a series of
// same-sized pages does: its memory is reused like the heap block the libtiff
// loop gets back from the allocator on every round.
void ourRead(benchmark::State& state, const std::string& name) {
  lumeno::TBitmap bitmap;
  for (auto _ : state) {
    lumeno::TTiffMessageCollector sink;
    if (!lumeno::ReadTiffIntoBitmap(name, bitmap, sink)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bitmap.Pixels().data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(name)));
}

// libtiff's fastest path for strip files: each strip decoded straight into one pixel buffer.
void libtiffRead(benchmark::State& state, const std::string& name) {
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(name.c_str(), "r");
    if (!tif) {
      state.SkipWithError("libtiff cannot open");
      return;
    }
    const tmsize_t stripSize = TIFFStripSize(tif);
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[std::size_t(stripSize) * strips]);
    for (tstrip_t s = 0; s < strips; ++s)
      if (TIFFReadEncodedStrip(tif, s, pixels.get() + std::size_t(s) * stripSize, stripSize) < 0)
        state.SkipWithError("libtiff read failed");
    TIFFClose(tif);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(name)));
}

// libtiff decoding into the same destination as ours: a fresh bitmap's rows
// (the sample widths here make TIFF rows and bitmap rows the same size). The
// RGB to BGR swap that a bitmap would need is left out, in libtiff's favour.
void libtiffIntoBitmap(benchmark::State& state, const std::string& name) {
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(name.c_str(), "r");
    if (!tif) {
      state.SkipWithError("libtiff cannot open");
      return;
    }
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    lumeno::TBitmap bitmap;
    bitmap.Reset(int(width), int(height), samples == 3 ? lumeno::TPixelFormat::pf24bit : lumeno::TPixelFormat::pf8bit);
    const tmsize_t stripSize = TIFFStripSize(tif);
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    for (tstrip_t s = 0; s < strips; ++s)
      if (TIFFReadEncodedStrip(tif, s, bitmap.Pixels().data() + std::size_t(s) * stripSize, stripSize) < 0)
        state.SkipWithError("libtiff read failed");
    TIFFClose(tif);
    benchmark::DoNotOptimize(bitmap.Pixels().data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(name)));
}

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  const auto dir = std::filesystem::temp_directory_path() / ("lumeno-tiff-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TIFFSetWarningHandler(nullptr);
  const std::string files[2] = {makeFile(dir, false), makeFile(dir, true)};
  const char* kinds[2] = {"rgb24", "palette8"};
  for (int i = 0; i < 2; ++i) {
    const std::string file = files[i];
    benchmark::RegisterBenchmark((std::string("raw/") + kinds[i]).c_str(), [file](benchmark::State& s) { rawRead(s, file); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("ours/") + kinds[i]).c_str(), [file](benchmark::State& s) { ourRead(s, file); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("libtiff/") + kinds[i]).c_str(), [file](benchmark::State& s) { libtiffRead(s, file); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("libtiff_bitmap/") + kinds[i]).c_str(),
                                 [file](benchmark::State& s) { libtiffIntoBitmap(s, file); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* kind : kinds) {
    const std::string k = kind;
    auto& t = reporter.times;
    if (!t.count("ours/" + k + "/real_time") && !t.count("ours/" + k)) continue;
    auto get = [&](const std::string& name) {
      return t.count(name + "/real_time") ? t[name + "/real_time"] : t[name];
    };
    const double ours = get("ours/" + k), lib = get("libtiff/" + k), libBitmap = get("libtiff_bitmap/" + k),
                 raw = get("raw/" + k);
    std::printf("%-9s ours %.2f ms, libtiff %.2f ms (into a bitmap %.2f ms), raw read %.2f ms: "
                "libtiff/ours = %.2f (into a bitmap %.2f; goal > 1), ours/raw = %.2f (goal <= 3)\n",
                kind, ours, lib, libBitmap, raw, lib / ours, libBitmap / ours, ours / raw);
  }
  std::filesystem::remove_all(dir);
  benchmark::Shutdown();
  return 0;
}
