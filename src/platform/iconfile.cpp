#include "platform/iconfile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bytereader.h"
#include "platform/errors.h"
#include "platform/fileio.h"

namespace lumeno {

namespace {

const char* const SInvalidIcon = "Icon image is not valid";

[[noreturn]] void invalidIcon() { throw EInvalidGraphic(SInvalidIcon); }


constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};


std::uint32_t argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

// Value of a channel under a bit-field mask, scaled to 8 bits.
std::uint8_t maskedChannel(std::uint32_t value, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t m = mask >> shift;
  const int bits = std::bit_width(m);
  std::uint32_t v = (value & mask) >> shift;
  if (bits >= 8) return std::uint8_t(v >> (bits - 8));
  // Replicate the high bits so full scale maps to 255.
  return std::uint8_t((v * 255 + m / 2) / m);
}

struct DibHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;  // as stored (signed; icons count both images)
  int bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a for BI_BITFIELDS
  bool hasMasks = false;
  std::vector<std::uint32_t> palette;     // 0xFFRRGGBB
  std::size_t pixelOffset = 0;            // where the pixels start in the header span
};

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

// Reads a BITMAPINFOHEADER (or the 12-byte core header, or the larger
// versions) and its colour table. "Microsoft Windows Bitmap File Format", the
// information header and colour table sections.
DibHeader readDibHeader(ByteSpan data, bool icon) {
  const TByteReader r(data, invalidIcon);
  DibHeader h;
  const std::uint32_t headerSize = r.U32At(0);
  if (headerSize > data.size()) throw EInvalidGraphic(SInvalidBitmap);
  bool core = false;
  if (headerSize == 12) {
    core = true;
    h.width = r.U16At(4);
    h.height = std::int16_t(r.U16At(6));
    h.bitCount = r.U16At(10);
  } else if (headerSize >= 40) {
    h.width = r.I32At(4);
    h.height = r.I32At(8);
    h.bitCount = r.U16At(14);
    h.compression = r.U32At(16);
  } else {
    throw EInvalidGraphic(SInvalidBitmap);
  }
  switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw EInvalidGraphic(SInvalidBitmap);
  }
  std::size_t pos = headerSize;
  if (h.compression == BI_BITFIELDS) {
    if (h.bitCount != 16 && h.bitCount != 32) throw EInvalidGraphic(SInvalidBitmap);
    if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = r.U32At(40 + 4 * std::size_t(i));
      if (headerSize >= 56) h.masks[3] = r.U32At(52);
    } else {
      for (int i = 0; i < 3; ++i) h.masks[i] = r.U32At(pos + 4 * std::size_t(i));
      pos += 12;
    }
    h.hasMasks = true;
  } else if (h.compression == BI_RLE8) {
    if (h.bitCount != 8 || icon) throw EInvalidGraphic(SInvalidBitmap);
  } else if (h.compression == BI_RLE4) {
    if (h.bitCount != 4 || icon) throw EInvalidGraphic(SInvalidBitmap);
  } else if (h.compression != BI_RGB) {
    throw EInvalidGraphic(SInvalidBitmap);
  }
  std::uint64_t colours = 0;
  if (!core && headerSize >= 40) colours = r.U32At(32);
  if (h.bitCount <= 8) {
    if (colours == 0 || colours > (1u << h.bitCount)) colours = 1u << h.bitCount;
  } else if (colours > 256) {
    throw EInvalidGraphic(SInvalidBitmap);
  }
  const std::size_t entrySize = core ? 3 : 4;
  if (!r.Has(pos, std::size_t(colours) * entrySize)) {
    // Some writers store fewer entries than the depth implies; keep what is there.
    if (h.bitCount > 8) throw EInvalidGraphic(SInvalidBitmap);
    colours = (data.size() - std::min(data.size(), pos)) / entrySize;
  }
  if (h.bitCount <= 8) {
    h.palette.reserve(std::size_t(colours));
    for (std::size_t i = 0; i < colours; ++i) {
      const std::size_t o = pos + i * entrySize;
      h.palette.push_back(argb(255, data[o + 2], data[o + 1], data[o]));
    }
  }
  pos += std::size_t(colours) * entrySize;
  h.pixelOffset = pos;
  return h;
}

