#pragma once
// One row per corpus file: where it is, and what reading it must give: the
// picture's width, height, depth and pixel hash, or the reader's error text.
#include <cstdint>

namespace lumeno::corpus {

enum class TSource { Data, Fixtures };  // tests/data or ../shared/fixtures

struct TCorpusRow {
  TSource source;
  const char* path;  // relative to the source folder
  int width = 0;
  int height = 0;
  int bits = 0;
  std::uint64_t hash = 0;  // FNV-1a over every pixel's red, green and blue, rows top down
  const char* error = nullptr;  // the reader's message when it refuses the file
};

}  // namespace lumeno::corpus
