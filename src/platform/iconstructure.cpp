#include "platform/iconstructure.h"

#include <map>
#include <set>

#include "platform/bmpstructure.h"
#include "platform/iconfile.h"

namespace lumeno {

bool LooksLikeIco(ByteSpan data) {
  return data.size() >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0;
}

static std::size_t NewHeaderOffset(ByteSpan data) {
  if (data.size() < 0x40 || data[0] != 'M' || data[1] != 'Z') return 0;
  const TStructureReader r(data);
  return r.U32(0x3C);
}

bool LooksLikeExecutable(ByteSpan data) {
  const std::size_t at = NewHeaderOffset(data);
  if (at == 0 || at > data.size() || data.size() - at < 4) return false;
  return (data[at] == 'P' && data[at + 1] == 'E' && data[at + 2] == 0 && data[at + 3] == 0) ||
         (data[at] == 'N' && data[at + 1] == 'E');
}

// One icon image: a PNG stream, or a bitmap with its XOR image and AND mask.
static void AddIconImageNodes(const TStructureReader& r, TStructureNode& image) {
  const ByteSpan bytes = r.Bytes(image.Offset, image.Length);
  if (IsPngData(bytes)) {
    image.Value = "PNG stream";
    return;
  }
  const TDibLayout dib = AddDibHeaderNodes(r, image.Offset, image, true);
  const std::size_t end = image.Offset + image.Length;
  const std::uint64_t xorBytes = dib.RowBytes * std::uint64_t(dib.Height);
  const std::uint64_t maskRow = ((std::uint64_t(dib.Width) + 31) / 32) * 4;
  const std::uint64_t maskBytes = maskRow * std::uint64_t(dib.Height);
  std::size_t at = dib.PixelsOffset;
  if (at > end) throw EStructureStop{"An icon image's colour table runs past the image"};
  const std::size_t xorShown = std::size_t(std::min<std::uint64_t>(xorBytes, end - at));
  image.Add(at, xorShown, "XOR image", std::to_string(dib.Width) + " x " + std::to_string(dib.Height));
  at += xorShown;
  const std::size_t maskShown = std::size_t(std::min<std::uint64_t>(maskBytes, end - at));
  image.Add(at, maskShown, "AND mask");
  if (xorShown < xorBytes) throw EStructureStop{"An icon image's XOR bitmap runs past the image"};
}

TFileStructure ReadIcoStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "ICO";
  const TStructureReader r(data);
  ReadStructureGuarded(out, [&] {
    r.Require(0, 6, "The icon directory");
    const std::uint16_t count = r.U16(4);
    TStructureNode dir{0, 6 + std::size_t(count) * 16, "Icon directory", {}, {}};
    dir.Add(0, 2, "Reserved", std::to_string(r.U16(0)));
    dir.Add(2, 2, "Type", r.U16(2) == 1 ? "1 (icon)" : "2 (cursor)");
    dir.Add(4, 2, "Count", std::to_string(count));
    struct Entry {
      std::size_t offset, size;
    };
    std::vector<Entry> entries;
    std::string stop;
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::size_t e = 6 + std::size_t(i) * 16;
      if (!r.Has(e, 16)) {
        stop = "Directory entry " + std::to_string(i) + " runs past the end of the file";
        break;
      }
      TStructureNode& n = dir.Add(e, 16, "Directory entry " + std::to_string(i));
      const int w = r.U8(e), h = r.U8(e + 1);
      n.Add(e, 1, "Width", std::to_string(w == 0 ? 256 : w));
      n.Add(e + 1, 1, "Height", std::to_string(h == 0 ? 256 : h));
      n.Add(e + 2, 1, "Colour count", std::to_string(r.U8(e + 2)));
      n.Add(e + 3, 1, "Reserved", std::to_string(r.U8(e + 3)));
      n.Add(e + 4, 2, "Planes", std::to_string(r.U16(e + 4)));
      n.Add(e + 6, 2, "Bit count", std::to_string(r.U16(e + 6)));
      n.Add(e + 8, 4, "Bytes in resource", std::to_string(r.U32(e + 8)));
      n.Add(e + 12, 4, "Image offset", std::to_string(r.U32(e + 12)));
      entries.push_back({r.U32(e + 12), r.U32(e + 8)});
    }
    out.Roots.push_back(std::move(dir));
    if (!stop.empty()) throw EStructureStop{stop};
    // Entries may all point at the same bytes; those are read once, so the
    // tree stays in proportion to the file.
    std::map<std::size_t, std::size_t> expanded;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!r.Has(entries[i].offset, entries[i].size)) {
        throw EStructureStop{"Image " + std::to_string(i) + " lies outside the file"};
      }
      TStructureNode& image = out.Roots.emplace_back(
          TStructureNode{entries[i].offset, entries[i].size, "Image " + std::to_string(i), {}, {}});
      const auto [seen, fresh] = expanded.emplace(entries[i].offset, i);
      if (!fresh) {
        image.Value = "the same bytes as image " + std::to_string(seen->second);
        continue;
      }
      AddIconImageNodes(r, image);
    }
  });
  return out;
}

