#pragma once
// Small hostile files that once cost gigabytes or many seconds, built in
// memory so the large ones need not sit in the repository. The tests decode
// them; `make_hostile` (tests/formats) writes them to disk for measuring.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumeno::hostile {

using Bytes = std::vector<std::uint8_t>;

inline void le16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void le32(Bytes& b, std::uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
inline void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
inline void pad(Bytes& b, std::size_t to) {
  if (b.size() < to) b.resize(to, 0);
}

// GIF89a header, logical screen and a 4-entry global table.
inline Bytes gifHeader(unsigned width, unsigned height) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a'};
  le16(b, width);
  le16(b, height);
  b.insert(b.end(), {0x81, 0, 0});
  b.insert(b.end(), {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255});
  return b;
}

// One 65535 x 65535 frame followed by 262 KB of LZW data that fails at its
// first code: the frame must be refused before its 4 GB are allocated.
inline Bytes GifHugeFrameJunkData() {
  Bytes b = gifHeader(65535, 65535);
  b.push_back(0x2C);
  le16(b, 0), le16(b, 0), le16(b, 65535), le16(b, 65535);
  b.push_back(0);
  b.push_back(2);  // minimum code size
  for (int i = 0; i < 1030; ++i) {
    b.push_back(255);
    b.insert(b.end(), 255, 0xFF);
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// A 65535 x 16400 logical screen, one 1 x 1 frame and a 66 KB comment: the
// comment's bytes must not justify a gigabyte screen.
inline Bytes GifHugeScreenLongComment() {
  Bytes b = gifHeader(65535, 16400);
  b.insert(b.end(), {0x21, 0xFE});
  for (int i = 0; i < 260; ++i) {
    b.push_back(255);
    b.insert(b.end(), 255, 'c');
  }
  b.push_back(0);
  b.push_back(0x2C);
  le16(b, 0), le16(b, 0), le16(b, 1), le16(b, 1);
  b.push_back(0);
  b.insert(b.end(), {2, 2, 0x44, 0x01, 0});  // clear, pixel 0, end
  b.push_back(0x3B);
  return b;
}

// A valid JPEG with its frame header's size patched to 16384 x 16384 and
// 66 KB of comments put after SOI, so the file passes any bytes-per-pixel test.
inline Bytes JpegPatchedFrame(const Bytes& smallJpeg) {
  Bytes b(smallJpeg.begin(), smallJpeg.begin() + 2);
  for (int k = 0; k < 2; ++k) {
    const unsigned payload = 33000;
    b.insert(b.end(), {0xFF, 0xFE, std::uint8_t((payload + 2) >> 8), std::uint8_t(payload + 2)});
    b.insert(b.end(), payload, 'c');
  }
  const std::size_t rest = b.size();
  b.insert(b.end(), smallJpeg.begin() + 2, smallJpeg.end());
  for (std::size_t i = rest; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2)) {
      b[i + 5] = 0x40, b[i + 6] = 0x00;  // height 16384
      b[i + 7] = 0x40, b[i + 8] = 0x00;  // width 16384
      break;
    }
  }
  return b;
}

inline void be16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}

