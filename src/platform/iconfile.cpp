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
#include "platform/iconreader.h"
#include "platform/structure.h"

namespace lumeno {

void InvalidIconData(std::size_t) { throw EInvalidGraphic(SInvalidIcon); }

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The width or height of a directory entry: 0 stands for 256.
int iconSide(std::uint8_t v) { return v ? v : 256; }

// Size and depth of an icon image without decoding it.
void probeEntry(ByteSpan data, TIconEntryInfo& e) {
  if (IsPngData(data)) {
    e.Png = true;
    e.BitCount = 32;
    // IHDR follows the signature: length, "IHDR", width, height (big-endian).
    if (data.size() >= 24 && std::memcmp(data.data() + 12, "IHDR", 4) == 0) {
      const TByteReader png(data, InvalidIconData, nullptr, 0, TByteOrder::BigEndian);
      const std::uint32_t w = png.U32At(16), hgt = png.U32At(20);
      if (w > 0 && w <= 65535 && hgt > 0 && hgt <= 65535) {
        e.Width = int(w);
        e.Height = int(hgt);
      }
    }
    return;
  }
  const TByteReader r(data, InvalidIconData);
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
  const TByteReader r(dir, InvalidIconData);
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
      std::string value = std::to_string(iconSide(r.U8At(o14))) + " x " + std::to_string(iconSide(r.U8At(o14 + 1))) +
                          ", " + std::to_string(r.U16At(o14 + 6)) + " bits, icon " + std::to_string(r.U16At(o14 + 12));
      if (!found) {
        value += "; " + noteLeftOut(damage, "The icon group at offset " + MessageOffsetText(at) + " names icon " +
                                                std::to_string(r.U16At(o14 + 12)) + ", which the file does not hold");
      }
      o->Field(at + o14, 14, ("Group entry " + std::to_string(i)).c_str(), std::move(value));
    }
    if (!found) continue;
    TIconEntryInfo e;
    e.Width = iconSide(r.U8At(o14));
    e.Height = iconSide(r.U8At(o14 + 1));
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
  const TByteReader r(data, InvalidIconData, o, at);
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

TIconFile::TIconFile(std::shared_ptr<const void> storage, ByteSpan data, TLayoutReport* report)
    : storage_(std::move(storage)), data_(data), report_(report) {
  parse();
}

std::string TIconFile::leftOut(std::string why) const { return noteLeftOut(&report_->Damage, std::move(why)); }

void TIconFile::stopShort(std::size_t offset, const char* name, const char* what) const {
  if (!report_) return;
  if (offset < data_.size()) report_->Observer.Cut(offset, data_.size() - offset, name, {});
  throw EStructureStop{"The " + std::string(what) + " at offset " + MessageOffsetText(offset) +
                       " runs past the end of the file"};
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
  const TByteReader r(data_, InvalidIconData, report_ ? &report_->Observer : nullptr);
  if (r.Has(0, 0x40) && data_[0] == 'M' && data_[1] == 'Z') {
    r.Open(0, "DOS header", {}, 0x40);
    r.Field(0, 2, "Signature", "MZ");
    const std::size_t header = r.U32At(0x3C, "New header offset");
    r.Close(0x40);
    if (header > 0x40 && header <= data_.size()) r.Field(0x40, header - 0x40, "DOS stub");
    if (r.Has(header, 4) && data_[header] == 'P' && data_[header + 1] == 'E' && data_[header + 2] == 0 &&
        data_[header + 3] == 0) {
      kind_ = TIconContainerKind::Pe;
      r.Field(header, 4, "PE signature", std::string("PE\0\0", 4));
      parsePe(header);
      return;
    }
    if (r.Has(header, 2) && data_[header] == 'N' && data_[header + 1] == 'E') {
      kind_ = TIconContainerKind::Ne;
      parseNe(header);
      return;
    }
    r.Refuse("Not an icon file or executable image",
             [&] { return "There is no PE or NE header at offset " + MessageOffsetText(header); });
  }
  if (r.Has(0, 6) && r.U16At(0) == 0 && r.U16At(2) == 1) {
    kind_ = TIconContainerKind::Ico;
    parseIco();
    return;
  }
  if (r.Reporting() && !r.Has(0, 6)) {
    r.Cut(0, data_.size(), "Icon directory");
    throw EStructureStop{RunsPastEndMessage("Icon directory", 0)};
  }
  r.Open(0, "Icon directory", {}, 6);
  const std::uint16_t reserved = r.U16At(0, "Reserved");
  const std::uint16_t type =
      r.U16At(2, "Type", [](std::uint16_t t) { return std::to_string(t) + (t == 2 ? " (cursor)" : ""); });
  r.U16At(4, "Count");
  r.Close(6);
  r.Refuse(SInvalidIcon, [&] {
    if (reserved != 0) return "The icon directory's reserved word is " + std::to_string(reserved) + ", not 0";
    return type == 2 ? std::string("Cursors are not read, only icons")
                     : "A directory of type " + std::to_string(type) + " is not an icon";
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
  std::string error;
  const int fd = OpenRegularFile(fileName, error);
  if (fd < 0) throw EFOpenError(error);
  {
    struct stat st {};
    std::shared_ptr<Mapping> mapping;
    if (::fstat(fd, &st) == 0 && st.st_size > kMapAbove) {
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
  const TByteReader r(data_, InvalidIconData, o);
  r.Open(0, "Icon directory");
  r.U16At(0, "Reserved");
  r.Field(2, 2, "Type", "1 (icon)");
  const std::size_t count = r.U16At(4, "Count");
  TIconGroupInfo group;
  std::vector<std::size_t> places;  // with an observer: each image's entry in the directory
  const auto sideText = [](std::uint8_t v) { return std::to_string(iconSide(v)); };
  std::size_t i = 0;
  for (; i < count && r.Has(6 + 16 * i, 16); ++i) {
    const std::size_t at = 6 + 16 * i;
    const std::size_t bytes = r.U32At(at + 8), offset = r.U32At(at + 12);
    const bool outside = offset >= data_.size(), kept = !outside && bytes != 0;
    if (o) {
      std::string value;
      if (!kept) value = leftOut("Image " + std::to_string(i) + (outside ? " lies outside the file" : " is empty"));
      r.Open(at, ("Directory entry " + std::to_string(i)).c_str(), std::move(value), 16);
    }
    TIconEntryInfo e;
    e.Width = iconSide(r.U8At(at, "Width", sideText));
    e.Height = iconSide(r.U8At(at + 1, "Height", sideText));
    r.U8At(at + 2, "Colour count");
    r.U8At(at + 3, "Reserved");
    r.U16At(at + 4, "Planes");
    e.BitCount = r.U16At(at + 6, "Bit count");
    r.U32At(at + 8, "Bytes in resource");
    r.U32At(at + 12, "Image offset");
    r.Close(at + 16);
    if (!kept) continue;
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
      if (end < data_.size()) r.Field(end, data_.size() - end, name.c_str(), why);
      end = data_.size();
    }
    r.Close(end);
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

std::string ResourceTypeName(std::uint32_t id) {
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
