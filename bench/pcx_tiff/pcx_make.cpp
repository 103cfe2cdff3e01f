// pcx_make 256|16 WIDTH HEIGHT OUT: writes a run-length coded PCX test picture
// (smooth bands that compress into runs, and a noisy band of literals).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void put16(std::vector<std::uint8_t>& f, std::size_t at, unsigned v) {
  f[at] = std::uint8_t(v);
  f[at + 1] = std::uint8_t(v >> 8);
}

// ZSoft run-length coding of one plane line: runs of up to 63, and single
// bytes of 0xC0 or more as runs of one.
void encode(const std::uint8_t* line, std::size_t n, std::vector<std::uint8_t>& out) {
  for (std::size_t i = 0; i < n;) {
    std::size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(std::uint8_t(0xC0 + run));
    out.push_back(line[i]);
    i += run;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pcx_make 256|16 WIDTH HEIGHT OUT\n");
    return 2;
  }
  const bool colours256 = std::string(argv[1]) == "256";
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  if (width < 1 || height < 1 || width > 65535 || height > 65535) return 2;
  const int planes = colours256 ? 1 : 4;
  const int bytesPerLine = colours256 ? (width + 1) / 2 * 2 : ((width + 7) / 8 + 1) / 2 * 2;

  std::vector<std::uint8_t> file(128, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = colours256 ? 8 : 1;
  put16(file, 8, unsigned(width - 1));
  put16(file, 10, unsigned(height - 1));
  put16(file, 12, 72);
  put16(file, 14, 72);
  for (int i = 0; i < 16; ++i) {
    file[16 + 3 * i] = std::uint8_t(i * 17);
    file[17 + 3 * i] = std::uint8_t(255 - i * 17);
    file[18 + 3 * i] = std::uint8_t(i * 40);
  }
  file[65] = std::uint8_t(planes);
  put16(file, 66, unsigned(bytesPerLine));
  put16(file, 68, 1);

  std::vector<std::uint8_t> indexes(std::size_t(bytesPerLine) * 8, 0);
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(bytesPerLine));
  std::uint32_t noise = 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t v;
      if (x < width / 4) {
        noise = noise * 1664525u + 1013904223u;
        v = std::uint8_t(noise >> 24);  // literals
      } else {
        v = std::uint8_t((x / 40 + y / 30) * 7);  // runs
      }
      indexes[std::size_t(x)] = colours256 ? v : std::uint8_t(v & 15);
    }
    if (colours256) {
      encode(indexes.data(), std::size_t(bytesPerLine), file);
    } else {
      for (int k = 0; k < 4; ++k) {
        std::memset(plane.data(), 0, plane.size());
        for (int x = 0; x < width; ++x)
          if ((indexes[std::size_t(x)] >> k) & 1) plane[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        encode(plane.data(), plane.size(), file);
      }
    }
  }
  if (colours256) {
    file.push_back(12);
    for (int i = 0; i < 256; ++i) {
      file.push_back(std::uint8_t(i));
      file.push_back(std::uint8_t(255 - i));
      file.push_back(std::uint8_t(i * 3));
    }
  }
  FILE* out = std::fopen(argv[4], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) return 1;
  return 0;
}
