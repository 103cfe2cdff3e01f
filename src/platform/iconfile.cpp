#include "platform/iconfile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bytereader.h"
#include "platform/dib.h"
#include "platform/errors.h"
#include "platform/fileio.h"
#include "platform/structure.h"

namespace lumeno {

namespace {

const char* const SInvalidIcon = "Icon image is not valid";

[[noreturn]] void invalidIcon(std::size_t) { throw EInvalidGraphic(SInvalidIcon); }

// Refuses an image or file. Only the structure panel, which passes an
// observer, is told why; without one no text is built and `plain` is raised.
template <class Why>
[[noreturn]] void refuse(TReadObserver* o, const char* plain, Why&& why) {
  if (o) throw EStructureStop{why()};
  throw EInvalidGraphic(plain);
}

// "The colour table at offset 00000016 runs past the end of the image".
std::string runsPast(const std::string& what, std::size_t offset, const char* end) {
  return "The " + what + " at offset " + MessageOffsetText(offset) + " runs past the end of the " + end;
}


constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};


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
// Damage the reader passes over, told to an observer: the first is kept
// in `damage`, and the text returned is the value of the node left out.
std::string noteLeftOut(std::string* damage, std::string why) {
  if (damage->empty()) *damage = why;
  return "left out: " + LowerFirst(std::move(why));
}

template <typename Lookup>
TIconGroupInfo readGroupDirectory(ByteSpan dir, ByteSpan file, Lookup&& iconById, TReadObserver* o = nullptr,
                                  std::size_t at = 0, std::string* damage = nullptr) {
  const TByteReader r(dir, invalidIcon);
  TIconGroupInfo group;
  if (!r.Has(0, 6) || r.U16At(0) != 0 || r.U16At(2) != 1) {
    if (o) {
      o->Field(at, std::min<std::size_t>(dir.size(), 6), "Group header",
               noteLeftOut(damage, "The icon group at offset " + MessageOffsetText(at) + " is not an icon group directory"));
    }
    return group;
  }
  const std::size_t declared = r.U16At(4);
  if (o) o->Field(at, 6, "Group header", std::to_string(declared) + " images");
  // Real groups hold a handful of sizes and depths; the cap keeps many group
  // names aimed at one huge directory from costing quadratic time.
  const std::size_t count = std::min<std::size_t>(declared, 256);
  std::size_t i = 0;
  for (; i < count && r.Has(6 + 14 * i, 14); ++i) {
    const std::size_t o14 = 6 + 14 * i;
    std::size_t offset = 0, size = 0;
    const bool found = iconById(r.U16At(o14 + 12), offset, size);
    if (o) {
      std::string value = std::to_string(dir[o14] ? dir[o14] : 256) + " x " + std::to_string(dir[o14 + 1] ? dir[o14 + 1] : 256) +
                          ", " + std::to_string(r.U16At(o14 + 6)) + " bits, icon " + std::to_string(r.U16At(o14 + 12));
      if (!found) {
        value += "; " + noteLeftOut(damage, "The icon group at offset " + MessageOffsetText(at) + " names icon " +
                                                std::to_string(r.U16At(o14 + 12)) + ", which the file does not hold");
      }
      o->Field(at + o14, 14, ("Group entry " + std::to_string(i)).c_str(), std::move(value));
    }
    if (!found) continue;
    TIconEntryInfo e;
    e.Width = dir[o14] ? dir[o14] : 256;
    e.Height = dir[o14 + 1] ? dir[o14 + 1] : 256;
    e.BitCount = r.U16At(o14 + 6);
    e.Offset = offset;
    e.Size = size;
    probeEntry(file.subspan(offset, size), e);
    group.Entries.push_back(e);
  }
  if (o && i < count) {
    const std::size_t end = 6 + 14 * i;
    const std::string why = noteLeftOut(damage, "The icon group at offset " + MessageOffsetText(at) + " ends inside its entry " + std::to_string(i));
    if (end < dir.size()) o->Field(at + end, dir.size() - end, ("Group entry " + std::to_string(i)).c_str(), why);
  } else if (o && declared > count && dir.size() > 6 + 14 * count) {
    const std::size_t end = 6 + 14 * count;
    o->Field(at + end, std::min(dir.size(), 6 + 14 * declared) - end, "Group entries past the 256th", "not read");
  }
  return group;
}

}  // namespace