// A progressive JPEG (SOF2, or SOF10 with arithmetic coding) of 8-bit
// samples, three components at 4:2:0 or 4:4:4, whose `scans` scans are all
// first DC scans of every component with `scanBytes` zero bytes of entropy
// data each: every scan sweeps the whole picture, and zero data decodes as
// "no change" in both codings, so the file is valid however many scans it has.
inline Bytes JpegRepeatedScans(unsigned width, unsigned height, unsigned scans, bool arithmetic, bool subsampled,
                               std::size_t scanBytes) {
  Bytes b{0xFF, 0xD8};
  b.insert(b.end(), {0xFF, 0xDB, 0, 67, 0});  // DQT: table 0, all ones
  b.insert(b.end(), 64, 1);
  b.insert(b.end(), {0xFF, std::uint8_t(arithmetic ? 0xCA : 0xC2), 0, 17, 8});
  be16(b, height), be16(b, width);
  b.insert(b.end(), {3, 1, std::uint8_t(subsampled ? 0x22 : 0x11), 0, 2, 0x11, 0, 3, 0x11, 0});
  // DHT: DC table 0 with the one code "0" for difference category 0.
  if (!arithmetic) b.insert(b.end(), {0xFF, 0xC4, 0, 20, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (unsigned s = 0; s < scans; ++s) {
    b.insert(b.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
    b.insert(b.end(), scanBytes, 0);
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// The four scan bombs: 500 arithmetic scans of 8192 x 8192 (87 KB) and of
// 4096 x 4096 (63 KB), the Huffman twin of the first, and one progressive
// 4:4:4 scan of 13000 x 13000 in 42 KB, whose coefficients alone take 1 GB.
inline Bytes JpegArithmeticScans8192() { return JpegRepeatedScans(8192, 8192, 500, true, true, 160); }
inline Bytes JpegArithmeticScans4096() { return JpegRepeatedScans(4096, 4096, 500, true, true, 112); }
inline Bytes JpegHuffmanScans8192() { return JpegRepeatedScans(8192, 8192, 500, false, true, 160); }
inline Bytes JpegProgressive13000() { return JpegRepeatedScans(13000, 13000, 1, false, false, 42000); }

// A 1 x 1 32-bit icon image (information header, pixel, mask row).
inline Bytes tinyIconImage() {
  Bytes b;
  le32(b, 40), le32(b, 1), le32(b, 2);
  le16(b, 1), le16(b, 32);
  for (int i = 0; i < 6; ++i) le32(b, 0);
  le32(b, 0xFF0000FF);  // opaque blue
  le32(b, 0);           // mask row
  return b;
}

// An icon group directory of `entries` entries, all naming icon id 1.
inline Bytes groupDirectory(unsigned entries, std::uint32_t imageBytes) {
  Bytes b;
  le16(b, 0), le16(b, 1), le16(b, entries);
  for (unsigned i = 0; i < entries; ++i) {
    b.insert(b.end(), {1, 1, 0, 0});
    le16(b, 1), le16(b, 32);
    le32(b, imageBytes);
    le16(b, 1);
  }
  return b;
}

// A PE32 image whose resource table lists `groups` icon groups, all naming
// one 256-entry group directory (one icon image).
inline Bytes PeManyIconGroups(std::uint32_t groups = 131070) {
  const Bytes icon = tinyIconImage();
  const Bytes group = groupDirectory(256, std::uint32_t(icon.size()));
  Bytes b(0x40, 0);
  b[0] = 'M', b[1] = 'Z';
  put32(b, 0x3C, 0x40);
  b.insert(b.end(), {'P', 'E', 0, 0});
  le16(b, 0x14C), le16(b, 1);  // machine, one section
  le32(b, 0), le32(b, 0), le32(b, 0);
  le16(b, 224), le16(b, 0x2102);
  const std::size_t opt = b.size();
  b.resize(opt + 224, 0);
  put16(b, opt, 0x10B);
  put32(b, opt + 92, 16);  // data directories
  const std::uint32_t rva = 0x1000;
  put32(b, opt + 96 + 16, rva);  // resource table
  const std::size_t sec = b.size();
  b.resize(sec + 40, 0);
  std::memcpy(&b[sec], ".rsrc", 5);
  const std::size_t raw = 0x200;
  // Resource tree: root with two types, the icon type with one name, the
  // group type with `groups` names, then two data entries and the data.
  Bytes r;
  auto dir = [&](unsigned named, unsigned ids) {
    for (int i = 0; i < 12; ++i) r.push_back(0);
    le16(r, named), le16(r, ids);
  };
  dir(0, 2);
  const std::size_t rootEntries = r.size();
  r.resize(r.size() + 16, 0);
  const std::size_t iconDir = r.size();
  dir(0, 1);
  r.resize(r.size() + 8, 0);
  const std::size_t groupDir = r.size();
  const unsigned named = groups > 65535 ? groups - 65535 : 0;
  dir(named, groups - named);
  const std::size_t groupEntries = r.size();
  r.resize(r.size() + 8 * std::size_t(groups), 0);
  const std::size_t iconData = r.size();
  r.resize(r.size() + 16, 0);
  const std::size_t groupData = r.size();
  r.resize(r.size() + 16, 0);
  const std::size_t iconBytes = r.size();
  r.insert(r.end(), icon.begin(), icon.end());
  const std::size_t groupBytes = r.size();
  r.insert(r.end(), group.begin(), group.end());
  put32(r, rootEntries, 3), put32(r, rootEntries + 4, 0x80000000u | std::uint32_t(iconDir));
  put32(r, rootEntries + 8, 14), put32(r, rootEntries + 12, 0x80000000u | std::uint32_t(groupDir));
  put32(r, iconDir + 16, 1), put32(r, iconDir + 20, std::uint32_t(iconData));
  for (std::uint32_t i = 0; i < groups; ++i) {
    put32(r, groupEntries + 8 * i, i + 1);
    put32(r, groupEntries + 8 * i + 4, std::uint32_t(groupData));
  }
  put32(r, iconData, rva + std::uint32_t(iconBytes)), put32(r, iconData + 4, std::uint32_t(icon.size()));
  put32(r, groupData, rva + std::uint32_t(groupBytes)), put32(r, groupData + 4, std::uint32_t(group.size()));
  put32(b, sec + 8, std::uint32_t(r.size()));
  put32(b, sec + 12, rva);
  put32(b, sec + 16, std::uint32_t(r.size()));
  put32(b, sec + 20, std::uint32_t(raw));
  pad(b, raw);
  b.insert(b.end(), r.begin(), r.end());
  return b;
}

// The NE twin: `groups` group resources naming one 256-entry directory.
inline Bytes NeManyIconGroups(std::uint32_t groups = 120000) {
  const Bytes icon = tinyIconImage();
  const Bytes group = groupDirectory(256, std::uint32_t(icon.size()));
  Bytes b(0x40, 0);
  b[0] = 'M', b[1] = 'Z';
  put32(b, 0x3C, 0x40);
  const std::size_t ne = b.size();
  b.resize(ne + 0x40, 0);
  b[ne] = 'N', b[ne + 1] = 'E';
  put16(b, ne + 0x24, 0x40);  // resource table right after the header
  // Offsets are 16-bit counts of 256-byte units, which reach past the table.
  const unsigned shift = 8, unit = 1u << shift;
  le16(b, shift);
  // Type records hold at most 65535 names each.
  const std::size_t perType = 60000;
  const std::size_t types = (groups + perType - 1) / perType;
  const std::size_t tableEnd = b.size() + 8 + 12 + types * 8 + std::size_t(groups) * 12 + 2;
  const std::size_t iconAt = (tableEnd + unit - 1) / unit * unit;
  const std::size_t groupAt = (iconAt + icon.size() + unit - 1) / unit * unit;
  le16(b, 0x8003), le16(b, 1), le32(b, 0);
  le16(b, unsigned(iconAt >> shift)), le16(b, unsigned((icon.size() + unit - 1) >> shift)), le16(b, 0x30), le16(b, 0x8001),
      le32(b, 0);
  std::uint32_t left = groups;
  while (left > 0) {
    const std::uint32_t n = left < perType ? left : std::uint32_t(perType);
    le16(b, 0x800E), le16(b, n), le32(b, 0);
    for (std::uint32_t i = 0; i < n; ++i)
      le16(b, unsigned(groupAt >> shift)), le16(b, unsigned((group.size() + unit - 1) >> shift)), le16(b, 0x30),
          le16(b, 0x8001), le32(b, 0);
    left -= n;
  }
  le16(b, 0);
  pad(b, iconAt);
  b.insert(b.end(), icon.begin(), icon.end());
  pad(b, groupAt);
  b.insert(b.end(), group.begin(), group.end());
  return b;
}

// `pages` valid 8-bit grey pages of 2048 x 4096, all naming one 8 MiB strip
// filled with a ramp; the last page is what the reader shows.
inline Bytes TiffManyPagesOneStrip(std::uint32_t pages = 60000) {
  const std::uint32_t width = 2048, height = 4096, strip = width * height;
  Bytes b{'I', 'I', 42, 0};
  le32(b, 8 + strip);
  b.resize(8 + strip);
  for (std::uint32_t i = 0; i < strip; ++i) b[8 + i] = std::uint8_t(i / width);
  for (std::uint32_t p = 0; p < pages; ++p) {
    const std::uint32_t here = std::uint32_t(b.size());
    le16(b, 9);
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
      le16(b, tag), le16(b, type), le32(b, 1), le32(b, value);
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, 8);
    entry(277, 3, 1);
    entry(278, 4, height);
    entry(279, 4, strip);
    le32(b, p + 1 < pages ? here + 2 + 9 * 12 + 4 : 0);
  }
  return b;
}

// `pages` valid 8 x `strips` grey pages of one-row strips whose strip tables
// all lie in one region of the file: every page names the same two tables
// (`shifted` false), or each page's tables start one entry after the last
// page's, so no two pages share a table and every table is a new one to check.
// Every strip is the 8 bytes at offset 8. Each page used to be checked strip
// by strip and shown with a tree node per strip.
inline Bytes TiffPagesSharingStripTables(std::uint32_t pages = 1100, std::uint32_t strips = 16384,
                                         bool shifted = false) {
  Bytes b{'I', 'I', 42, 0};
  le32(b, 0);  // first IFD, patched below
  for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(i * 32));
  const std::uint32_t entries = strips + (shifted ? pages : 0);
  const std::uint32_t offsets = std::uint32_t(b.size());
  for (std::uint32_t i = 0; i < entries; ++i) le32(b, 8);
  const std::uint32_t counts = std::uint32_t(b.size());
  for (std::uint32_t i = 0; i < entries; ++i) le32(b, 8);
  put32(b, 4, std::uint32_t(b.size()));
  for (std::uint32_t p = 0; p < pages; ++p) {
    const std::uint32_t here = std::uint32_t(b.size());
    const std::uint32_t shift = shifted ? 4 * p : 0;
    le16(b, 9);
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
      le16(b, tag), le16(b, type), le32(b, count), le32(b, value);
    };
    entry(256, 4, 1, 8);
    entry(257, 4, 1, strips);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(273, 4, strips, offsets + shift);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, 1);
    entry(279, 4, strips, counts + shift);
    le32(b, p + 1 < pages ? here + 2 + 9 * 12 + 4 : 0);
  }
  return b;
}

// An EMF whose `records` rectangles each cover its 8192 x 8192 frame.
inline Bytes EmfFullFrameRectangles(std::uint32_t records = 400) {
  Bytes b;
  le32(b, 1), le32(b, 88);
  le32(b, 0), le32(b, 0), le32(b, 8191), le32(b, 8191);  // bounds, device pixels
  // The frame in 0.01 mm: 8192 pixels at 96 per inch.
  const std::uint32_t frame = 8192u * 2540u / 96u;
  le32(b, 0), le32(b, 0), le32(b, frame), le32(b, frame);
  le32(b, 0x464D4520), le32(b, 0x10000);
  le32(b, 0);  // bytes, patched below
  le32(b, records + 2);
  le16(b, 1), le16(b, 0);
  le32(b, 0), le32(b, 0), le32(b, 0);
  le32(b, 1024), le32(b, 768), le32(b, 320), le32(b, 240);
  for (std::uint32_t i = 0; i < records; ++i) {
    le32(b, 43), le32(b, 24);
    le32(b, 0), le32(b, 0), le32(b, 8192), le32(b, 8192);
  }
  le32(b, 14), le32(b, 20), le32(b, 0), le32(b, 16), le32(b, 20);
  put32(b, 48, std::uint32_t(b.size()));
  return b;
}

// A 46-byte placeable WMF with no drawing records whose header claims
// `width` x `height` pixels (at 96 units to the inch): drawing it at that
// size would cost gigabytes.
inline Bytes WmfClaimingHugeSize(std::uint16_t width = 20000, std::uint16_t height = 20000) {
  Bytes b;
  le32(b, 0x9AC6CDD7);  // placeable key
  le16(b, 0);           // handle
  le16(b, 0), le16(b, 0), le16(b, width), le16(b, height);
  le16(b, 96);  // units to the inch
  le32(b, 0);
  unsigned sum = 0;
  for (std::size_t i = 0; i < b.size(); i += 2) sum ^= unsigned(b[i] | (b[i + 1] << 8));
  le16(b, sum);
  // Standard header (9 words), then the end-of-file record (3 words).
  le16(b, 1), le16(b, 9), le16(b, 0x300), le32(b, 9 + 3), le16(b, 0), le32(b, 3), le16(b, 0);
  le32(b, 3), le16(b, 0);
  return b;
}

}  // namespace lumeno::hostile