std::int64_t rowBytes(std::int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

// Decodes uncompressed rows. Returns false when the alpha bytes of a 32-bit
// image were all zero (the caller then knows there is no alpha channel).
bool decodeRows(const DibHeader& h, ByteSpan pixels, int width, int height, bool topDown,
                bool useAlpha, TArgbImage& out) {
  const std::int64_t stride = rowBytes(width, h.bitCount);
  bool anyAlpha = false;
  const auto paletteColour = [&](unsigned index) -> std::uint32_t {
    return index < h.palette.size() ? h.palette[index] : argb(255, 0, 0, 0);
  };
  for (int y = 0; y < height; ++y) {
    const int outY = topDown ? y : height - 1 - y;
    const std::uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(stride);
    std::uint32_t* dst = out.Pixels.data() + std::size_t(outY) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = 0;
      switch (h.bitCount) {
        case 1: c = paletteColour((row[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: c = paletteColour((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F); break;
        case 8: c = paletteColour(row[x]); break;
        case 16: {
          const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
          if (h.hasMasks)
            c = argb(255, maskedChannel(v, h.masks[0]), maskedChannel(v, h.masks[1]),
                     maskedChannel(v, h.masks[2]));
          else
            c = argb(255, maskedChannel(v, 0x7C00), maskedChannel(v, 0x03E0), maskedChannel(v, 0x001F));
          break;
        }
        case 24: c = argb(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        case 32: {
          const std::uint8_t* p = row + 4 * x;
          if (h.hasMasks) {
            const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
            const std::uint8_t a = h.masks[3] ? maskedChannel(v, h.masks[3]) : 255;
            if (h.masks[3] && a) anyAlpha = true;
            c = argb(useAlpha && h.masks[3] ? a : 255, maskedChannel(v, h.masks[0]),
                     maskedChannel(v, h.masks[1]), maskedChannel(v, h.masks[2]));
          } else {
            if (p[3]) anyAlpha = true;
            c = argb(useAlpha ? p[3] : 255, p[2], p[1], p[0]);
          }
          break;
        }
      }
      dst[x] = c;
    }
  }
  return anyAlpha;
}

// Run-length decoding, "Bitmap Compression" of the BMP description: pairs of
// count and value, escapes 0 (end of line), 1 (end of bitmap), 2 (delta) and
// absolute runs padded to a word. Pixels never written stay black.
void decodeRle(const DibHeader& h, ByteSpan src, int width, int height, TArgbImage& out) {
  const bool four = h.compression == BI_RLE4;
  const auto colour = [&](unsigned index) -> std::uint32_t {
    return index < h.palette.size() ? h.palette[index] : argb(255, 0, 0, 0);
  };
  std::fill(out.Pixels.begin(), out.Pixels.end(), argb(255, 0, 0, 0));
  std::int64_t x = 0, y = 0;  // y counts bottom-up rows
  std::size_t i = 0;
  const auto put = [&](unsigned index) {
    if (x < width && y < height)
      out.Pixels[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)] = colour(index);
    ++x;
  };
  while (i + 1 < src.size() && y < height) {
    const unsigned count = src[i], value = src[i + 1];
    i += 2;
    if (count) {
      for (unsigned k = 0; k < count && x < width; ++k)
        put(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= src.size()) break;
      x += src[i];
      y += src[i + 1];
      i += 2;
    } else {
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (i + bytes > src.size()) break;
      for (unsigned k = 0; k < value; ++k) {
        const std::uint8_t b = src[i + (four ? k / 2 : k)];
        put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      i += (bytes + 1) & ~std::size_t(1);
    }
  }
}

void checkDimensions(std::int64_t width, std::int64_t height, const TDecodeLimits& limits) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) throw EInvalidGraphic(SInvalidBitmap);
  if (!limits.Allows(std::uint64_t(width), std::uint64_t(height)))
    throw EInvalidGraphic(PictureTooLargeMessage(std::uint64_t(width), std::uint64_t(height), limits));
}

// Size and depth of an icon image without decoding it.
void probeEntry(ByteSpan data, TIconEntryInfo& e) {
  if (IsPngData(data)) {
    e.Png = true;
    e.BitCount = 32;
    // IHDR follows the signature: length, "IHDR", width, height (big-endian).
    if (data.size() >= 24 && std::memcmp(data.data() + 12, "IHDR", 4) == 0) {
      const auto be = [&](std::size_t o) {
        return (std::uint32_t(data[o]) << 24) | (std::uint32_t(data[o + 1]) << 16) |
               (std::uint32_t(data[o + 2]) << 8) | data[o + 3];
      };
      const std::uint32_t w = be(16), hgt = be(20);
      if (w > 0 && w <= 65535 && hgt > 0 && hgt <= 65535) {
        e.Width = int(w);
        e.Height = int(hgt);
      }
    }
    return;
  }
  const TByteReader r(data, invalidIcon);
  if (!r.Has(0, 16) || r.U32At(0) < 40) return;
  const std::int32_t w = r.I32At(4), hgt = r.I32At(8);
  const int bits = r.U16At(14);
  if (w > 0 && w <= 65535 && hgt >= 2 && hgt <= 131070) {
    e.Width = w;
    e.Height = hgt / 2;
  }
  if (bits) e.BitCount = bits;
}

// The 14-byte entries of an icon group resource (GRPICONDIR), "Icons" in the
// resource-file descriptions: width, height, colour count, reserved, planes,
// bit count, bytes in resource, icon id (16 bits).
template <typename Lookup>
TIconGroupInfo readGroupDirectory(ByteSpan dir, ByteSpan file, Lookup&& iconById) {
  const TByteReader r(dir, invalidIcon);
  TIconGroupInfo group;
  if (!r.Has(0, 6) || r.U16At(0) != 0 || r.U16At(2) != 1) return group;
  // Real groups hold a handful of sizes and depths; the cap keeps many group
  // names aimed at one huge directory from costing quadratic time.
  const std::size_t count = std::min<std::size_t>(r.U16At(4), 256);
  for (std::size_t i = 0; i < count && r.Has(6 + 14 * i, 14); ++i) {
    const std::size_t o = 6 + 14 * i;
    std::size_t offset = 0, size = 0;
    if (!iconById(r.U16At(o + 12), offset, size)) continue;
    TIconEntryInfo e;
    e.Width = dir[o] ? dir[o] : 256;
    e.Height = dir[o + 1] ? dir[o + 1] : 256;
    e.BitCount = r.U16At(o + 6);
    e.Offset = offset;
    e.Size = size;
    probeEntry(file.subspan(offset, size), e);
    group.Entries.push_back(e);
  }
  return group;
}

}  // namespace

bool IsPngData(ByteSpan data) {
  return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

TArgbImage DecodeDib(ByteSpan info, ByteSpan bits, const TDecodeLimits& limits) {
  const DibHeader h = readDibHeader(info, false);
  if (bits.empty()) bits = info.subspan(std::min(h.pixelOffset, info.size()));
  const bool topDown = h.height < 0;
  const std::int64_t height = h.height < 0 ? -h.height : h.height;
  checkDimensions(h.width, height, limits);
  TArgbImage out;
  if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
    // A run of 255 pixels costs two bytes and a delta skips up to 255 x 255,
    // so a plausible image is bounded by what the stream can describe.
    if (topDown || h.width * height > std::int64_t(bits.size() + 2) * 65025)
      throw EInvalidGraphic(SInvalidBitmap);
    out.Width = int(h.width);
    out.Height = int(height);
    out.Pixels.resize(std::size_t(h.width * height));
    decodeRle(h, bits, out.Width, out.Height, out);
    return out;
  }
  const std::int64_t stride = rowBytes(h.width, h.bitCount);
  if (stride * height > std::int64_t(bits.size())) throw EInvalidGraphic(SInvalidBitmap);
  out.Width = int(h.width);
  out.Height = int(height);
  out.Pixels.resize(std::size_t(h.width * height));
  decodeRows(h, bits, out.Width, out.Height, topDown, false, out);
  return out;
}

TArgbImage DecodeIconBitmap(ByteSpan data, const TDecodeLimits& limits) {
  const DibHeader h = readDibHeader(data, true);
  // The stored height covers the XOR image and the AND mask below it.
  if (h.height <= 0) throw EInvalidGraphic(SInvalidIcon);
  const std::int64_t height = h.height / 2;
  checkDimensions(h.width, height, limits);
  const std::int64_t stride = rowBytes(h.width, h.bitCount);
  const ByteSpan pixels = data.subspan(std::min(h.pixelOffset, data.size()));
  if (stride * height > std::int64_t(pixels.size())) throw EInvalidGraphic(SInvalidIcon);
  TArgbImage out;
  out.Width = int(h.width);
  out.Height = int(height);
  out.Pixels.resize(std::size_t(h.width * height));
  const bool alpha = decodeRows(h, pixels, out.Width, out.Height, false, true, out);
  if (h.bitCount == 32 && alpha) return out;
  // No alpha channel: the AND mask marks transparent pixels with 1. Where the
  // file stops short of the mask the pixels stay opaque.
  const std::size_t maskStride = std::size_t(rowBytes(h.width, 1));
  const ByteSpan mask = pixels.subspan(std::size_t(stride * height));
  for (int y = 0; y < out.Height; ++y) {
    const std::size_t rowStart = std::size_t(y) * maskStride;
    std::uint32_t* dst = out.Pixels.data() + std::size_t(out.Height - 1 - y) * std::size_t(out.Width);
    for (int x = 0; x < out.Width; ++x) {
      const std::size_t byte = rowStart + std::size_t(x >> 3);
      const bool transparent = byte < mask.size() && ((mask[byte] >> (7 - (x & 7))) & 1);
      dst[x] = transparent ? (dst[x] & 0x00FFFFFFu) : (dst[x] | 0xFF000000u);
    }
  }
  return out;
}

TIconFile::TIconFile(TBytes data) {
  auto buffer = std::make_shared<const TBytes>(std::move(data));
  data_ = ByteSpan(*buffer);
  storage_ = std::move(buffer);
  parse();
}

TIconFile::TIconFile(std::shared_ptr<const void> storage, ByteSpan data)
    : storage_(std::move(storage)), data_(data) {
  parse();
}

void TIconFile::parse() {
  const TByteReader r(data_, invalidIcon);
  if (r.Has(0, 0x40) && data_[0] == 'M' && data_[1] == 'Z') {
    const std::size_t header = r.U32At(0x3C);
    if (r.Has(header, 4) && data_[header] == 'P' && data_[header + 1] == 'E' && data_[header + 2] == 0 &&
        data_[header + 3] == 0) {
      kind_ = TIconContainerKind::Pe;
      parsePe(header);
      return;
    }
    if (r.Has(header, 2) && data_[header] == 'N' && data_[header + 1] == 'E') {
      kind_ = TIconContainerKind::Ne;
      parseNe(header);
      return;
    }
    throw EInvalidGraphic("Not an icon file or executable image");
  }
  if (r.Has(0, 6) && r.U16At(0) == 0 && r.U16At(2) == 1) {
    kind_ = TIconContainerKind::Ico;
    parseIco();
    return;
  }
  throw EInvalidGraphic(SInvalidIcon);
}

namespace {

// Files above this are mapped instead of read into memory.
constexpr off_t kMapAbove = off_t(32) << 20;

struct Mapping {
  void* address = MAP_FAILED;
  std::size_t size = 0;
  ~Mapping() {
    if (address != MAP_FAILED) ::munmap(address, size);
  }
};

}  // namespace

TIconFile TIconFile::FromFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    std::shared_ptr<Mapping> mapping;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMapAbove) {
      mapping = std::make_shared<Mapping>();
      mapping->size = std::size_t(st.st_size);
      mapping->address = ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (mapping && mapping->address != MAP_FAILED) {
      const ByteSpan bytes(static_cast<const std::uint8_t*>(mapping->address), mapping->size);
      return TIconFile(std::shared_ptr<const void>(mapping, mapping.get()), bytes);
    }
  }
  return TIconFile(ReadWholeFile(fileName));
}