// ---- PE ("Microsoft Portable Executable and Common Object File Format Specification")

static std::string ResourceTypeName(std::uint32_t id) {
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

struct TPeSection {
  std::uint32_t virtualAddress, virtualSize, rawSize, rawPointer;
};

namespace {
class TPeResourceWalker {
 public:
  TPeResourceWalker(const TStructureReader& r, std::vector<TPeSection> sections, std::size_t base)
      : r_(r), sections_(std::move(sections)), base_(base) {}

  // A directory at `offset` (from the start of the resource section).
  void Directory(std::uint32_t offset, int level, std::uint32_t type, TStructureNode& parent, const std::string& name) {
    const std::size_t at = base_ + offset;
    if (level > 3 || !visited_.insert(at).second) {
      throw EStructureStop{"The resource tree loops back on itself at offset " + HexOffsetText(at).substr(0, 8)};
    }
    r_.Require(at, 16, "A resource directory");
    const std::size_t named = r_.U16(at + 12), ids = r_.U16(at + 14);
    const std::size_t count = named + ids;
    TStructureNode& dir = parent.Add(at, 16 + 8 * count, name);
    dir.Add(at, 16, "Directory header", std::to_string(named) + " named, " + std::to_string(ids) + " by number");
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t e = at + 16 + 8 * i;
      r_.Require(e, 8, "A resource directory entry");
      const std::uint32_t nameField = r_.U32(e), target = r_.U32(e + 4);
      std::string entryName;
      std::uint32_t id = 0;
      if (nameField & 0x80000000u) {
        entryName = "\"" + NameString(nameField & 0x7FFFFFFFu) + "\"";
      } else {
        id = nameField;
        entryName = level == 0 ? ResourceTypeName(id) : (level == 1 ? "Resource " : "Language ") + std::to_string(id);
      }
      const std::uint32_t childType = level == 0 ? id : type;
      if (target & 0x80000000u) {
        Directory(target & 0x7FFFFFFFu, level + 1, childType, dir, entryName);
      } else {
        Leaf(target, childType, dir, entryName);
      }
    }
  }

 private:
  std::string NameString(std::uint32_t offset) const {
    const std::size_t at = base_ + offset;
    const std::size_t length = r_.U16(at);
    std::string s;
    for (std::size_t i = 0; i < length && i < 256; ++i) {
      const std::uint16_t c = r_.U16(at + 2 + 2 * i);
      s += c < 0x80 ? char(c) : '?';
    }
    return s;
  }

  std::size_t FileOffset(std::uint32_t rva, std::uint32_t size) const {
    for (const TPeSection& s : sections_) {
      const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
      if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
        const std::uint64_t at = std::uint64_t(s.rawPointer) + (rva - s.virtualAddress);
        if (r_.Has(std::size_t(at), size)) return std::size_t(at);
        break;
      }
    }
    throw EStructureStop{"Resource data at RVA " + HexValue(rva, 8) + " lies outside the file"};
  }

  void Leaf(std::uint32_t offset, std::uint32_t type, TStructureNode& parent, const std::string& name) {
    const std::size_t at = base_ + offset;
    r_.Require(at, 16, "A resource data entry");
    const std::uint32_t rva = r_.U32(at), size = r_.U32(at + 4);
    TStructureNode& leaf = parent.Add(at, 16, name, "data entry");
    leaf.Add(at, 4, "Data RVA", HexValue(rva, 8));
    leaf.Add(at + 4, 4, "Size", std::to_string(size));
    leaf.Add(at + 8, 4, "Code page", std::to_string(r_.U32(at + 8)));
    const std::size_t file = FileOffset(rva, size);
    TStructureNode& dataNode = leaf.Add(file, size, type == 3 ? "Icon image" : (type == 14 ? "Icon group" : "Data"));
    // Bytes that several entries share are read once.
    if (!expandedData_.insert(file).second) {
      dataNode.Value = "read above";
      return;
    }
    if (type == 3) {
      AddIconImageNodes(r_, dataNode);
    } else if (type == 14 && size >= 6) {
      const std::size_t count = r_.U16(file + 4);
      dataNode.Add(file, 6, "Group header", std::to_string(count) + " images");
      for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= size; ++i) {
        const std::size_t e = file + 6 + 14 * i;
        const int w = r_.U8(e), h = r_.U8(e + 1);
        dataNode.Add(e, 14, "Group entry " + std::to_string(i),
                     std::to_string(w ? w : 256) + " x " + std::to_string(h ? h : 256) + ", " +
                         std::to_string(r_.U16(e + 6)) + " bits, icon " + std::to_string(r_.U16(e + 12)));
      }
    }
  }

  const TStructureReader& r_;
  std::vector<TPeSection> sections_;
  std::size_t base_;
  std::set<std::size_t> visited_;
  std::set<std::size_t> expandedData_;
};
}  // namespace

