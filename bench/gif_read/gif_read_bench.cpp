// Decoding the same GIF files with TGIFImage and with giflib (DGifSlurp, then
// indices to RGB through the frame's colour table, the same loop for both),
// and composing an animation's frames with TGIFComposer. The files are made
// with ImageMagick's convert in a temporary folder at start.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/gif/animgif.h"
#include "formats/gif/animgifcompose.h"
#include "formats/gif/gifimage.h"

namespace {

using lumeno::TBytes;

struct Files {
  TBytes photo, interlaced, animation;
};

TBytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

const Files& files() {
  static Files f = [] {
    const auto dir = std::filesystem::temp_directory_path() / "lumeno-gif-read-bench";
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    auto run = [](const std::string& cmd) {
      if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
      }
    };
    if (!std::filesystem::exists(dir / "photo.gif"))
      run("convert -size 2400x1800 plasma:fractal -seed 7 -colors 256 '" + d + "/photo.gif'");
    if (!std::filesystem::exists(dir / "interlaced.gif"))
      run("convert '" + d + "/photo.gif' -interlace GIF '" + d + "/interlaced.gif'");
    if (!std::filesystem::exists(dir / "anim.gif")) {
      // 50 frames of a moving 480 x 360 picture, each a full frame.
      std::string cmd = "convert -size 480x360 plasma:fractal -seed 5 -colors 256 -write mpr:base +delete -delay 4";
      for (int i = 0; i < 50; ++i)
        cmd += " \\( mpr:base -roll +" + std::to_string(i * 9) + "+" + std::to_string(i * 4) + " \\)";
      cmd += " -colors 256 -loop 0 '" + d + "/anim.gif'";
      run(cmd);
    }
    return Files{readFile(d + "/photo.gif"), readFile(d + "/interlaced.gif"), readFile(d + "/anim.gif")};
  }();
  return f;
}

// Indices to RGB, the same loop for both decoders.
void toRGB(const std::uint8_t* indices, std::size_t count, const std::uint8_t (*colors)[3], std::uint8_t* rgb) {
  for (std::size_t i = 0; i < count; ++i) std::memcpy(rgb + 3 * i, colors[indices[i]], 3);
}

void oursDecode(benchmark::State& state, const TBytes& file) {
  std::vector<std::uint8_t> rgb;
  std::uint8_t colors[256][3];
  std::size_t pixels = 0;
  for (auto _ : state) {
    lumeno::TGIFImage gif;
    gif.LoadFromStream(file);
    for (int i = 0; i < gif.ImageCount(); ++i) {
      const lumeno::TGIFSubImage& f = gif.Images(i);
      const lumeno::TGIFColorMap& map = gif.ActiveColorMap(f);
      std::memset(colors, 0, sizeof colors);
      for (int c = 0; c < map.Count(); ++c)
        colors[c][0] = map.Colors[c].Red, colors[c][1] = map.Colors[c].Green, colors[c][2] = map.Colors[c].Blue;
      rgb.resize(f.Data.size() * 3);
      toRGB(f.Data.data(), f.Data.size(), colors, rgb.data());
      pixels += f.Data.size();
    }
    benchmark::DoNotOptimize(rgb.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

struct Reader {
  const TBytes* data;
  std::size_t pos;
};
int readMemory(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(std::size_t(len), r->data->size() - r->pos);
  std::memcpy(buf, r->data->data() + r->pos, n);
  r->pos += n;
  return int(n);
}

void giflibDecode(benchmark::State& state, const TBytes& file) {
  std::vector<std::uint8_t> rgb;
  std::uint8_t colors[256][3];
  std::size_t pixels = 0;
  for (auto _ : state) {
    Reader r{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, readMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib failed");
      return;
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
      std::memset(colors, 0, sizeof colors);
      for (int c = 0; map && c < map->ColorCount; ++c)
        colors[c][0] = map->Colors[c].Red, colors[c][1] = map->Colors[c].Green, colors[c][2] = map->Colors[c].Blue;
      const std::size_t n = std::size_t(s.ImageDesc.Width) * s.ImageDesc.Height;
      rgb.resize(n * 3);
      toRGB(s.RasterBits, n, colors, rgb.data());
      pixels += n;
    }
    DGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Ours_Photo(benchmark::State& s) { oursDecode(s, files().photo); }
void BM_Giflib_Photo(benchmark::State& s) { giflibDecode(s, files().photo); }
void BM_Ours_Interlaced(benchmark::State& s) { oursDecode(s, files().interlaced); }
void BM_Giflib_Interlaced(benchmark::State& s) { giflibDecode(s, files().interlaced); }
void BM_Ours_Animation(benchmark::State& s) { oursDecode(s, files().animation); }
void BM_Giflib_Animation(benchmark::State& s) { giflibDecode(s, files().animation); }

// Composing every frame in order, as the animator's timer does; reported per
// frame, with the logical screen's pixel count for scale.
void BM_ComposePerFrame(benchmark::State& state) {
  lumeno::TAnimGIFImage gif;
  gif.LoadFromStream(files().animation);
  lumeno::TGIFComposer composer;
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(composer.Compose(gif, n).Pixels().data());
    n = (n + 1) % gif.Count();
  }
  state.counters["screen_px"] = double(gif.Width()) * gif.Height();
}

// One pass over the logical screen (filling it), the yardstick for the above.
void BM_OneScreenPass(benchmark::State& state) {
  lumeno::TAnimGIFImage gif;
  gif.LoadFromStream(files().animation);
  lumeno::TBitmap screen(gif.Width(), gif.Height(), lumeno::TPixelFormat::pf32bit);
  std::uint8_t v = 0;
  for (auto _ : state) {
    for (int y = 0; y < screen.Height(); ++y) {
      std::uint32_t* row = reinterpret_cast<std::uint32_t*>(screen.ScanLine(y));
      for (int x = 0; x < screen.Width(); ++x) row[x] = 0xFF000000u | v;
    }
    ++v;
    benchmark::DoNotOptimize(screen.Pixels().data());
  }
}

BENCHMARK(BM_Ours_Photo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib_Photo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Interlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib_Interlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Animation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib_Animation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposePerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneScreenPass)->Unit(benchmark::kMicrosecond);

// Keeps each run's real time per iteration so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  files();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* theirs, const char* label) {
    const auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
    if (a != reporter.times.end() && b != reporter.times.end() && a->second > 0)
      std::printf("%-36s %.2f (goal >= 1.00: giflib time / our time)\n", label, b->second / a->second);
  };
  std::printf("\n");
  ratio("BM_Ours_Photo", "BM_Giflib_Photo", "photo 2400x1800, 256 colours");
  ratio("BM_Ours_Interlaced", "BM_Giflib_Interlaced", "same, interlaced");
  ratio("BM_Ours_Animation", "BM_Giflib_Animation", "50-frame animation 480x360");
  const auto c = reporter.times.find("BM_ComposePerFrame"), p = reporter.times.find("BM_OneScreenPass");
  if (c != reporter.times.end() && p != reporter.times.end() && p->second > 0)
    std::printf("%-36s %.2f (composition per frame / one screen fill)\n", "animator composition", c->second / p->second);
  benchmark::Shutdown();
  return 0;
}