// ICONDIR: reserved 0, type 1, count; then 16-byte ICONDIRENTRY records
// (width, height, colour count, reserved, planes, bit count, bytes, offset).
void TIconFile::parseIco() {
  // The shell counts an .ico file as one icon however many images it holds.
  if (!readIcoDirectory().Entries.empty()) groups_.push_back({0, data_.size()});
}

TIconGroupInfo TIconFile::readIcoDirectory() const {
  const TByteReader r(data_, invalidIcon);
  const std::size_t count = r.U16At(4);
  TIconGroupInfo group;
  for (std::size_t i = 0; i < count && r.Has(6 + 16 * i, 16); ++i) {
    const std::size_t o = 6 + 16 * i;
    const std::size_t bytes = r.U32At(o + 8), offset = r.U32At(o + 12);
    if (offset >= data_.size() || bytes == 0) continue;
    TIconEntryInfo e;
    e.Width = data_[o] ? data_[o] : 256;
    e.Height = data_[o + 1] ? data_[o + 1] : 256;
    e.BitCount = r.U16At(o + 6);
    e.Offset = offset;
    // A size field that runs past the end is taken as "to the end"; the image
    // decoder still checks that its pixels are all there.
    e.Size = std::min(bytes, data_.size() - offset);
    probeEntry(EntryData(e), e);
    group.Entries.push_back(e);
  }
  return group;
}

