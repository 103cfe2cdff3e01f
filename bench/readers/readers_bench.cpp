// Decoding speed of the readers that share the bounds-checked byte reader,
// on files built here: what a reader costs when nobody watches it read.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <fstream>
#include <string>

#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/gui/metafileplayer.h"
#include "platform/iconfile.h"

namespace lumeno {
namespace {

void put16(TBytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void put32(TBytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A 40-byte information header.
void infoHeader(TBytes& b, int width, int height, int bits, std::uint32_t compression, std::uint32_t colours) {
  put32(b, 40);
  put32(b, std::uint32_t(width));
  put32(b, std::uint32_t(height));
  put16(b, 1);
  put16(b, unsigned(bits));
  put32(b, compression);
  for (int i = 0; i < 3; ++i) put32(b, 0);
  put32(b, colours);
  put32(b, 0);
}

void greyTable(TBytes& b) {
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
}

// RLE8 rows of short runs of changing values, as a drawing compresses.
TBytes rle8Rows(int width, int height) {
  TBytes b;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int run = std::min(width - x, 3 + (x * 7 + y) % 29);
      b.push_back(std::uint8_t(run));
      b.push_back(std::uint8_t(x + y));
      x += run;
    }
    b.insert(b.end(), {0, 0});
  }
  b.insert(b.end(), {0, 1});
  return b;
}

TBytes bmpFile(int width, int height, int bits, bool rle) {
  TBytes pixels;
  if (rle) {
    pixels = rle8Rows(width, height);
  } else {
    const std::size_t stride = std::size_t((width * bits + 31) / 32) * 4;
    pixels.resize(stride * std::size_t(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 2654435761u >> 24);
  }
  const std::uint32_t offBits = 14 + 40 + (bits <= 8 ? 1024 : 0);
  TBytes b = {'B', 'M'};
  put32(b, std::uint32_t(offBits + pixels.size()));
  put32(b, 0);
  put32(b, offBits);
  infoHeader(b, width, height, bits, rle ? 1 : 0, bits <= 8 ? 256 : 0);
  if (bits <= 8) greyTable(b);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

void BM_BmpDecode(benchmark::State& state) {
  const bool rle = state.range(0) == 1;
  const TBytes file = bmpFile(4000, 3000, rle ? 8 : 24, rle);
  for (auto _ : state) {
    TBitmap b;
    b.LoadFromStream(file);
    benchmark::DoNotOptimize(b.Pixels().data());
  }
  state.SetLabel(rle ? "RLE8 4000x3000" : "24-bit 4000x3000");
}
BENCHMARK(BM_BmpDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 256 x 256 icon image: 32 bits with alpha, or 8 bits with its mask.
void BM_IconImageDecode(benchmark::State& state) {
  const int bits = int(state.range(0));
  TBytes b;
  infoHeader(b, 256, 512, bits, 0, bits <= 8 ? 256 : 0);
  if (bits <= 8) greyTable(b);
  const std::size_t stride = std::size_t((256 * bits + 31) / 32) * 4;
  for (std::size_t i = 0; i < stride * 256; ++i) b.push_back(std::uint8_t(i * 40503u >> 8));
  b.insert(b.end(), 32 * 256, 0x55);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeIconBitmap(b).Pixels.data());
}
BENCHMARK(BM_IconImageDecode)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A metafile bitmap record's DIB: an RLE8 picture of 2000 x 1500.
void BM_MetafileDibDecode(benchmark::State& state) {
  TBytes info;
  infoHeader(info, 2000, 1500, 8, 1, 256);
  greyTable(info);
  const TBytes bits = rle8Rows(2000, 1500);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeDib(info, bits).Pixels.data());
}
BENCHMARK(BM_MetafileDibDecode)->Unit(benchmark::kMillisecond);

// 200,000 LINETO records between the header and META_EOF.
TBytes manyRecordWmf() {
  TBytes b;
  put16(b, 1);
  put16(b, 9);
  put16(b, 0x0300);
  put32(b, 0);  // size: not checked
  put16(b, 0);
  put32(b, 5);
  put16(b, 0);
  put32(b, 5);
  put16(b, 0x020C);
  put16(b, 100);
  put16(b, 100);
  for (int i = 0; i < 200000; ++i) {
    put32(b, 5);
    put16(b, 0x0213);
    put16(b, unsigned(i % 100));
    put16(b, unsigned(i % 97));
  }
  put32(b, 3);
  put16(b, 0);
  return b;
}

TBytes manyRecordEmf() {
  TBytes b;
  put32(b, 1);
  put32(b, 88);
  for (int i = 0; i < 4; ++i) put32(b, 0);                    // bounds
  put32(b, 0); put32(b, 0); put32(b, 2540); put32(b, 2540);  // frame
  put32(b, 0x464D4520);
  put32(b, 0x10000);
  put32(b, 0);
  put32(b, 0);
  put16(b, 1);
  put16(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 1024); put32(b, 768); put32(b, 320); put32(b, 240);
  for (int i = 0; i < 200000; ++i) {
    put32(b, 54);  // EMR_LINETO
    put32(b, 16);
    put32(b, std::uint32_t(i % 100));
    put32(b, std::uint32_t(i % 97));
  }
  put32(b, 14);
  put32(b, 20);
  put32(b, 0);
  put32(b, 0);
  put32(b, 20);
  return b;
}

void BM_WmfRead(benchmark::State& state) {
  const TBytes file = manyRecordWmf();
  for (auto _ : state) benchmark::DoNotOptimize(metafile::ReadWmf(file).end);
}
BENCHMARK(BM_WmfRead)->Unit(benchmark::kMillisecond);

void BM_EmfRead(benchmark::State& state) {
  const TBytes file = manyRecordEmf();
  for (auto _ : state) benchmark::DoNotOptimize(metafile::ReadEmf(file).end);
}
BENCHMARK(BM_EmfRead)->Unit(benchmark::kMillisecond);

// The same records drawn into a 400 x 400 picture: each record's fields are
// read as it is played.
void BM_WmfPlay(benchmark::State& state) {
  const TBytes file = manyRecordWmf();
  const metafile::WmfInfo info = metafile::ReadWmf(file);
  QImage image(400, 400, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    benchmark::DoNotOptimize(metafile::PlayWmf(file, info, painter, QRectF(0, 0, 400, 400)));
  }
}
BENCHMARK(BM_WmfPlay)->Unit(benchmark::kMillisecond);

void BM_EmfPlay(benchmark::State& state) {
  const TBytes file = manyRecordEmf();
  const metafile::EmfInfo info = metafile::ReadEmf(file);
  QImage image(400, 400, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    benchmark::DoNotOptimize(metafile::PlayEmf(file, info, painter, QRectF(0, 0, 400, 400)));
  }
}
BENCHMARK(BM_EmfPlay)->Unit(benchmark::kMillisecond);

// A chain of 2,000 directories of 20 entries each, in either byte order.
TBytes tiffChain(bool big) {
  TBytes b = big ? TBytes{'M', 'M', 0, 42, 0, 0, 0, 8} : TBytes{'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto w16 = [&](unsigned v) {
    if (big) b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    else put16(b, v);
  };
  const auto w32 = [&](std::uint32_t v) {
    if (big) b.insert(b.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    else put32(b, v);
  };
  const int kDirs = 2000, kEntries = 20;
  for (int d = 0; d < kDirs; ++d) {
    w16(kEntries);
    for (int e = 0; e < kEntries; ++e) {
      w16(unsigned(256 + e));
      w16(e % 2 ? 3 : 4);
      w32(1);
      w32(std::uint32_t(e * 10));
    }
    const std::size_t next = b.size() + 4;
    w32(d + 1 < kDirs ? std::uint32_t(next) : 0);
  }
  return b;
}

void BM_TiffDirectories(benchmark::State& state) {
  const TBytes file = tiffChain(state.range(0) == 1);
  for (auto _ : state) {
    TFileTiff tiff;
    tiff.SetData(file, {});
    benchmark::DoNotOptimize(tiff.Count());
  }
  state.SetLabel(state.range(0) == 1 ? "big-endian" : "little-endian");
}
BENCHMARK(BM_TiffDirectories)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

TBytes fixture(const std::string& relative) {
  std::ifstream in(std::string(LUMENO_FIXTURES_DIR) + "/" + relative, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

// The headers and resource tree of an executable holding icons, and every
// group's directory.
void BM_PeIconGroups(benchmark::State& state) {
  static const TBytes exe = fixture("pe/winres-vs64-icons.exe");
  if (exe.empty()) return state.SkipWithError("../shared/fixtures is absent");
  for (auto _ : state) {
    const TIconFile file{TBytes(exe)};
    std::size_t images = 0;
    for (int g = 0; g < file.GroupCount(); ++g) images += file.Group(g).Entries.size();
    benchmark::DoNotOptimize(images);
  }
}
BENCHMARK(BM_PeIconGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumeno

int main(int argc, char** argv) {
  // Painting text and images needs the application; offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
