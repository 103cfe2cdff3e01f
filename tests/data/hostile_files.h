#pragma once
// Small hostile files that once cost gigabytes or many seconds, built in
// memory so the large ones need not sit in the repository. The tests decode
// them; `make_hostile` (tests/formats) writes them to disk for measuring.
#include <cstdint>
#include <string>
#include <vector>

#include "../support/byte_builder.h"
#include "../support/metafile_builder.h"

namespace lumeno::hostile {

using Bytes = std::vector<std::uint8_t>;

using test::TByteBuilder;
using test::Write16At;
using test::Write32At;

// GIF89a header, logical screen and a 4-entry global table.
inline TByteBuilder gifHeader(unsigned width, unsigned height) {
  TByteBuilder b;
  b.Text("GIF89a").U16(width).U16(height).Bytes({0x81, 0, 0});
  b.Bytes({0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255});
  return b;
}

// One 65535 x 65535 frame followed by 262 KB of LZW data that fails at its
// first code: the frame must be refused before its 4 GB are allocated.
inline Bytes GifHugeFrameJunkData() {
  TByteBuilder b = gifHeader(65535, 65535);
  b.U8(0x2C).U16(0).U16(0).U16(65535).U16(65535).U8(0);
  b.U8(2);  // minimum code size
  for (int i = 0; i < 1030; ++i) b.U8(255).Fill(255, 0xFF);
  b.U8(0).U8(0x3B);
  return b;
}

// A 65535 x 16400 logical screen, one 1 x 1 frame and a 66 KB comment: the
// comment's bytes must not justify a gigabyte screen.
inline Bytes GifHugeScreenLongComment() {
  TByteBuilder b = gifHeader(65535, 16400);
  b.Bytes({0x21, 0xFE});
  for (int i = 0; i < 260; ++i) b.U8(255).Fill(255, 'c');
  b.U8(0);
  b.U8(0x2C).U16(0).U16(0).U16(1).U16(1).U8(0);
  b.Bytes({2, 2, 0x44, 0x01, 0});  // clear, pixel 0, end
  b.U8(0x3B);
  return b;
}

// A valid JPEG with its frame header's size patched to 16384 x 16384 and
// 66 KB of comments put after SOI, so the file passes any bytes-per-pixel test.
inline Bytes JpegPatchedFrame(const Bytes& smallJpeg) {
  TByteBuilder b;
  b.Bytes(smallJpeg.data(), 2);
  for (int k = 0; k < 2; ++k) {
    const unsigned payload = 33000;
    b.Bytes({0xFF, 0xFE}).Be16(payload + 2).Fill(payload, 'c');
  }
  const std::size_t rest = b.Size();
  b.Bytes(smallJpeg.data() + 2, smallJpeg.size() - 2);
  Bytes& d = b.Data();
  for (std::size_t i = rest; i + 9 < d.size(); ++i) {
    if (d[i] == 0xFF && (d[i + 1] == 0xC0 || d[i + 1] == 0xC1 || d[i + 1] == 0xC2)) {
      test::WriteBe16At(d, i + 5, 16384);  // height
      test::WriteBe16At(d, i + 7, 16384);  // width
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
  return TByteBuilder()
      .U32(40).U32(1).U32(2).U16(1).U16(32).Fill(24)
      .U32(0xFF0000FF)  // opaque blue
      .U32(0);          // mask row
}

// An icon group directory of `entries` entries, all naming icon id 1.
inline Bytes groupDirectory(unsigned entries, std::uint32_t imageBytes) {
  TByteBuilder b;
  b.U16(0).U16(1).U16(entries);
  for (unsigned i = 0; i < entries; ++i) b.Bytes({1, 1, 0, 0}).U16(1).U16(32).U32(imageBytes).U16(1);
  return b;
}

// A PE32 image whose resource table lists `groups` icon groups, all naming
// one 256-entry group directory (one icon image).
inline Bytes PeManyIconGroups(std::uint32_t groups = 131070) {
  const Bytes icon = tinyIconImage();
  const Bytes group = groupDirectory(256, std::uint32_t(icon.size()));
  TByteBuilder b;
  b.Text("MZ").PadTo(0x3C).U32(0x40);
  b.Bytes({'P', 'E', 0, 0});
  b.U16(0x14C).U16(1);  // machine, one section
  b.U32(0).U32(0).U32(0);
  b.U16(224).U16(0x2102);
  const std::size_t opt = b.Size();
  b.Fill(224);
  Write16At(b.Data(), opt, 0x10B);
  Write32At(b.Data(), opt + 92, 16);  // data directories
  const std::uint32_t rva = 0x1000;
  Write32At(b.Data(), opt + 96 + 16, rva);  // resource table
  const std::size_t sec = b.Size();
  b.Text(".rsrc").Fill(35);
  const std::size_t raw = 0x200;
  // Resource tree: root with two types, the icon type with one name, the
  // group type with `groups` names, then two data entries and the data.
  TByteBuilder r;
  auto dir = [&](unsigned named, unsigned ids) { r.Fill(12).U16(named).U16(ids); };
  dir(0, 2);
  const std::size_t rootEntries = r.Size();
  r.Fill(16);
  const std::size_t iconDir = r.Size();
  dir(0, 1);
  r.Fill(8);
  const std::size_t groupDir = r.Size();
  const unsigned named = groups > 65535 ? groups - 65535 : 0;
  dir(named, groups - named);
  const std::size_t groupEntries = r.Size();
  r.Fill(8 * std::size_t(groups));
  const std::size_t iconData = r.Size();
  r.Fill(16);
  const std::size_t groupData = r.Size();
  r.Fill(16);
  const std::size_t iconBytes = r.Size();
  r.Bytes(icon);
  const std::size_t groupBytes = r.Size();
  r.Bytes(group);
  Write32At(r.Data(), rootEntries, 3);
  Write32At(r.Data(), rootEntries + 4, 0x80000000u | std::uint32_t(iconDir));
  Write32At(r.Data(), rootEntries + 8, 14);
  Write32At(r.Data(), rootEntries + 12, 0x80000000u | std::uint32_t(groupDir));
  Write32At(r.Data(), iconDir + 16, 1);
  Write32At(r.Data(), iconDir + 20, std::uint32_t(iconData));
  for (std::uint32_t i = 0; i < groups; ++i) {
    Write32At(r.Data(), groupEntries + 8 * i, i + 1);
    Write32At(r.Data(), groupEntries + 8 * i + 4, std::uint32_t(groupData));
  }
  Write32At(r.Data(), iconData, rva + std::uint32_t(iconBytes));
  Write32At(r.Data(), iconData + 4, std::uint32_t(icon.size()));
  Write32At(r.Data(), groupData, rva + std::uint32_t(groupBytes));
  Write32At(r.Data(), groupData + 4, std::uint32_t(group.size()));
  Write32At(b.Data(), sec + 8, std::uint32_t(r.Size()));
  Write32At(b.Data(), sec + 12, rva);
  Write32At(b.Data(), sec + 16, std::uint32_t(r.Size()));
  Write32At(b.Data(), sec + 20, std::uint32_t(raw));
  b.PadTo(raw).Bytes(r);
  return b;
}

// The NE twin: `groups` group resources naming one 256-entry directory.
inline Bytes NeManyIconGroups(std::uint32_t groups = 120000) {
  const Bytes icon = tinyIconImage();
  const Bytes group = groupDirectory(256, std::uint32_t(icon.size()));
  TByteBuilder b;
  b.Text("MZ").PadTo(0x3C).U32(0x40);
  const std::size_t ne = b.Size();
  b.Text("NE").PadTo(ne + 0x40);
  Write16At(b.Data(), ne + 0x24, 0x40);  // resource table right after the header
  // Offsets are 16-bit counts of 256-byte units, which reach past the table.
  const unsigned shift = 8, unit = 1u << shift;
  b.U16(shift);
  // Type records hold at most 65535 names each.
  const std::size_t perType = 60000;
  const std::size_t types = (groups + perType - 1) / perType;
  const std::size_t tableEnd = b.Size() + 8 + 12 + types * 8 + std::size_t(groups) * 12 + 2;
  const std::size_t iconAt = (tableEnd + unit - 1) / unit * unit;
  const std::size_t groupAt = (iconAt + icon.size() + unit - 1) / unit * unit;
  b.U16(0x8003).U16(1).U32(0);
  b.U16(unsigned(iconAt >> shift)).U16(unsigned((icon.size() + unit - 1) >> shift)).U16(0x30).U16(0x8001).U32(0);
  std::uint32_t left = groups;
  while (left > 0) {
    const std::uint32_t n = left < perType ? left : std::uint32_t(perType);
    b.U16(0x800E).U16(n).U32(0);
    for (std::uint32_t i = 0; i < n; ++i)
      b.U16(unsigned(groupAt >> shift)).U16(unsigned((group.size() + unit - 1) >> shift)).U16(0x30).U16(0x8001).U32(0);
    left -= n;
  }
  b.U16(0).PadTo(iconAt).Bytes(icon).PadTo(groupAt).Bytes(group);
  return b;
}

// `pages` valid 8-bit grey pages of 2048 x 4096, all naming one 8 MiB strip
// filled with a ramp; the last page is what the reader shows.
inline Bytes TiffManyPagesOneStrip(std::uint32_t pages = 60000) {
  const std::uint32_t width = 2048, height = 4096, strip = width * height;
  TByteBuilder b{'I', 'I', 42, 0};
  b.U32(8 + strip);
  for (std::uint32_t i = 0; i < strip; ++i) b.U8(std::uint8_t(i / width));
  for (std::uint32_t p = 0; p < pages; ++p) {
    const std::uint32_t here = std::uint32_t(b.Size());
    b.U16(9);
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) { b.U16(tag).U16(type).U32(1).U32(value); };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, 8);
    entry(277, 3, 1);
    entry(278, 4, height);
    entry(279, 4, strip);
    b.U32(p + 1 < pages ? here + 2 + 9 * 12 + 4 : 0);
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
  TByteBuilder b;
  b.Bytes({'I', 'I', 42, 0}).U32(0);  // first IFD, patched below
  for (int i = 0; i < 8; ++i) b.U8(std::uint8_t(i * 32));
  const std::uint32_t entries = strips + (shifted ? pages : 0);
  const std::uint32_t offsets = std::uint32_t(b.Size());
  for (std::uint32_t i = 0; i < entries; ++i) b.U32(8);
  const std::uint32_t counts = std::uint32_t(b.Size());
  for (std::uint32_t i = 0; i < entries; ++i) b.U32(8);
  const std::uint32_t firstIfd = std::uint32_t(b.Size());
  for (std::uint32_t p = 0; p < pages; ++p) {
    const std::uint32_t here = std::uint32_t(b.Size());
    const std::uint32_t shift = shifted ? 4 * p : 0;
    b.U16(9);
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
      b.U16(tag).U16(type).U32(count).U32(value);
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
    b.U32(p + 1 < pages ? here + 2 + 9 * 12 + 4 : 0);
  }
  Bytes bytes = std::move(b);
  Write32At(bytes, 4, firstIfd);
  return bytes;
}

// An EMF whose `records` rectangles each cover its 8192 x 8192 frame.
inline Bytes EmfFullFrameRectangles(std::uint32_t records = 400) {
  TByteBuilder b;
  b.U32(1).U32(88);
  b.U32(0).U32(0).U32(8191).U32(8191);  // bounds, device pixels
  // The frame in 0.01 mm: 8192 pixels at 96 per inch.
  const std::uint32_t frame = 8192u * 2540u / 96u;
  b.U32(0).U32(0).U32(frame).U32(frame);
  b.U32(0x464D4520).U32(0x10000);
  b.U32(0);  // bytes, patched below
  b.U32(records + 2);
  b.U16(1).U16(0);
  b.U32(0).U32(0).U32(0);
  b.U32(1024).U32(768).U32(320).U32(240);
  for (std::uint32_t i = 0; i < records; ++i) b.U32(43).U32(24).U32(0).U32(0).U32(8192).U32(8192);
  b.U32(14).U32(20).U32(0).U32(16).U32(20);
  Write32At(b.Data(), 48, std::uint32_t(b.Size()));
  return b;
}

// A 46-byte placeable WMF with no drawing records whose header claims
// `width` x `height` pixels (at 96 units to the inch): drawing it at that
// size would cost gigabytes.
inline Bytes WmfClaimingHugeSize(std::uint16_t width = 20000, std::uint16_t height = 20000) {
  return test::TWmfBuilder().File(true, 0, 0, width, height, 96);
}

}  // namespace lumeno::hostile