TIconGroupInfo TIconFile::Group(int index) const {
  const TGroupSource& source = groups_.at(std::size_t(index));
  if (kind_ == TIconContainerKind::Ico) return readIcoDirectory();
  const auto iconById = [&](std::uint32_t id, std::size_t& offset, std::size_t& size) {
    const auto it = icons_.find(id);
    if (it == icons_.end()) return false;
    offset = it->second.Offset;
    size = it->second.Size;
    return true;
  };
  return readGroupDirectory(ByteSpan(data_).subspan(source.Offset, source.Size), data_, iconById);
}

// PE/COFF: the "PE\0\0" signature, the COFF file header, the optional header
// (magic 0x10B for PE32, 0x20B for PE32+) with its data directories (entry 2
// is the resource table) and the section table that maps RVAs to the file.
// The resource tree is type / name / language, each level an
// IMAGE_RESOURCE_DIRECTORY (16 bytes) followed by 8-byte entries, as the
// "PE Format" description's .rsrc section lays out.
void TIconFile::parsePe(std::size_t pe) {
  const TByteReader r(data_, invalidIcon);
  if (!r.Has(pe, 24)) return;
  const std::size_t sections = r.U16At(pe + 6);
  const std::size_t optSize = r.U16At(pe + 20);
  const std::size_t opt = pe + 24;
  if (!r.Has(opt, optSize) || optSize < 2) return;
  const std::uint16_t magic = r.U16At(opt);
  std::size_t countAt = 0, dirsAt = 0;
  if (magic == 0x10B) {
    countAt = 92;
    dirsAt = 96;
  } else if (magic == 0x20B) {
    countAt = 108;
    dirsAt = 112;
  } else {
    return;
  }
  if (optSize < dirsAt + 3 * 8 || r.U32At(opt + countAt) < 3) return;
  const std::uint32_t rsrcRva = r.U32At(opt + dirsAt + 16);
  if (rsrcRva == 0) return;

  struct Section {
    std::uint64_t va, vsize, raw, rawSize;
  };
  std::vector<Section> table;
  const std::size_t secAt = opt + optSize;
  for (std::size_t i = 0; i < sections && r.Has(secAt + 40 * i, 40); ++i) {
    const std::size_t s = secAt + 40 * i;
    table.push_back({r.U32At(s + 12), r.U32At(s + 8), r.U32At(s + 20), r.U32At(s + 16)});
  }
  // File offset and bytes readable from there for an RVA, or false.
  const auto map = [&](std::uint64_t rva, std::size_t& offset, std::size_t& avail) {
    for (const Section& s : table) {
      const std::uint64_t span = std::max(s.vsize, s.rawSize);
      if (rva < s.va || rva - s.va >= span) continue;
      const std::uint64_t delta = rva - s.va;
      if (delta >= s.rawSize) return false;
      const std::uint64_t off = s.raw + delta;
      if (off >= data_.size()) return false;
      offset = std::size_t(off);
      avail = std::size_t(std::min<std::uint64_t>(s.rawSize - delta, data_.size() - off));
      return true;
    }
    return false;
  };
  std::size_t root = 0, rootAvail = 0;
  if (!map(rsrcRva, root, rootAvail)) return;
  const ByteSpan rsrc = ByteSpan(data_).subspan(root, rootAvail);
  const TByteReader rr(rsrc, invalidIcon);

  struct Entry {
    std::uint32_t id;  // name offset with the high bit, or the id
    std::uint32_t target;
  };
  // Entries of one directory; the tree has exactly three levels, so walking it
  // level by level cannot loop however the offsets point.
  const auto entries = [&](std::uint32_t dirOffset) {
    std::vector<Entry> out;
    if (!rr.Has(dirOffset, 16)) return out;
    const std::size_t n = std::size_t(rr.U16At(dirOffset + 12)) + rr.U16At(dirOffset + 14);
    for (std::size_t i = 0; i < n && rr.Has(dirOffset + 16 + 8 * i, 8); ++i) {
      const std::size_t e = dirOffset + 16 + 8 * i;
      out.push_back({rr.U32At(e), rr.U32At(e + 4)});
    }
    return out;
  };
  // Bytes of the first language of a name entry (or of a data entry directly).
  const auto resourceData = [&](std::uint32_t target, std::size_t& offset, std::size_t& size) {
    std::uint32_t dataEntry = target;
    if (target & 0x80000000u) {
      const auto langs = entries(target & 0x7FFFFFFFu);
      bool found = false;
      for (const Entry& l : langs) {
        if (!(l.target & 0x80000000u)) {
          dataEntry = l.target;
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    if (!rr.Has(dataEntry, 16)) return false;
    std::size_t avail = 0;
    if (!map(rr.U32At(dataEntry), offset, avail)) return false;
    size = std::min<std::size_t>(rr.U32At(dataEntry + 4), avail);
    return size > 0;
  };

  std::vector<Entry> groupNames;
  std::unordered_map<std::uint32_t, std::uint32_t> icons;  // id -> name entry target
  for (const Entry& type : entries(0)) {
    if (!(type.target & 0x80000000u) || (type.id & 0x80000000u)) continue;
    if (type.id == 14) groupNames = entries(type.target & 0x7FFFFFFFu);
    if (type.id == 3)
      for (const Entry& n : entries(type.target & 0x7FFFFFFFu))
        if (!(n.id & 0x80000000u)) icons.emplace(n.id, n.target);
  }
  for (const auto& [id, target] : icons) {
    std::size_t offset = 0, size = 0;
    if (resourceData(target, offset, size)) icons_.emplace(id, TIconData{offset, size});
  }
  // Each group name costs eight bytes of the file, so their number is bounded
  // by its size; the directories they name are read when asked for.
  for (const Entry& name : groupNames) {
    std::size_t offset = 0, size = 0;
    if (!resourceData(name.target, offset, size)) continue;
    groups_.push_back({offset, size});
  }
}

// NE (segmented executable) header: the resource table's offset is the word at
// 0x24 of the header. The table starts with the alignment shift, then TYPEINFO
// records (type id, count, reserved dword) each followed by count 12-byte
// NAMEINFO records (offset and length in alignment units, flags, id, handle,
// usage), ended by a type id of 0. Integer ids carry the high bit.
void TIconFile::parseNe(std::size_t ne) {
  const TByteReader r(data_, invalidIcon);
  if (!r.Has(ne, 0x40)) return;
  const std::size_t table = ne + r.U16At(ne + 0x24);
  if (!r.Has(table, 2)) return;
  const unsigned shift = r.U16At(table);
  if (shift > 24) return;
  struct Resource {
    std::uint16_t id;
    std::size_t offset, size;
  };
  std::vector<Resource> groupRes;
  std::size_t pos = table + 2;
  // Each TYPEINFO moves forward by at least 8 bytes and the walk stops at the
  // end of the file, so a table without its terminator cannot loop.
  while (r.Has(pos, 2)) {
    const std::uint16_t type = r.U16At(pos);
    if (type == 0 || !r.Has(pos, 8)) break;
    const std::size_t count = r.U16At(pos + 2);
    pos += 8;
    for (std::size_t i = 0; i < count && r.Has(pos, 12); ++i, pos += 12) {
      const std::uint64_t offset = std::uint64_t(r.U16At(pos)) << shift;
      const std::uint64_t length = std::uint64_t(r.U16At(pos + 2)) << shift;
      if (offset >= data_.size() || length == 0) continue;
      Resource res{r.U16At(pos + 6), std::size_t(offset),
                   std::size_t(std::min<std::uint64_t>(length, data_.size() - offset))};
      if (type == 0x800E) groupRes.push_back(res);
      if (type == 0x8003 && (res.id & 0x8000)) icons_.emplace(std::uint32_t(res.id & 0x7FFF), TIconData{res.offset, res.size});
    }
  }
  // Twelve bytes of the table per group: bounded by the file's size.
  for (const Resource& g : groupRes) groups_.push_back({g.offset, g.size});
}

int TIconFile::BestEntry(int group, int size) const {
  const TIconGroupInfo info = Group(group);
  const auto& entries = info.Entries;
  int best = -1;
  long bestScore = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const long diff = std::labs(long(e.Width) - size) + std::labs(long(e.Height) - size);
    // Lower is better: size first, then prefer the larger image, then depth.
    const long score = diff * 1000000L - (e.Width >= size ? 1000L : 0L) - std::min(e.BitCount, 32);
    if (best < 0 || score < bestScore) {
      best = int(i);
      bestScore = score;
    }
  }
  return best;
}

int IconCount(const std::string& fileName) {
  try {
    return TIconFile::FromFile(fileName).GroupCount();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace lumeno