static void ReadPe(const TStructureReader& r, std::size_t pe, TFileStructure& out) {
  r.Require(pe, 24, "The COFF header");
  out.Roots.push_back(TStructureNode{pe, 4, "PE signature", std::string("PE\0\0", 4), {}});
  const std::size_t coff = pe + 4;
  const std::uint16_t sectionCount = r.U16(coff + 2);
  const std::uint16_t optionalSize = r.U16(coff + 16);
  {
    TStructureNode& n = out.Roots.emplace_back(TStructureNode{coff, 20, "COFF header", {}, {}});
    n.Add(coff, 2, "Machine", HexValue(r.U16(coff), 4));
    n.Add(coff + 2, 2, "Number of sections", std::to_string(sectionCount));
    n.Add(coff + 4, 4, "Time stamp", std::to_string(r.U32(coff + 4)));
    n.Add(coff + 16, 2, "Size of optional header", std::to_string(optionalSize));
    n.Add(coff + 18, 2, "Characteristics", HexValue(r.U16(coff + 18), 4));
  }
  const std::size_t opt = coff + 20;
  r.Require(opt, optionalSize, "The optional header");
  const std::uint16_t magic = optionalSize >= 2 ? r.U16(opt) : 0;
  const std::size_t dirBase = magic == 0x20B ? 112 : 96;
  std::uint32_t resourceRva = 0, resourceSize = 0;
  {
    TStructureNode& n = out.Roots.emplace_back(TStructureNode{opt, optionalSize, "Optional header", {}, {}});
    if (optionalSize >= 2) n.Add(opt, 2, "Magic", magic == 0x20B ? "PE32+" : (magic == 0x10B ? "PE32" : HexValue(magic, 4)));
    if (optionalSize >= dirBase) {
      const std::uint32_t dirCount = r.U32(opt + dirBase - 4);
      if (dirCount > 2 && optionalSize >= dirBase + 3 * 8) {
        resourceRva = r.U32(opt + dirBase + 16);
        resourceSize = r.U32(opt + dirBase + 20);
        n.Add(opt + dirBase + 16, 8, "Resource table", "RVA " + HexValue(resourceRva, 8) + ", " +
                                                           std::to_string(resourceSize) + " bytes");
      }
    }
  }
  const std::size_t table = opt + optionalSize;
  r.Require(table, std::size_t(sectionCount) * 40, "The section table");
  std::vector<TPeSection> sections;
  {
    TStructureNode& n = out.Roots.emplace_back(TStructureNode{table, std::size_t(sectionCount) * 40, "Section table", {}, {}});
    for (std::size_t i = 0; i < sectionCount; ++i) {
      const std::size_t s = table + 40 * i;
      std::string name;
      for (std::size_t k = 0; k < 8 && r.U8(s + k); ++k) name += char(r.U8(s + k));
      TPeSection sec{r.U32(s + 12), r.U32(s + 8), r.U32(s + 16), r.U32(s + 20)};
      sections.push_back(sec);
      n.Add(s, 40, "Section " + std::to_string(i),
            name + ": RVA " + HexValue(sec.virtualAddress, 8) + ", " + std::to_string(sec.rawSize) +
                " bytes at file offset " + std::to_string(sec.rawPointer));
    }
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const TPeSection& s = sections[i];
    if (s.rawSize && r.Has(s.rawPointer, s.rawSize)) {
      out.Roots.push_back(TStructureNode{s.rawPointer, s.rawSize, "Section data " + std::to_string(i), {}, {}});
    }
  }
  if (resourceRva == 0) return;
  std::size_t base = 0;
  bool found = false;
  for (const TPeSection& s : sections) {
    if (resourceRva >= s.virtualAddress && resourceRva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) {
      base = std::size_t(s.rawPointer) + (resourceRva - s.virtualAddress);
      found = true;
      break;
    }
  }
  if (!found || !r.Has(base, 16)) throw EStructureStop{"The resource table lies outside the file"};
  TStructureNode holder;
  TPeResourceWalker walker(r, sections, base);
  try {
    walker.Directory(0, 0, 0, holder, "Resource directory");
  } catch (...) {
    for (auto& n : holder.Children) out.Roots.push_back(std::move(n));
    throw;
  }
  for (auto& n : holder.Children) out.Roots.push_back(std::move(n));
}

