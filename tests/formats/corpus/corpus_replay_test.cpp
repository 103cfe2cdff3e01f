// Replays every corpus file of the raster formats (the kept test data and the
// third-party fixtures) through the format's reader and compares what it gives
// with the table of that format: size, depth and a hash of the pixels, or the
// error text. A change to any decoder that alters one pixel of one file fails
// here, and so does a corpus file that no table lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "corpus_replay.h"
#include "formats/gif/gifimage.h"
#include "formats/jpeg/jpegimage.h"
#include "formats/pcx/pcx.h"
#include "formats/tiff/tiff.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "test_support.h"

namespace lumeno::corpus {
namespace {

#include "corpus_tables.inc"

struct TOutcome {
  int width = 0, height = 0, bits = 0;
  std::uint64_t hash = 0;
  std::string error;
  bool refused = false;
};

std::uint64_t pixelHash(const TBitmap& bitmap) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&](std::uint8_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor c = bitmap.GetPixel(x, y);
      add(GetRValue(c)), add(GetGValue(c)), add(GetBValue(c));
    }
  return h;
}

TOutcome of(const TBitmap& bitmap) {
  TOutcome o;
  o.width = bitmap.Width();
  o.height = bitmap.Height();
  o.bits = bitmap.BitsPerPixel();
  o.hash = pixelHash(bitmap);
  return o;
}

TOutcome refused(const std::string& text) {
  TOutcome o;
  o.refused = true;
  o.error = text;
  return o;
}

std::string extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

// Reads the file with its format's own reader, as the browser shows it (a
// JPEG in true colour, the first GIF frame, the last TIFF page that reads).
TOutcome read(const std::string& file) {
  const std::string ext = extension(file);
  try {
    if (ext == ".pcx") {
      TPCXBitmap bitmap;
      bitmap.LoadFromFile(file);
      return of(bitmap);
    }
    if (ext == ".tif" || ext == ".tiff") {
      TBitmap bitmap;
      TTiffMessageCollector sink;
      if (!ReadTiffIntoBitmap(file, bitmap, sink)) {
        std::string text;
        for (const std::string& m : sink.Messages) text += (text.empty() ? "" : "; ") + m;
        // The reader names the file in some messages: keep the table free of paths.
        const auto at = text.find(file);
        if (at != std::string::npos) text.replace(at, file.size(), std::filesystem::path(file).filename().string());
        return refused(text);
      }
      return of(bitmap);
    }
    if (ext == ".gif") {
      TGIFImage gif;
      gif.LoadFromFile(file);
      return of(gif.Bitmap());
    }
    if (ext == ".jpg" || ext == ".jpeg") {
      TJPEGImage jpeg;
      jpeg.SetLoading(true);
      jpeg.SetNumOfColors(TNumOfColors::TrueColor);
      jpeg.SetLoading(false);
      jpeg.SetFileName(file);
      const TBitmap* bitmap = jpeg.Picture().BitmapIfAny();
      if (!bitmap) return refused("(no picture)");
      return of(*bitmap);
    }
    if (ext == ".bmp") {
      TBitmap bitmap;
      bitmap.LoadFromFile(file);
      return of(bitmap);
    }
  } catch (const std::exception& e) {
    return refused(e.what());
  }
  return refused("(no reader for " + ext + ")");
}

std::string pathOf(const TCorpusRow& row) {
  return row.source == TSource::Data ? test::TestDataPath(row.path) : test::FixturePath(row.path);
}

class CorpusReplay : public ::testing::TestWithParam<TCorpusRow> {};

TEST_P(CorpusReplay, ReadsAsTheTableSays) {
  const TCorpusRow& row = GetParam();
  const std::string file = pathOf(row);
  if (row.source == TSource::Fixtures && !std::filesystem::exists(file))
    GTEST_SKIP() << "fixture " << row.path << " absent (see ../shared/fixtures/SOURCES.md)";
  const TOutcome got = read(file);
  if (row.error) {
    EXPECT_TRUE(got.refused) << row.path << " read as " << got.width << "x" << got.height;
    EXPECT_EQ(got.error, row.error) << row.path;
    return;
  }
  ASSERT_FALSE(got.refused) << row.path << ": " << got.error;
  EXPECT_EQ(got.width, row.width) << row.path;
  EXPECT_EQ(got.height, row.height) << row.path;
  EXPECT_EQ(got.bits, row.bits) << row.path;
  EXPECT_EQ(got.hash, row.hash) << row.path << std::hex << " hash 0x" << got.hash;
}

