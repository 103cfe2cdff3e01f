// Decoding speed of the readers that share the bounds-checked byte reader,
// on files built here: what a reader costs when nobody watches it read.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <fstream>
#include <string>

#include "byte_builder.h"
#include "formats/tiff/tiff.h"
#include "metafile_builder.h"
#include "platform/bitmap.h"
#include "platform/gui/metafileplayer.h"
#include "platform/iconfile.h"

namespace lumeno {
namespace {

using test::TByteBuilder;

// A 40-byte information header.
void infoHeader(TByteBuilder& b, int width, int height, int bits, std::uint32_t compression, std::uint32_t colours) {
  b.U32(40).U32(std::uint32_t(width)).U32(std::uint32_t(height)).U16(1).U16(unsigned(bits));
  b.U32(compression).U32(0).U32(0).U32(0).U32(colours).U32(0);
}

void greyTable(TByteBuilder& b) {
  for (int i = 0; i < 256; ++i) b.U8(unsigned(i)).U8(unsigned(i)).U8(unsigned(i)).U8(0);
}

// RLE8 rows of short runs of changing values, as a drawing compresses.
TBytes rle8Rows(int width, int height) {
  TByteBuilder b;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int run = std::min(width - x, 3 + (x * 7 + y) % 29);
      b.U8(unsigned(run)).U8(unsigned(x + y) & 0xFF);
      x += run;
    }
    b.Bytes({0, 0});
  }
  return b.Bytes({0, 1});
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
  TByteBuilder b;
  b.Text("BM").U32(std::uint32_t(offBits + pixels.size())).U32(0).U32(offBits);
  infoHeader(b, width, height, bits, rle ? 1 : 0, bits <= 8 ? 256 : 0);
  if (bits <= 8) greyTable(b);
  return b.Bytes(pixels);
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
  TByteBuilder image;
  infoHeader(image, 256, 512, bits, 0, bits <= 8 ? 256 : 0);
  if (bits <= 8) greyTable(image);
  const std::size_t stride = std::size_t((256 * bits + 31) / 32) * 4;
  for (std::size_t i = 0; i < stride * 256; ++i) image.U8(unsigned(i * 40503u >> 8) & 0xFF);
  const TBytes b = image.Fill(32 * 256, 0x55);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeIconBitmap(b).Pixels.data());
}
BENCHMARK(BM_IconImageDecode)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A metafile bitmap record's DIB: an RLE8 picture of 2000 x 1500.
void BM_MetafileDibDecode(benchmark::State& state) {
  TByteBuilder header;
  infoHeader(header, 2000, 1500, 8, 1, 256);
  greyTable(header);
  const TBytes info = header;
  const TBytes bits = rle8Rows(2000, 1500);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeDib(info, bits).Pixels.data());
}
BENCHMARK(BM_MetafileDibDecode)->Unit(benchmark::kMillisecond);

// 200,000 LINETO records between the header and META_EOF.
TBytes manyRecordWmf() {
  test::TWmfBuilder w;
  w.Record(0x020C, {100, 100});
  for (int i = 0; i < 200000; ++i) w.Record(0x0213, {i % 100, i % 97});
  return w.File(false);
}

// The header names a 1024 x 768 pixel device of 320 x 240 mm.
TBytes manyRecordEmf() {
  test::TEmfBuilder e;
  for (int i = 0; i < 200000; ++i) e.Record(54, {i % 100, i % 97});  // EMR_LINETO
  e.Record(14, {0, 0, 20});                                            // EMR_EOF
  return TByteBuilder()
      .U32(1).U32(88).Fill(16).U32(0).U32(0).U32(2540).U32(2540)  // bounds, frame
      .U32(0x464D4520).U32(0x10000).U32(0).U32(0).U16(1).U16(0).Fill(12)
      .U32(1024).U32(768).U32(320).U32(240)
      .Bytes(e.Records());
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
template <class Read, class Play>
void playRecords(benchmark::State& state, const TBytes& file, Read read, Play play) {
  const auto info = read(file, nullptr);
  QImage image(400, 400, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    benchmark::DoNotOptimize(play(file, info, painter, QRectF(0, 0, 400, 400)));
  }
}

void BM_WmfPlay(benchmark::State& state) { playRecords(state, manyRecordWmf(), &metafile::ReadWmf, &metafile::PlayWmf); }
BENCHMARK(BM_WmfPlay)->Unit(benchmark::kMillisecond);

void BM_EmfPlay(benchmark::State& state) { playRecords(state, manyRecordEmf(), &metafile::ReadEmf, &metafile::PlayEmf); }
BENCHMARK(BM_EmfPlay)->Unit(benchmark::kMillisecond);

// A chain of 2,000 directories of 20 entries each, in either byte order.
TBytes tiffChain(bool big) {
  TByteBuilder b;
  b.Text(big ? "MM" : "II");
  const auto w16 = [&](unsigned v) { big ? b.Be16(v) : b.U16(v); };
  const auto w32 = [&](std::uint32_t v) { big ? b.Be32(v) : b.U32(v); };
  w16(42);
  w32(8);
  const int kDirs = 2000, kEntries = 20;
  for (int d = 0; d < kDirs; ++d) {
    w16(kEntries);
    for (int e = 0; e < kEntries; ++e) {
      w16(unsigned(256 + e));
      w16(e % 2 ? 3 : 4);
      w32(1);
      w32(std::uint32_t(e * 10));
    }
    const std::size_t next = b.Size() + 4;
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