bool IsPngData(ByteSpan data) {
  return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

// With an observer each part is reported (`at`: the file offset of data[0])
// and nothing is decoded.
static TArgbImage decodeIconImage(ByteSpan data, const TDecodeLimits& limits, TReadObserver* o, std::size_t at) {
  const TByteReader r(data, invalidIcon, o, at);
  const TDibHeader h = ReadDibHeader(r, 0, "image");
  // The stored height covers the XOR image and the AND mask below it.
  if (h.Height <= 0)
    r.Refuse(SInvalidIcon, [&] { return "The height " + std::to_string(h.Height) + " of an icon image is not positive"; });
  const std::int64_t width = h.Width, height = h.Height / 2;
  CheckDib(r, h, width, height);
  if (h.Rle()) r.Refuse(SInvalidBitmap, [] { return std::string("Run-length encoded icon images are not read"); });
  std::size_t pixelsAt = 0;
  TPalette palette = ReadHeaderlessColourTable(r, h, "image", pixelsAt);
  if (!o && !limits.Allows(std::uint64_t(width), std::uint64_t(height)))
    throw EInvalidGraphic(PictureTooLargeMessage(std::uint64_t(width), std::uint64_t(height), limits));
  const ByteSpan pixels = data.subspan(std::min(pixelsAt, data.size()));
  const bool whole = DibPixelsFit(h, width, height, pixels.size());
  // The mask follows the XOR image's rows, each padded to 4 bytes.
  const std::size_t stride = std::size_t(((width * h.BitCount + 31) / 32) * 4);
  const std::size_t maskStride = std::size_t(((width + 31) / 32) * 4);
  if (o) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (!whole) {
      r.Cut(pixelsAt, pixels.size(), "XOR image", size);
      throw EStructureStop{"The XOR image at offset " + MessageOffsetText(at + pixelsAt) + " runs past the end of the image"};
    }
    const std::size_t xorBytes = std::min(stride * std::size_t(height), pixels.size());
    r.Field(pixelsAt, xorBytes, "XOR image", size);
    const std::size_t maskBytes = maskStride * std::size_t(height);
    const std::size_t present = std::min(maskBytes, pixels.size() - xorBytes);
    r.Field(pixelsAt + xorBytes, present, "AND mask", present < maskBytes ? "cut short: the rest is opaque" : std::string());
    return {};
  }
  if (!whole) throw EInvalidGraphic(SInvalidIcon);
  TArgbImage out = ArgbPixels(DecodeDibPixels(h, width, height, std::move(palette), pixels), h.HasAlpha());
  if (h.HasAlpha() && std::any_of(out.Pixels.begin(), out.Pixels.end(), [](std::uint32_t p) { return p >> 24; }))
    return out;
  // No alpha channel: the AND mask marks transparent pixels with 1. Where the
  // file stops short of the mask the pixels stay opaque.
  const ByteSpan mask = pixels.subspan(std::min(stride * std::size_t(height), pixels.size()));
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

TArgbImage DecodeIconBitmap(ByteSpan data, const TDecodeLimits& limits) {
  return decodeIconImage(data, limits, nullptr, 0);
}

TIconFile::TIconFile(TBytes data) {
  auto buffer = std::make_shared<const TBytes>(std::move(data));
  data_ = ByteSpan(*buffer);
  storage_ = std::move(buffer);
  parse();
}

// What ReadLayout keeps while it reports: the observer, the first damage
// passed over, and what was reported already (parts that many entries share
// are reported once, so the tree stays in proportion to the file).
struct TIconFile::TLayoutReport {
  TReadObserver& Observer;
  std::string Damage;
  std::map<std::size_t, std::string> Images;  // offset -> the name it was first reported under
  std::map<std::size_t, int> Groups;          // offset -> the group first reported there
  std::set<std::size_t> Directories;          // file offsets of the resource directories reported
  std::set<std::size_t> UpperDirectories;     // ... of those read as the root or a type's directory
};

TIconFile::TIconFile(std::shared_ptr<const void> storage, ByteSpan data, TLayoutReport* report)
    : storage_(std::move(storage)), data_(data), report_(report) {
  parse();
}

std::string TIconFile::leftOut(std::string why) const { return noteLeftOut(&report_->Damage, std::move(why)); }

// The reader gives up here (the file holds no more icons); with an observer
// it says why.
template <class Why>
void TIconFile::stop(Why&& why) const {
  if (report_) throw EStructureStop{why()};
}

// The reader gives up because the `name` at `offset` runs past the end of
// the file; with an observer what is there is shown and the reason told.
void TIconFile::stopShort(std::size_t offset, const char* name, std::string what) const {
  if (!report_) return;
  if (offset < data_.size()) report_->Observer.Cut(offset, data_.size() - offset, name, {});
  throw EStructureStop{runsPast(what, offset, "file")};
}

void TIconFile::reportImage(const std::string& name, std::size_t offset, std::size_t size) const {
  TReadObserver& o = report_->Observer;
  const auto [first, fresh] = report_->Images.emplace(offset, name);
  if (!fresh) {
    const std::string earlier = LowerFirst(first->second);
    o.Field(offset, size, name.c_str(), kind_ == TIconContainerKind::Ico ? "the same bytes as " + earlier : "read above");
    return;
  }
  const ByteSpan bytes = ByteSpan(data_).subspan(offset, size);
  const bool png = IsPngData(bytes);
  o.Open(offset, name.c_str(), png ? "PNG stream" : std::string(), size);
  // A PNG image is handed up as bytes; a bitmap is read as it is decoded.
  if (!png) decodeIconImage(bytes, TDecodeLimits{}, &o, offset);
  o.Close(offset + size);
}

void TIconFile::reportGroup(int index) const {
  TReadObserver& o = report_->Observer;
  const TGroupSource& source = groups_[std::size_t(index)];
  const std::string name = "Icon group " + std::to_string(index);
  const auto [first, fresh] = report_->Groups.emplace(source.Offset, index);
  if (!fresh) {
    o.Field(source.Offset, source.Size, name.c_str(), "the same bytes as icon group " + std::to_string(first->second));
    return;
  }
  o.Open(source.Offset, name.c_str(), {}, source.Size);
  readResourceGroup(index, &o, &report_->Damage);
  o.Close(source.Offset + source.Size);
}

std::string TIconFile::ReadLayout(ByteSpan data, TReadObserver& observer) {
  TLayoutReport report{observer, {}, {}, {}, {}, {}};
  const TIconFile file(nullptr, data, &report);
  if (file.kind_ == TIconContainerKind::Ico) {
    if (file.groups_.empty() && report.Damage.empty()) report.Damage = "The icon holds no image";
  } else {
    for (int i = 0; i < file.GroupCount(); ++i) file.reportGroup(i);
  }
  return report.Damage;
}

void TIconFile::parse() {
  TReadObserver* const o = report_ ? &report_->Observer : nullptr;
  const TByteReader r(data_, invalidIcon);
  if (r.Has(0, 0x40) && data_[0] == 'M' && data_[1] == 'Z') {
    const std::size_t header = r.U32At(0x3C);
    if (o) {
      o->Open(0, "DOS header", {}, 0x40);
      o->Field(0, 2, "Signature", "MZ");
      o->Field(0x3C, 4, "New header offset", std::to_string(header));
      o->Close(0x40);
      if (header > 0x40 && header <= data_.size()) o->Field(0x40, header - 0x40, "DOS stub", {});
    }
    if (r.Has(header, 4) && data_[header] == 'P' && data_[header + 1] == 'E' && data_[header + 2] == 0 &&
        data_[header + 3] == 0) {
      kind_ = TIconContainerKind::Pe;
      if (o) o->Field(header, 4, "PE signature", std::string("PE\0\0", 4));
      parsePe(header);
      return;
    }
    if (r.Has(header, 2) && data_[header] == 'N' && data_[header + 1] == 'E') {
      kind_ = TIconContainerKind::Ne;
      parseNe(header);
      return;
    }
    refuse(o, "Not an icon file or executable image",
           [&] { return "There is no PE or NE header at offset " + MessageOffsetText(header); });
  }
  if (r.Has(0, 6) && r.U16At(0) == 0 && r.U16At(2) == 1) {
    kind_ = TIconContainerKind::Ico;
    parseIco();
    return;
  }
  if (o && !r.Has(0, 6)) {
    o->Cut(0, data_.size(), "Icon directory", {});
    throw EStructureStop{runsPast("icon directory", 0, "file")};
  }
  if (o) {
    o->Open(0, "Icon directory", {}, 6);
    o->Field(0, 2, "Reserved", std::to_string(r.U16At(0)));
    o->Field(2, 2, "Type", std::to_string(r.U16At(2)) + (r.U16At(2) == 2 ? " (cursor)" : ""));
    o->Field(4, 2, "Count", std::to_string(r.U16At(4)));
    o->Close(6);
  }
  refuse(o, SInvalidIcon, [&] {
    if (r.U16At(0) != 0) return "The icon directory's reserved word is " + std::to_string(r.U16At(0)) + ", not 0";
    return r.U16At(2) == 2 ? std::string("Cursors are not read, only icons")
                           : "A directory of type " + std::to_string(r.U16At(2)) + " is not an icon";
  });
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
  TReadObserver* const o = report_ ? &report_->Observer : nullptr;
  const TByteReader r(data_, invalidIcon);
  const std::size_t count = r.U16At(4);
  TIconGroupInfo group;
  std::vector<std::size_t> places;  // with an observer: each image's entry in the directory
  if (o) {
    o->Open(0, "Icon directory", {}, 0);
    o->Field(0, 2, "Reserved", "0");
    o->Field(2, 2, "Type", "1 (icon)");
    o->Field(4, 2, "Count", std::to_string(count));
  }
  std::size_t i = 0;
  for (; i < count && r.Has(6 + 16 * i, 16); ++i) {
    const std::size_t at = 6 + 16 * i;
    const std::size_t bytes = r.U32At(at + 8), offset = r.U32At(at + 12);
    const bool outside = offset >= data_.size();
    if (o) {
      const std::string name = "Directory entry " + std::to_string(i);
      std::string value;
      if (outside || bytes == 0) {
        value = leftOut("Image " + std::to_string(i) + (outside ? " lies outside the file" : " is empty"));
      }
      o->Open(at, name.c_str(), std::move(value), 16);
      o->Field(at, 1, "Width", std::to_string(data_[at] ? data_[at] : 256));
      o->Field(at + 1, 1, "Height", std::to_string(data_[at + 1] ? data_[at + 1] : 256));
      o->Field(at + 2, 1, "Colour count", std::to_string(data_[at + 2]));
      o->Field(at + 3, 1, "Reserved", std::to_string(data_[at + 3]));
      o->Field(at + 4, 2, "Planes", std::to_string(r.U16At(at + 4)));
      o->Field(at + 6, 2, "Bit count", std::to_string(r.U16At(at + 6)));
      o->Field(at + 8, 4, "Bytes in resource", std::to_string(bytes));
      o->Field(at + 12, 4, "Image offset", std::to_string(offset));
      o->Close(at + 16);
    }
    if (outside || bytes == 0) continue;
    TIconEntryInfo e;
    e.Width = data_[at] ? data_[at] : 256;
    e.Height = data_[at + 1] ? data_[at + 1] : 256;
    e.BitCount = r.U16At(at + 6);
    e.Offset = offset;
    // A size field that runs past the end is taken as "to the end"; the image
    // decoder still checks that its pixels are all there.
    e.Size = std::min(bytes, data_.size() - offset);
    probeEntry(EntryData(e), e);
    group.Entries.push_back(e);
    if (o) places.push_back(i);
  }
  if (o) {
    std::size_t end = 6 + 16 * i;
    if (i < count) {
      const std::string name = "Directory entry " + std::to_string(i);
      const std::string why = leftOut(name + (count - i > 1 ? " and those after it run" : " runs") + " past the end of the file");
      if (end < data_.size()) o->Field(end, data_.size() - end, name.c_str(), why);
      end = data_.size();
    }
    o->Close(end);
    for (std::size_t k = 0; k < group.Entries.size(); ++k) {
      reportImage("Image " + std::to_string(places[k]), group.Entries[k].Offset, group.Entries[k].Size);
    }
  }
  return group;
}

TIconGroupInfo TIconFile::Group(int index) const {
  if (kind_ == TIconContainerKind::Ico) {
    (void)groups_.at(std::size_t(index));  // out of range throws, as for the other kinds
    return readIcoDirectory();
  }
  return readResourceGroup(index);
}

TIconGroupInfo TIconFile::readResourceGroup(int index, TReadObserver* observer, std::string* damage) const {
  const TGroupSource& source = groups_.at(std::size_t(index));
  const auto iconById = [&](std::uint32_t id, std::size_t& offset, std::size_t& size) {
    const auto it = icons_.find(id);
    if (it == icons_.end()) return false;
    offset = it->second.Offset;
    size = it->second.Size;
    return true;
  };
  return readGroupDirectory(ByteSpan(data_).subspan(source.Offset, source.Size), data_, iconById, observer,
                            source.Offset, damage);
}

namespace {

std::string resourceTypeName(std::uint32_t id) {
  switch (id) {
    case 1: return "Cursor";
    case 2: return "Bitmap";
    case 3: return "Icon";
    case 4: return "Menu";
    case 5: return "Dialog";
    case 6: return "String table";
    case 7: return "Font directory";
    case 8: return "Font";
    case 9: return "Accelerators";
    case 10: return "RC data";
    case 11: return "Message table";
    case 12: return "Group cursor";
    case 14: return "Group icon";
    case 16: return "Version";
    case 17: return "Dialog include";
    case 19: return "Plug and play";
    case 20: return "VXD";
    case 21: return "Animated cursor";
    case 22: return "Animated icon";
    case 23: return "HTML";
    case 24: return "Manifest";
    default: return "Type " + std::to_string(id);
  }
}

}  // namespace

// PE/COFF: the "PE\0\0" signature, the COFF file header, the optional header
// (magic 0x10B for PE32, 0x20B for PE32+) with its data directories (entry 2
// is the resource table) and the section table that maps RVAs to the file.
// The resource tree is type / name / language, each level an
// IMAGE_RESOURCE_DIRECTORY (16 bytes) followed by 8-byte entries, as the
// "PE Format" description's .rsrc section lays out.
void TIconFile::parsePe(std::size_t pe) {
  TReadObserver* const o = report_ ? &report_->Observer : nullptr;
  const TByteReader r(data_, invalidIcon);
  const std::size_t coff = pe + 4;
  if (!r.Has(pe, 24)) return stopShort(coff, "COFF header", "COFF header");
  const std::size_t sections = r.U16At(pe + 6);
  const std::size_t optSize = r.U16At(pe + 20);
  if (o) {
    o->Open(coff, "COFF header", {}, 20);
    o->Field(coff, 2, "Machine", HexValue(r.U16At(coff), 4));
    o->Field(coff + 2, 2, "Number of sections", std::to_string(sections));
    o->Field(coff + 4, 4, "Time stamp", std::to_string(r.U32At(coff + 4)));
    o->Field(coff + 16, 2, "Size of optional header", std::to_string(optSize));
    o->Field(coff + 18, 2, "Characteristics", HexValue(r.U16At(coff + 18), 4));
    o->Close(coff + 20);
  }
  const std::size_t opt = pe + 24;
  if (!r.Has(opt, optSize)) return stopShort(opt, "Optional header", "optional header");
  if (optSize < 2)
    return stop([&] { return "The optional header of " + std::to_string(optSize) + " bytes is too short to read"; });
  const std::uint16_t magic = r.U16At(opt);
  if (o) {
    o->Open(opt, "Optional header", {}, optSize);
    o->Field(opt, 2, "Magic", magic == 0x20B ? "PE32+" : (magic == 0x10B ? "PE32" : HexValue(magic, 4)));
  }
  std::size_t countAt = 0, dirsAt = 0;
  if (magic == 0x10B) {
    countAt = 92;
    dirsAt = 96;
  } else if (magic == 0x20B) {
    countAt = 108;
    dirsAt = 112;
  } else {
    if (o) o->Close(opt + optSize);
    return stop([&] { return "The optional header's magic " + HexValue(magic, 4) + " is neither PE32 nor PE32+"; });
  }
  const bool hasResourceTable = optSize >= dirsAt + 3 * 8 && r.U32At(opt + countAt) >= 3;
  if (o) {
    if (optSize >= countAt + 4)
      o->Field(opt + countAt, 4, "Number of data directories", std::to_string(r.U32At(opt + countAt)));
    if (hasResourceTable) {
      o->Field(opt + dirsAt + 16, 8, "Resource table",
               "RVA " + HexValue(r.U32At(opt + dirsAt + 16), 8) + ", " + std::to_string(r.U32At(opt + dirsAt + 20)) +
                   " bytes");
    }
    o->Close(opt + optSize);
  }
  if (!hasResourceTable) return;
  const std::uint32_t rsrcRva = r.U32At(opt + dirsAt + 16);
  if (rsrcRva == 0) return;

  struct Section {
    std::uint64_t va, vsize, raw, rawSize;
  };
  std::vector<Section> table;
  const std::size_t secAt = opt + optSize;
  if (o) o->Open(secAt, "Section table", {}, 0);
  for (std::size_t i = 0; i < sections && r.Has(secAt + 40 * i, 40); ++i) {
    const std::size_t s = secAt + 40 * i;
    table.push_back({r.U32At(s + 12), r.U32At(s + 8), r.U32At(s + 20), r.U32At(s + 16)});
    if (o) {
      std::string name;
      for (std::size_t k = 0; k < 8 && data_[s + k]; ++k) name += char(data_[s + k]);
      o->Field(s, 40, ("Section " + std::to_string(i)).c_str(),
               EscapeStructureText(name) + ": RVA " + HexValue(std::uint32_t(table.back().va), 8) + ", " +
                   std::to_string(table.back().rawSize) + " bytes at file offset " + std::to_string(table.back().raw));
    }
  }
  if (o) {
    std::size_t end = secAt + 40 * table.size();
    if (table.size() < sections) {
      const std::string why = leftOut(runsPast("section table", secAt, "file") + "; sections " +
                                      std::to_string(table.size()) + " on are left out");
      if (end < data_.size()) o->Field(end, data_.size() - end, ("Section " + std::to_string(table.size())).c_str(), why);
      end = std::max(end, data_.size());
    }
    o->Close(end);
    // The sections' bytes are passed over, but a file cut inside them is
    // damaged all the same.
    for (std::size_t i = 0; i < table.size(); ++i) {
      const Section& s = table[i];
      if (s.rawSize == 0) continue;
      const std::string name = "Section data " + std::to_string(i);
      if (s.raw < data_.size() && s.rawSize <= data_.size() - s.raw) {
        o->Field(std::size_t(s.raw), std::size_t(s.rawSize), name.c_str(), {});
        continue;
      }
      // Kept as the damage, though the node shows the bytes there are.
      leftOut(name + " at offset " + MessageOffsetText(std::size_t(s.raw)) + " runs past the end of the file");
      if (s.raw < data_.size())
        o->Field(std::size_t(s.raw), data_.size() - std::size_t(s.raw), name.c_str(),
                 "cut short: " + std::to_string(data_.size() - s.raw) + " of " + std::to_string(s.rawSize) + " bytes");
    }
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
  if (!map(rsrcRva, root, rootAvail)) return stop([] { return std::string("The resource table lies outside the file"); });
  const ByteSpan rsrc = ByteSpan(data_).subspan(root, rootAvail);
  const TByteReader rr(rsrc, invalidIcon);

  struct Entry {
    std::uint32_t id;  // name offset with the high bit, or the id
    std::uint32_t target;
    std::uint32_t at;  // where the entry itself lies
  };
  // Entries of one directory; the tree has exactly three levels, so walking it
  // level by level cannot loop however the offsets point. Directories may
  // still overlap (each starting an entry after the last) or repeat, which
  // would have the reader go over the same entries again for every name: all
  // the entries read count against the section's own room for entries (and a
  // margin), which a well-formed file, whose directories do not overlap,
  // never reaches.
  std::size_t entryBudget = rsrc.size() / 8 + 1024;
  const auto entries = [&](std::uint32_t dirOffset) {
    std::vector<Entry> out;
    if (!rr.Has(dirOffset, 16)) return out;
    const std::size_t n = std::size_t(rr.U16At(dirOffset + 12)) + rr.U16At(dirOffset + 14);
    for (std::size_t i = 0; i < n && rr.Has(dirOffset + 16 + 8 * i, 8); ++i) {
      if (entryBudget == 0) break;
      --entryBudget;
      const std::size_t e = dirOffset + 16 + 8 * i;
      out.push_back({rr.U32At(e), rr.U32At(e + 4), std::uint32_t(e)});
    }
    return out;
  };
  // The bytes of the first language of a name entry (or of a data entry
  // directly), and why there are none.
  enum class Miss { None, NoLanguages, NoDataEntry, DataEntryOutside, DataOutside, Empty };
  struct Resolved {
    Miss miss = Miss::None;
    std::vector<Entry> languages;
    std::size_t chosen = 0;  // the language whose data is taken
    std::uint32_t dataEntry = 0;
    std::size_t offset = 0, size = 0;
  };
  const auto lookUp = [&](std::uint32_t target) {
    Resolved res;
    res.dataEntry = target;
    if (target & 0x80000000u) {
      res.languages = entries(target & 0x7FFFFFFFu);
      res.chosen = res.languages.size();
      for (std::size_t k = 0; k < res.languages.size(); ++k) {
        if (!(res.languages[k].target & 0x80000000u)) {
          res.dataEntry = res.languages[k].target;
          res.chosen = k;
          break;
        }
      }
      if (res.chosen == res.languages.size()) {
        res.miss = rr.Has(target & 0x7FFFFFFFu, 16) ? Miss::NoDataEntry : Miss::NoLanguages;
        return res;
      }
    }
    std::size_t avail = 0;
    if (!rr.Has(res.dataEntry, 16)) {
      res.miss = Miss::DataEntryOutside;
    } else if (!map(rr.U32At(res.dataEntry), res.offset, avail)) {
      res.miss = Miss::DataOutside;
    } else {
      res.size = std::min<std::size_t>(rr.U32At(res.dataEntry + 4), avail);
      if (res.size == 0) res.miss = Miss::Empty;
    }
    return res;
  };
  // Many names may share one language directory: it is read once, so the
  // reader's time stays in proportion to the file.
  std::unordered_map<std::uint32_t, Resolved> resolved;
  const auto resolve = [&](std::uint32_t target) -> const Resolved& {
    const auto known = resolved.find(target);
    if (known != resolved.end()) return known->second;
    return resolved.emplace(target, lookUp(target)).first->second;
  };

  // ---- reports (only called with an observer)
  const auto nameText = [&](std::uint32_t offset) {
    std::string text;
    if (!rr.Has(offset, 2)) return std::string("?");
    const std::size_t length = rr.U16At(offset);
    for (std::size_t i = 0; i < length && i < 256 && rr.Has(offset + 2 + 2 * i, 2); ++i) {
      const std::uint16_t c = rr.U16At(offset + 2 + 2 * i);
      text += c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    return text;
  };
  const auto entryName = [&](const Entry& e, int level) {
    if (e.id & 0x80000000u) return "\"" + nameText(e.id & 0x7FFFFFFFu) + "\"";
    return level == 0 ? resourceTypeName(e.id) : (level == 1 ? "Resource " : "Language ") + std::to_string(e.id);
  };
  const auto openDirectory = [&](std::uint32_t dirOffset, const std::string& name, std::string value) {
    o->Open(root + dirOffset, name.c_str(), std::move(value), 0);
    o->Field(root + dirOffset, 16, "Directory header",
             std::to_string(rr.U16At(dirOffset + 12)) + " named, " + std::to_string(rr.U16At(dirOffset + 14)) +
                 " by number");
    report_->Directories.insert(root + dirOffset);
  };
  const auto closeDirectory = [&](std::uint32_t dirOffset, std::size_t read) {
    const std::size_t n = std::size_t(rr.U16At(dirOffset + 12)) + rr.U16At(dirOffset + 14);
    std::size_t end = dirOffset + 16 + 8 * read;
    if (read < n && !rr.Has(dirOffset + 16 + 8 * read, 8)) {
      const std::string why = leftOut(runsPast("resource directory", root + dirOffset, "resource section"));
      if (end < rsrc.size()) o->Field(root + end, rsrc.size() - end, "Entries past the end", why);
      end = std::max(end, rsrc.size());
    } else if (read < n) {
      const std::size_t rest = std::min<std::size_t>(8 * (n - read), rsrc.size() - end);
      o->Field(root + end, rest, "Entries not read",
               leftOut("Resource directories overlap over and over, reading the same entries again; the rest of "
                       "the resource tree is left out"));
      end += rest;
    }
    o->Close(root + end);
  };
  const auto missText = [&](const Resolved& res, const std::string& name, std::uint32_t target) {
    const std::size_t dir = root + (target & 0x7FFFFFFFu);
    switch (res.miss) {
      case Miss::NoLanguages:
        return "The language directory of " + name + " at offset " + MessageOffsetText(dir) +
               " lies outside the resource section";
      case Miss::NoDataEntry:
        if (report_->UpperDirectories.count(dir)) {
          return "The resource tree loops back on itself at offset " + MessageOffsetText(dir) + ": " + name +
                 " is left out";
        }
        return "No language of " + name + " has a data entry";
      case Miss::DataEntryOutside:
        return "The data entry of " + name + " at offset " + MessageOffsetText(root + res.dataEntry) +
               " lies outside the resource section";
      case Miss::DataOutside:
        return "Resource data at RVA " + HexValue(rr.U32At(res.dataEntry), 8) + " lies outside the file";
      case Miss::Empty: return name + " is empty";
      case Miss::None: break;
    }
    return std::string();
  };
  // A data entry and the bytes it gives.
  const auto reportLeaf = [&](std::uint32_t dataEntry, const std::string& name, std::string value, int kind,
                              const Resolved& res, int group) {
    o->Open(root + dataEntry, name.c_str(), value.empty() ? "data entry" : std::move(value), 16);
    o->Field(root + dataEntry, 4, "Data RVA", HexValue(rr.U32At(dataEntry), 8));
    o->Field(root + dataEntry + 4, 4, "Size", std::to_string(rr.U32At(dataEntry + 4)));
    o->Field(root + dataEntry + 8, 4, "Code page", std::to_string(rr.U32At(dataEntry + 8)));
    if (res.miss == Miss::None && kind == 3) reportImage("Icon image", res.offset, res.size);
    if (res.miss == Miss::None && kind == 14)
      o->Field(res.offset, res.size, "Icon group", "read below as icon group " + std::to_string(group));
    o->Close(root + dataEntry + 16);
  };
  // A name entry: its language directory down to the data taken.
  const auto reportResource = [&](const Entry& n, int kind, const Resolved& res, int group) {
    const std::string name = entryName(n, 1);
    std::string value = res.miss == Miss::None ? std::string() : leftOut(missText(res, name, n.target));
    if (!(n.target & 0x80000000u)) {
      if (res.miss == Miss::DataEntryOutside) return o->Field(root + n.at, 8, name.c_str(), std::move(value));
      return reportLeaf(n.target, name, std::move(value), kind, res, group);
    }
    const std::uint32_t dir = n.target & 0x7FFFFFFFu;
    if (res.miss == Miss::NoLanguages) return o->Field(root + n.at, 8, name.c_str(), std::move(value));
    if (report_->Directories.count(root + dir)) {
      if (value.empty()) value = "its languages at offset " + MessageOffsetText(root + dir) + ", read above";
      return o->Field(root + n.at, 8, name.c_str(), std::move(value));
    }
    openDirectory(dir, name, res.miss == Miss::DataEntryOutside ? std::string() : std::move(value));
    for (std::size_t k = 0; k < res.languages.size(); ++k) {
      const Entry& l = res.languages[k];
      if (k != res.chosen) {
        o->Field(root + l.at, 8, entryName(l, 2).c_str(), "not read");
      } else if (res.miss == Miss::DataEntryOutside) {
        o->Field(root + l.at, 8, entryName(l, 2).c_str(), std::move(value));
      } else {
        reportLeaf(l.target, entryName(l, 2), {}, kind, res, group);
      }
    }
    closeDirectory(dir, res.languages.size());
  };
  // A type's directory of names, or why it is not there.
  const auto openTypeDirectory = [&](const Entry& type) {
    const std::uint32_t dir = type.target & 0x7FFFFFFFu;
    const std::string name = entryName(type, 0);
    if (!rr.Has(dir, 16)) {
      o->Field(root + type.at, 8, name.c_str(),
               leftOut("The " + name + " directory at offset " + MessageOffsetText(root + dir) + " lies outside the resource section"));
      return false;
    }
    if (report_->Directories.count(root + dir)) {
      o->Field(root + type.at, 8, name.c_str(), "its names at offset " + MessageOffsetText(root + dir) + ", read above");
      return false;
    }
    openDirectory(dir, name, {});
    report_->UpperDirectories.insert(root + dir);
    return true;
  };

  const std::vector<Entry> types = entries(0);
  if (!rr.Has(0, 16)) return stop([&] { return runsPast("resource directory", root, "resource section"); });
  if (o) {
    openDirectory(0, "Resource directory", {});
    report_->UpperDirectories.insert(root);
  }
  std::vector<Entry> iconTypes;
  std::optional<Entry> groupType;
  for (const Entry& type : types) {
    const bool followed = (type.target & 0x80000000u) && !(type.id & 0x80000000u) && (type.id == 3 || type.id == 14);
    if (!followed) {
      if (o) o->Field(root + type.at, 8, entryName(type, 0).c_str(), "not read");
    } else if (type.id == 3) {
      iconTypes.push_back(type);
    } else {
      if (o && groupType) o->Field(root + groupType->at, 8, "Group icon", "not read: a later group icon directory is read");
      groupType = type;
    }
  }
  std::unordered_set<std::uint32_t> iconIds;
  for (const Entry& type : iconTypes) {
    const std::vector<Entry> names = entries(type.target & 0x7FFFFFFFu);
    const bool open = o && openTypeDirectory(type);
    for (const Entry& n : names) {
      if (n.id & 0x80000000u) {
        if (open) o->Field(root + n.at, 8, entryName(n, 1).c_str(), "not read: icons are found by number");
        continue;
      }
      if (!iconIds.insert(n.id).second) {
        if (open) o->Field(root + n.at, 8, entryName(n, 1).c_str(), "not read: a second icon " + std::to_string(n.id));
        continue;
      }
      const Resolved& res = resolve(n.target);
      if (res.miss == Miss::None) icons_.emplace(n.id, TIconData{res.offset, res.size});
      if (open) reportResource(n, 3, res, -1);
    }
    if (open) closeDirectory(type.target & 0x7FFFFFFFu, names.size());
  }
  // Each group name costs eight bytes of the file, so their number is bounded
  // by its size; the directories they name are read when asked for.
  if (groupType) {
    const std::vector<Entry> names = entries(groupType->target & 0x7FFFFFFFu);
    const bool open = o && openTypeDirectory(*groupType);
    for (const Entry& name : names) {
      const Resolved& res = resolve(name.target);
      if (res.miss == Miss::None) groups_.push_back({res.offset, res.size});
      if (open) reportResource(name, 14, res, int(groups_.size()) - 1);
    }
    if (open) closeDirectory(groupType->target & 0x7FFFFFFFu, names.size());
  }
  if (o) closeDirectory(0, types.size());
}

// NE (segmented executable) header: the resource table's offset is the word at
// 0x24 of the header. The table starts with the alignment shift, then TYPEINFO
// records (type id, count, reserved dword) each followed by count 12-byte
// NAMEINFO records (offset and length in alignment units, flags, id, handle,
// usage), ended by a type id of 0. Integer ids carry the high bit; the others
// are offsets of length-prefixed names from the table's start.
void TIconFile::parseNe(std::size_t ne) {
  TReadObserver* const o = report_ ? &report_->Observer : nullptr;
  const TByteReader r(data_, invalidIcon);
  if (!r.Has(ne, 0x40)) return stopShort(ne, "NE header", "NE header");
  const std::size_t table = ne + r.U16At(ne + 0x24);
  const std::size_t residentNames = ne + r.U16At(ne + 0x26);
  if (o) {
    o->Open(ne, "NE header", {}, 0x40);
    o->Field(ne, 2, "Signature", "NE");
    o->Field(ne + 2, 2, "Linker version", std::to_string(data_[ne + 2]) + "." + std::to_string(data_[ne + 3]));
    o->Field(ne + 0x1C, 2, "Segment count", std::to_string(r.U16At(ne + 0x1C)));
    o->Field(ne + 0x24, 2, "Resource table offset", std::to_string(r.U16At(ne + 0x24)));
    o->Field(ne + 0x26, 2, "Resident name table offset", std::to_string(r.U16At(ne + 0x26)));
    o->Close(ne + 0x40);
  }
  // A resource table that ends where it starts holds nothing.
  if (table == residentNames) return;
  if (!r.Has(table, 2)) return stopShort(table, "Resource table", "resource table");
  const unsigned shift = r.U16At(table);
  if (o) {
    o->Open(table, "Resource table", {}, 0);
    o->Field(table, 2, "Alignment shift", std::to_string(shift));
  }
  if (shift > 24) return stop([&] { return "The resource alignment shift " + std::to_string(shift) + " is impossible"; });
  const auto nameAt = [&](std::uint16_t offset) {
    const std::size_t p = table + offset;
    if (!r.Has(p, 1) || !r.Has(p + 1, data_[p])) return std::string("?");
    std::string text = "\"";
    for (std::size_t i = 0; i < data_[p]; ++i) text += data_[p + 1 + i] >= 0x20 ? char(data_[p + 1 + i]) : '?';
    return text + "\"";
  };
  struct Resource {
    std::uint16_t id;
    std::size_t offset, size;
  };
  std::vector<Resource> groupRes;
  std::size_t pos = table + 2;
  bool ended = false;
  // Each TYPEINFO moves forward by at least 8 bytes and the walk stops at the
  // end of the file, so a table without its terminator cannot loop.
  while (r.Has(pos, 2)) {
    const std::uint16_t type = r.U16At(pos);
    if (type == 0) {
      if (o) o->Field(pos, 2, "End of types", {});
      pos += 2;
      ended = true;
      break;
    }
    if (!r.Has(pos, 8)) break;
    const std::size_t count = r.U16At(pos + 2);
    if (o) {
      const std::string name = type & 0x8000 ? resourceTypeName(type & 0x7FFFu) : nameAt(type);
      o->Open(pos, name.c_str(), std::to_string(count) + " resources", 0);
    }
    pos += 8;
    std::size_t i = 0;
    for (; i < count && r.Has(pos, 12); ++i, pos += 12) {
      const std::uint64_t offset = std::uint64_t(r.U16At(pos)) << shift;
      const std::uint64_t length = std::uint64_t(r.U16At(pos + 2)) << shift;
      const std::uint16_t id = r.U16At(pos + 6);
      const bool kept = offset < data_.size() && length != 0;
      const bool icon = type == 0x8003 && (id & 0x8000);
      const bool firstIcon = icon && kept && !icons_.count(std::uint32_t(id & 0x7FFF));
      const Resource res{id, kept ? std::size_t(offset) : 0,
                         kept ? std::size_t(std::min<std::uint64_t>(length, data_.size() - offset)) : 0};
      if (o) {
        const std::string name = id & 0x8000 ? "Resource " + std::to_string(id & 0x7FFF) : nameAt(id);
        std::string value = std::to_string(length) + " bytes at " + std::to_string(offset);
        if (!kept) {
          value += "; " + leftOut(length == 0 ? name + " is empty"
                                              : "Resource data at offset " + std::to_string(offset) + " lies outside the file");
        }
        o->Open(pos, name.c_str(), std::move(value), 12);
        if (firstIcon) {
          reportImage("Icon image", res.offset, res.size);
        } else if (icon && kept) {
          o->Field(res.offset, res.size, "Icon image", "not read: a second icon " + std::to_string(id & 0x7FFF));
        } else if (type == 0x800E && kept) {
          o->Field(res.offset, res.size, "Icon group", "read below as icon group " + std::to_string(groupRes.size()));
        } else if (kept) {
          o->Field(res.offset, res.size, "Data", type == 0x8003 ? "not read: icons are found by number" : std::string());
        }
        o->Close(pos + 12);
      }
      if (!kept) continue;
      if (type == 0x800E) groupRes.push_back(res);
      if (icon) icons_.emplace(std::uint32_t(id & 0x7FFF), TIconData{res.offset, res.size});
    }
    if (o) {
      if (i < count) {
        const std::string why = leftOut("The resource type record at offset " + MessageOffsetText(pos - 8 - 12 * i) +
                                        " runs past the end of the file");
        if (pos < data_.size()) o->Field(pos, data_.size() - pos, "Resources past the end", why);
      }
      o->Close(i < count ? data_.size() : pos);
    }
  }
  if (o) {
    if (!ended) leftOut("The resource table at offset " + MessageOffsetText(table) + " ends without its end of types");
    o->Close(std::min(pos, data_.size()));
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
