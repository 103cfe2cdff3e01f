#pragma once
// Shared by the GIF tests: streams built byte by byte, and giflib loaded at
// run time as the reference reader.
#include <dlfcn.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "byte_builder.h"
#include "platform/types.h"

namespace lumeno::giftest {

// LZW codes packed least significant bit first, each with its own width.
inline TBytes PackCodes(const std::vector<std::pair<int, int>>& codes) {
  TBytes out;
  std::uint32_t acc = 0;
  int n = 0;
  for (auto [code, width] : codes) {
    acc |= std::uint32_t(code) << n;
    n += width;
    while (n >= 8) {
      out.push_back(std::uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  if (n > 0) out.push_back(std::uint8_t(acc));
  return out;
}

// Valid LZW data without compression: every pixel as a root code, the width
// following the decoder's table, and a clear when the table is full.
inline TBytes PlainLZW(const std::vector<std::uint8_t>& pixels, int codeSize) {
  const int clear = 1 << codeSize;
  int width = codeSize + 1, nextFree = clear + 2;
  bool first = true;
  std::vector<std::pair<int, int>> codes{{clear, width}};
  for (std::uint8_t p : pixels) {
    codes.push_back({p, width});
    if (!first) ++nextFree;
    first = false;
    if (nextFree >= (1 << width) && width < 12) ++width;
    if (nextFree >= 4095) {
      codes.push_back({clear, width});
      width = codeSize + 1;
      nextFree = clear + 2;
      first = true;
    }
  }
  codes.push_back({clear + 1, width});
  return PackCodes(codes);
}

// A GIF stream block by block.
struct GifBuilder : test::TByteBuilderBase<GifBuilder> {
  // Byte by byte: GCC 12 takes a range insert into the empty vector for an overflow.
  explicit GifBuilder(const char* signature = "GIF89a") {
    for (int i = 0; i < 6; ++i) U8(std::uint8_t(signature[i]));
  }
  // Screen with a global table of `entries` greys (0 = no table).
  GifBuilder& screen(int w, int h, int entries = 4, int background = 0) {
    U16(unsigned(w)).U16(unsigned(h));
    int bits = 0;
    while (entries && (2 << bits) < entries) ++bits;
    U8(entries ? 0x80 | bits : 0).U8(unsigned(background)).U8(0);
    for (int i = 0; i < (entries ? 2 << bits : 0); ++i) U8(unsigned(i * 60)).U8(unsigned(i * 60)).U8(unsigned(i * 60));
    return *this;
  }
  GifBuilder& subBlocks(const TBytes& data) {
    for (std::size_t i = 0; i < data.size(); i += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - i);
      U8(unsigned(n)).Bytes(data.data() + i, n);
    }
    return U8(0);
  }
  GifBuilder& control(int disposal, int delay, int transparent = -1) {
    Bytes({0x21, 0xF9, 4}).U8(unsigned((disposal << 2) | (transparent >= 0 ? 1 : 0))).U16(unsigned(delay));
    return U8(unsigned(transparent >= 0 ? transparent : 0)).U8(0);
  }
  GifBuilder& image(int left, int top, int w, int h, const TBytes& lzw, int codeSize = 2, int flags = 0,
                    const TBytes& localTable = {}) {
    U8(0x2C).U16(unsigned(left)).U16(unsigned(top)).U16(unsigned(w)).U16(unsigned(h)).U8(unsigned(flags));
    Bytes(localTable).U8(unsigned(codeSize));
    return subBlocks(lzw);
  }
  // A frame of pixels, coded plainly.
  GifBuilder& frame(int left, int top, int w, int h, const std::vector<std::uint8_t>& pixels) {
    return image(left, top, w, h, PlainLZW(pixels, 2));
  }
  GifBuilder& trailer() { return U8(0x3B); }
};

// giflib, loaded at run time.
struct GifLib {
  void* handle = nullptr;
  decltype(&DGifOpen) open = nullptr;
  decltype(&DGifSlurp) slurp = nullptr;
  decltype(&DGifCloseFile) close = nullptr;
  GifLib() {
    handle = dlopen("libgif.so.7", RTLD_NOW);
    if (!handle) return;
    open = reinterpret_cast<decltype(open)>(dlsym(handle, "DGifOpen"));
    slurp = reinterpret_cast<decltype(slurp)>(dlsym(handle, "DGifSlurp"));
    close = reinterpret_cast<decltype(close)>(dlsym(handle, "DGifCloseFile"));
  }
  bool ok() const { return open && slurp && close; }
};

struct MemoryReader {
  const TBytes* data;
  std::size_t pos = 0;
};

inline int ReadMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(std::size_t(length), r->data->size() - r->pos);
  std::memcpy(buffer, r->data->data() + r->pos, n);
  r->pos += n;
  return int(n);
}

}  // namespace lumeno::giftest