std::string rowName(const ::testing::TestParamInfo<TCorpusRow>& info) {
  std::string n = (info.param.source == TSource::Data ? "data_" : "fixture_") + std::string(info.param.path);
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Pcx, CorpusReplay, ::testing::ValuesIn(kPcxCorpus), rowName);
INSTANTIATE_TEST_SUITE_P(Tiff, CorpusReplay, ::testing::ValuesIn(kTiffCorpus), rowName);
INSTANTIATE_TEST_SUITE_P(Gif, CorpusReplay, ::testing::ValuesIn(kGifCorpus), rowName);
INSTANTIATE_TEST_SUITE_P(Jpeg, CorpusReplay, ::testing::ValuesIn(kJpegCorpus), rowName);
INSTANTIATE_TEST_SUITE_P(Bmp, CorpusReplay, ::testing::ValuesIn(kBmpCorpus), rowName);

// The folders the tables cover, so a file added to one without a row fails.
const struct {
  TSource source;
  const char* folder;
} kFolders[] = {
    {TSource::Data, "pcx/corpus"},  {TSource::Data, "pcx/bad"},  {TSource::Data, "tiff/corpus"},
    {TSource::Data, "tiff/bad"},    {TSource::Data, "gif/corpus"}, {TSource::Data, "gif/bad"},
    {TSource::Data, "jpeg/bad"},    {TSource::Fixtures, "pcx"},  {TSource::Fixtures, "tiff"},
    {TSource::Fixtures, "gif"},     {TSource::Fixtures, "jpeg"}, {TSource::Fixtures, "bmp"},
};

std::vector<std::string> imageFiles(TSource source, const std::string& folder) {
  std::vector<std::string> out;
  const std::string dir = source == TSource::Data ? test::TestDataPath(folder) : test::FixturePath(folder);
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string ext = extension(entry.path().string());
    if (entry.is_regular_file() && ext != ".md" && ext != ".txt" && ext != ".py" && ext != ".sh")
      out.push_back(folder + "/" + entry.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<TCorpusRow> allRows() {
  std::vector<TCorpusRow> rows;
  const auto add = [&](const auto& table) { rows.insert(rows.end(), std::begin(table), std::end(table)); };
  add(kPcxCorpus), add(kTiffCorpus), add(kGifCorpus), add(kJpegCorpus), add(kBmpCorpus);
  return rows;
}

TEST(CorpusTables, EveryCorpusFileHasItsRow) {
  std::set<std::pair<TSource, std::string>> listed;
  for (const TCorpusRow& row : allRows()) listed.insert({row.source, row.path});
  for (const auto& f : kFolders)
    for (const std::string& file : imageFiles(f.source, f.folder))
      EXPECT_TRUE(listed.count({f.source, file})) << file << " has no row in corpus_tables.inc";
}

// LUMENO_CORPUS_PRINT=1 prints a row for every corpus file as read today, for
// adding files to the tables (check each new row against the file's source).
TEST(CorpusTables, PrintRowsOnRequest) {
  if (!std::getenv("LUMENO_CORPUS_PRINT")) GTEST_SKIP() << "set LUMENO_CORPUS_PRINT=1 to print the rows";
  for (const auto& f : kFolders)
    for (const std::string& path : imageFiles(f.source, f.folder)) {
      const std::string src = f.source == TSource::Data ? "TSource::Data" : "TSource::Fixtures";
      const TOutcome o = read(f.source == TSource::Data ? test::TestDataPath(path) : test::FixturePath(path));
      if (o.refused) {
        std::string quoted;
        for (char c : o.error) quoted += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
        std::printf("    {%s, \"%s\", 0, 0, 0, 0, \"%s\"},\n", src.c_str(), path.c_str(), quoted.c_str());
      } else {
        std::printf("    {%s, \"%s\", %d, %d, %d, 0x%016" PRIx64 "ull},\n", src.c_str(), path.c_str(), o.width, o.height,
                    o.bits, o.hash);
      }
    }
}

}  // namespace
}  // namespace lumeno::corpus