// ---- NE ("Executable-File Header Format", the segmented executable)

static void ReadNe(const TStructureReader& r, std::size_t ne, TFileStructure& out) {
  r.Require(ne, 64, "The NE header");
  const std::size_t resTable = ne + r.U16(ne + 0x24);
  const std::size_t resNames = ne + r.U16(ne + 0x26);
  {
    TStructureNode& n = out.Roots.emplace_back(TStructureNode{ne, 64, "NE header", {}, {}});
    n.Add(ne, 2, "Signature", "NE");
    n.Add(ne + 2, 2, "Linker version", std::to_string(r.U8(ne + 2)) + "." + std::to_string(r.U8(ne + 3)));
    n.Add(ne + 0x1C, 2, "Segment count", std::to_string(r.U16(ne + 0x1C)));
    n.Add(ne + 0x24, 2, "Resource table offset", std::to_string(r.U16(ne + 0x24)));
    n.Add(ne + 0x26, 2, "Resident name table offset", std::to_string(r.U16(ne + 0x26)));
  }
  if (resTable == resNames) return;  // no resources
  r.Require(resTable, 2, "The resource table");
  const unsigned shift = r.U16(resTable);
  if (shift > 16) throw EStructureStop{"The resource alignment shift " + std::to_string(shift) + " is impossible"};
  TStructureNode& table = out.Roots.emplace_back(TStructureNode{resTable, 2, "Resource table", {}, {}});
  table.Add(resTable, 2, "Alignment shift", std::to_string(shift));
  std::size_t at = resTable + 2;
  std::set<std::size_t> expanded;
  auto nameAt = [&](std::uint16_t offset) {
    const std::size_t p = resTable + offset;
    const std::size_t length = r.U8(p);
    const ByteSpan text = r.Bytes(p + 1, length);
    return std::string(text.begin(), text.end());
  };
  // Every type record is at least 8 bytes, so the file's size bounds the loop.
  while (true) {
    const std::uint16_t typeId = r.U16(at);
    if (typeId == 0) {
      table.Add(at, 2, "End of types");
      at += 2;
      break;
    }
    const std::uint16_t count = r.U16(at + 2);
    r.Require(at, 8 + std::size_t(count) * 12, "A resource type record");
    const std::string typeName =
        typeId & 0x8000 ? ResourceTypeName(typeId & 0x7FFF) : "\"" + nameAt(typeId) + "\"";
    TStructureNode& type = table.Add(at, 8 + std::size_t(count) * 12, typeName, std::to_string(count) + " resources");
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t e = at + 8 + 12 * i;
      const std::uint64_t offset = std::uint64_t(r.U16(e)) << shift;
      const std::uint64_t length = std::uint64_t(r.U16(e + 2)) << shift;
      const std::uint16_t id = r.U16(e + 6);
      const std::string name = id & 0x8000 ? "Resource " + std::to_string(id & 0x7FFF) : "\"" + nameAt(id) + "\"";
      TStructureNode& info = type.Add(e, 12, name, std::to_string(length) + " bytes at " + std::to_string(offset));
      if (!r.Has(std::size_t(offset), std::size_t(length))) {
        throw EStructureStop{"Resource data at offset " + std::to_string(offset) + " lies outside the file"};
      }
      TStructureNode& dataNode = info.Add(std::size_t(offset), std::size_t(length),
                                          (typeId & 0x7FFF) == 3 && (typeId & 0x8000) ? "Icon image" : "Data");
      if ((typeId & 0x8000) && (typeId & 0x7FFF) == 3) {
        if (expanded.insert(std::size_t(offset)).second) {
          AddIconImageNodes(r, dataNode);
        } else {
          dataNode.Value = "read above";  // shared bytes are read once
        }
      }
    }
    at += 8 + std::size_t(count) * 12;
  }
  table.Length = at - resTable;
}

TFileStructure ReadExecutableStructure(ByteSpan data) {
  TFileStructure out;
  const TStructureReader r(data);
  const std::size_t header = NewHeaderOffset(data);
  out.Format = header + 1 < data.size() && data[header] == 'N' ? "NE" : "PE";
  ReadStructureGuarded(out, [&] {
    TStructureNode dos{0, 64, "DOS header", {}, {}};
    dos.Add(0, 2, "Signature", "MZ");
    dos.Add(0x3C, 4, "New header offset", std::to_string(header));
    out.Roots.push_back(std::move(dos));
    if (header > 64) out.Roots.push_back(TStructureNode{64, header - 64, "DOS stub", {}, {}});
    if (out.Format == "NE") {
      ReadNe(r, header, out);
    } else {
      ReadPe(r, header, out);
    }
  });
  return out;
}

}  // namespace lumeno
