// Icons in PE images (".dll", ".exe", ".ocx"): the "PE\0\0" signature, the
// COFF file header, the optional header (magic 0x10B for PE32, 0x20B for
// PE32+) with its data directories (entry 2 is the resource table) and the
// section table that maps RVAs to the file. The resource tree is type / name
// / language, each level an IMAGE_RESOURCE_DIRECTORY (16 bytes) followed by
// 8-byte entries, as the "PE Format" description's .rsrc section lays out.
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/bytereader.h"
#include "platform/iconreader.h"

namespace lumeno {

class TIconFile::TPeReader {
 public:
  TPeReader(TIconFile& file, std::size_t pe)
      : file_(file), o_(file.report_ ? &file.report_->Observer : nullptr), r_(file.data_, InvalidIconData, o_), pe_(pe) {}

  void Read() {
    std::uint32_t rva = 0;
    if (!readHeaders(rva)) return;
    readSectionTable();
    if (o_) reportSectionData();
    if (!openResourceSection(rva)) return;
    readResourceTree();
  }

 private:
  struct Section {
    std::uint64_t va, vsize, raw, rawSize;
  };
  struct Entry {
    std::uint32_t id;  // name offset with the high bit, or the id
    std::uint32_t target;
    std::uint32_t at;  // where the entry itself lies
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

  bool readHeaders(std::uint32_t& resourceRva);
  void readSectionTable();
  void reportSectionData() const;
  bool map(std::uint64_t rva, std::size_t& offset, std::size_t& avail) const;
  bool openResourceSection(std::uint32_t rva);
  std::vector<Entry> entries(std::uint32_t dirOffset);
  Resolved lookUp(std::uint32_t target);
  const Resolved& resolve(std::uint32_t target);
  void readResourceTree();
  void readIcons(const Entry& type, std::unordered_set<std::uint32_t>& ids);
  void readGroups(const Entry& type);

  // ---- reports (only called with an observer)
  std::string nameText(std::uint32_t offset) const;
  std::string entryName(const Entry& e, int level) const;
  void openDirectory(std::uint32_t dirOffset, const std::string& name, std::string value);
  void closeDirectory(std::uint32_t dirOffset, std::size_t read);
  bool openTypeDirectory(const Entry& type);
  std::string missText(const Resolved& res, const std::string& name, std::uint32_t target) const;
  void reportLeaf(std::uint32_t dataEntry, const std::string& name, std::string value, int kind, const Resolved& res,
                  int group);
  void reportResource(const Entry& n, int kind, const Resolved& res, int group);

  TIconFile& file_;
  TReadObserver* o_;
  TByteReader r_;  // the whole file
  std::size_t pe_;
  std::size_t sectionCount_ = 0;  // as the COFF header gives it
  std::size_t sectionTable_ = 0;  // where the section table starts
  std::vector<Section> sections_;
  // The resource section from the root directory on; its reader tells the
  // observer file offsets.
  std::size_t root_ = 0;
  ByteSpan rsrc_;
  TByteReader rr_{ByteSpan(), InvalidIconData};
  std::size_t entryBudget_ = 0;
  // Many names may share one language directory: it is read once, so the
  // reader's time stays in proportion to the file.
  std::unordered_map<std::uint32_t, Resolved> resolved_;
};

void TIconFile::parsePe(std::size_t pe) { TPeReader(*this, pe).Read(); }

// The COFF header and the optional header, down to the resource table's RVA;
// false when the file has none to read.
bool TIconFile::TPeReader::readHeaders(std::uint32_t& resourceRva) {
  const std::size_t coff = pe_ + 4;
  if (!r_.Has(pe_, 24)) {
    file_.stopShort(coff, "COFF header", "COFF header");
    return false;
  }
  const auto hex4 = [](std::uint16_t v) { return HexValue(v, 4); };
  r_.Open(coff, "COFF header", {}, 20);
  r_.U16At(coff, "Machine", hex4);
  sectionCount_ = r_.U16At(coff + 2, "Number of sections");
  r_.U32At(coff + 4, "Time stamp");
  const std::size_t optSize = r_.U16At(coff + 16, "Size of optional header");
  r_.U16At(coff + 18, "Characteristics", hex4);
  r_.Close(coff + 20);
  const std::size_t opt = pe_ + 24;
  if (!r_.Has(opt, optSize)) {
    file_.stopShort(opt, "Optional header", "optional header");
    return false;
  }
  if (optSize < 2) {
    file_.stop([&] { return "The optional header of " + std::to_string(optSize) + " bytes is too short to read"; });
    return false;
  }
  r_.Open(opt, "Optional header", {}, optSize);
  const std::uint16_t magic = r_.U16At(opt, "Magic", [](std::uint16_t m) {
    return m == 0x20B ? std::string("PE32+") : (m == 0x10B ? std::string("PE32") : HexValue(m, 4));
  });
  std::size_t countAt = 0, dirsAt = 0;
  if (magic == 0x10B) {
    countAt = 92;
    dirsAt = 96;
  } else if (magic == 0x20B) {
    countAt = 108;
    dirsAt = 112;
  } else {
    r_.Close(opt + optSize);
    file_.stop([&] { return "The optional header's magic " + HexValue(magic, 4) + " is neither PE32 nor PE32+"; });
    return false;
  }
  const std::uint32_t directories = optSize >= countAt + 4 ? r_.U32At(opt + countAt, "Number of data directories") : 0;
  const bool hasResourceTable = optSize >= dirsAt + 3 * 8 && directories >= 3;
  if (hasResourceTable) {
    resourceRva = r_.U32At(opt + dirsAt + 16);
    if (r_.Reporting()) {
      r_.Field(opt + dirsAt + 16, 8, "Resource table",
               "RVA " + HexValue(resourceRva, 8) + ", " + std::to_string(r_.U32At(opt + dirsAt + 20)) + " bytes");
    }
  }
  r_.Close(opt + optSize);
  sectionTable_ = opt + optSize;
  return hasResourceTable && resourceRva != 0;
}

void TIconFile::TPeReader::readSectionTable() {
  const std::size_t at = sectionTable_;
  r_.Open(at, "Section table");
  for (std::size_t i = 0; i < sectionCount_ && r_.Has(at + 40 * i, 40); ++i) {
    const std::size_t s = at + 40 * i;
    const Section& section =
        sections_.emplace_back(Section{r_.U32At(s + 12), r_.U32At(s + 8), r_.U32At(s + 20), r_.U32At(s + 16)});
    if (r_.Reporting()) {
      std::string name;
      for (std::size_t k = 0; k < 8 && r_.U8At(s + k); ++k) name += char(r_.U8At(s + k));
      r_.Field(s, 40, ("Section " + std::to_string(i)).c_str(),
               EscapeStructureText(name) + ": RVA " + HexValue(std::uint32_t(section.va), 8) + ", " +
                   std::to_string(section.rawSize) + " bytes at file offset " + std::to_string(section.raw));
    }
  }
  if (!o_) return;
  const std::size_t size = r_.Size();
  std::size_t end = at + 40 * sections_.size();
  if (sections_.size() < sectionCount_) {
    const std::string why = file_.leftOut(RunsPastEndMessage("Section table", at) + "; sections " +
                                          std::to_string(sections_.size()) + " on are left out");
    if (end < size) r_.Field(end, size - end, ("Section " + std::to_string(sections_.size())).c_str(), why);
    end = std::max(end, size);
  }
  r_.Close(end);
}

// The sections' bytes are passed over, but a file cut inside them is damaged
// all the same.
void TIconFile::TPeReader::reportSectionData() const {
  const std::size_t size = r_.Size();
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (s.rawSize == 0) continue;
    const std::string name = "Section data " + std::to_string(i);
    if (s.raw < size && s.rawSize <= size - s.raw) {
      r_.Field(std::size_t(s.raw), std::size_t(s.rawSize), name.c_str());
      continue;
    }
    // Kept as the damage, though the node shows the bytes there are.
    file_.leftOut(name + " at offset " + MessageOffsetText(std::size_t(s.raw)) + " runs past the end of the file");
    if (s.raw < size) {
      r_.Field(std::size_t(s.raw), size - std::size_t(s.raw), name.c_str(),
               "cut short: " + std::to_string(size - s.raw) + " of " + std::to_string(s.rawSize) + " bytes");
    }
  }
}

// File offset and bytes readable from there for an RVA, or false.
bool TIconFile::TPeReader::map(std::uint64_t rva, std::size_t& offset, std::size_t& avail) const {
  const std::size_t size = r_.Size();
  for (const Section& s : sections_) {
    const std::uint64_t span = std::max(s.vsize, s.rawSize);
    if (rva < s.va || rva - s.va >= span) continue;
    const std::uint64_t delta = rva - s.va;
    if (delta >= s.rawSize) return false;
    const std::uint64_t off = s.raw + delta;
    if (off >= size) return false;
    offset = std::size_t(off);
    avail = std::size_t(std::min<std::uint64_t>(s.rawSize - delta, size - off));
    return true;
  }
  return false;
}

bool TIconFile::TPeReader::openResourceSection(std::uint32_t rva) {
  std::size_t avail = 0;
  if (!map(rva, root_, avail)) {
    file_.stop([] { return std::string("The resource table lies outside the file"); });
    return false;
  }
  rsrc_ = r_.Data().subspan(root_, avail);
  rr_ = TByteReader(rsrc_, InvalidIconData, o_, root_);
  // The tree has exactly three levels, so walking it level by level cannot
  // loop however the offsets point. Directories may still overlap (each
  // starting an entry after the last) or repeat, which would have the reader
  // go over the same entries again for every name: all the entries read count
  // against the section's own room for entries (and a margin), which a
  // well-formed file, whose directories do not overlap, never reaches.
  entryBudget_ = rsrc_.size() / 8 + 1024;
  return true;
}

// The entries of one directory, as far as the section and the budget go.
std::vector<TIconFile::TPeReader::Entry> TIconFile::TPeReader::entries(std::uint32_t dirOffset) {
  std::vector<Entry> out;
  if (!rr_.Has(dirOffset, 16)) return out;
  const std::size_t n = std::size_t(rr_.U16At(dirOffset + 12)) + rr_.U16At(dirOffset + 14);
  for (std::size_t i = 0; i < n && rr_.Has(dirOffset + 16 + 8 * i, 8); ++i) {
    if (entryBudget_ == 0) break;
    --entryBudget_;
    const std::size_t e = dirOffset + 16 + 8 * i;
    out.push_back({rr_.U32At(e), rr_.U32At(e + 4), std::uint32_t(e)});
  }
  return out;
}

TIconFile::TPeReader::Resolved TIconFile::TPeReader::lookUp(std::uint32_t target) {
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
      res.miss = rr_.Has(target & 0x7FFFFFFFu, 16) ? Miss::NoDataEntry : Miss::NoLanguages;
      return res;
    }
  }
  std::size_t avail = 0;
  if (!rr_.Has(res.dataEntry, 16)) {
    res.miss = Miss::DataEntryOutside;
  } else if (!map(rr_.U32At(res.dataEntry), res.offset, avail)) {
    res.miss = Miss::DataOutside;
  } else {
    res.size = std::min<std::size_t>(rr_.U32At(res.dataEntry + 4), avail);
    if (res.size == 0) res.miss = Miss::Empty;
  }
  return res;
}

const TIconFile::TPeReader::Resolved& TIconFile::TPeReader::resolve(std::uint32_t target) {
  const auto known = resolved_.find(target);
  if (known != resolved_.end()) return known->second;
  return resolved_.emplace(target, lookUp(target)).first->second;
}

void TIconFile::TPeReader::readResourceTree() {
  const std::vector<Entry> types = entries(0);
  if (!rr_.Has(0, 16)) {
    file_.stop([&] { return RunsPastEndMessage("Resource directory", root_, "resource section"); });
    return;
  }
  if (o_) {
    openDirectory(0, "Resource directory", {});
    file_.report_->UpperDirectories.insert(root_);
  }
  std::vector<Entry> iconTypes;
  std::optional<Entry> groupType;
  for (const Entry& type : types) {
    const bool followed = (type.target & 0x80000000u) && !(type.id & 0x80000000u) && (type.id == 3 || type.id == 14);
    if (!followed) {
      if (o_) rr_.Field(type.at, 8, entryName(type, 0).c_str(), "not read");
    } else if (type.id == 3) {
      iconTypes.push_back(type);
    } else {
      if (groupType) rr_.Field(groupType->at, 8, "Group icon", "not read: a later group icon directory is read");
      groupType = type;
    }
  }
  std::unordered_set<std::uint32_t> iconIds;
  for (const Entry& type : iconTypes) readIcons(type, iconIds);
  if (groupType) readGroups(*groupType);
  if (o_) closeDirectory(0, types.size());
}

void TIconFile::TPeReader::readIcons(const Entry& type, std::unordered_set<std::uint32_t>& ids) {
  const std::vector<Entry> names = entries(type.target & 0x7FFFFFFFu);
  const bool open = o_ && openTypeDirectory(type);
  for (const Entry& n : names) {
    if (n.id & 0x80000000u) {
      if (open) rr_.Field(n.at, 8, entryName(n, 1).c_str(), "not read: icons are found by number");
      continue;
    }
    if (!ids.insert(n.id).second) {
      if (open) rr_.Field(n.at, 8, entryName(n, 1).c_str(), "not read: a second icon " + std::to_string(n.id));
      continue;
    }
    const Resolved& res = resolve(n.target);
    if (res.miss == Miss::None) file_.icons_.emplace(n.id, TIconData{res.offset, res.size});
    if (open) reportResource(n, 3, res, -1);
  }
  if (open) closeDirectory(type.target & 0x7FFFFFFFu, names.size());
}

// Each group name costs eight bytes of the file, so their number is bounded by
// its size; the directories they name are read when asked for.
void TIconFile::TPeReader::readGroups(const Entry& type) {
  const std::vector<Entry> names = entries(type.target & 0x7FFFFFFFu);
  const bool open = o_ && openTypeDirectory(type);
  for (const Entry& name : names) {
    const Resolved& res = resolve(name.target);
    if (res.miss == Miss::None) file_.groups_.push_back({res.offset, res.size});
    if (open) reportResource(name, 14, res, int(file_.groups_.size()) - 1);
  }
  if (open) closeDirectory(type.target & 0x7FFFFFFFu, names.size());
}

std::string TIconFile::TPeReader::nameText(std::uint32_t offset) const {
  std::string text;
  if (!rr_.Has(offset, 2)) return std::string("?");
  const std::size_t length = rr_.U16At(offset);
  for (std::size_t i = 0; i < length && i < 256 && rr_.Has(offset + 2 + 2 * i, 2); ++i) {
    const std::uint16_t c = rr_.U16At(offset + 2 + 2 * i);
    text += c >= 0x20 && c < 0x7F ? char(c) : '?';
  }
  return text;
}

std::string TIconFile::TPeReader::entryName(const Entry& e, int level) const {
  if (e.id & 0x80000000u) return "\"" + nameText(e.id & 0x7FFFFFFFu) + "\"";
  return level == 0 ? ResourceTypeName(e.id) : (level == 1 ? "Resource " : "Language ") + std::to_string(e.id);
}

void TIconFile::TPeReader::openDirectory(std::uint32_t dirOffset, const std::string& name, std::string value) {
  rr_.Open(dirOffset, name.c_str(), std::move(value));
  rr_.Field(dirOffset, 16, "Directory header",
            std::to_string(rr_.U16At(dirOffset + 12)) + " named, " + std::to_string(rr_.U16At(dirOffset + 14)) +
                " by number");
  file_.report_->Directories.insert(root_ + dirOffset);
}

void TIconFile::TPeReader::closeDirectory(std::uint32_t dirOffset, std::size_t read) {
  const std::size_t n = std::size_t(rr_.U16At(dirOffset + 12)) + rr_.U16At(dirOffset + 14);
  std::size_t end = dirOffset + 16 + 8 * read;
  if (read < n && !rr_.Has(dirOffset + 16 + 8 * read, 8)) {
    const std::string why =
        file_.leftOut(RunsPastEndMessage("Resource directory", root_ + dirOffset, "resource section"));
    if (end < rsrc_.size()) rr_.Field(end, rsrc_.size() - end, "Entries past the end", why);
    end = std::max(end, rsrc_.size());
  } else if (read < n) {
    const std::size_t rest = std::min<std::size_t>(8 * (n - read), rsrc_.size() - end);
    rr_.Field(end, rest, "Entries not read",
              file_.leftOut("Resource directories overlap over and over, reading the same entries again; the rest "
                            "of the resource tree is left out"));
    end += rest;
  }
  rr_.Close(end);
}

// A type's directory of names, or why it is not there.
bool TIconFile::TPeReader::openTypeDirectory(const Entry& type) {
  const std::uint32_t dir = type.target & 0x7FFFFFFFu;
  const std::string name = entryName(type, 0);
  if (!rr_.Has(dir, 16)) {
    rr_.Field(type.at, 8, name.c_str(),
              file_.leftOut("The " + name + " directory at offset " + MessageOffsetText(root_ + dir) +
                            " lies outside the resource section"));
    return false;
  }
  if (file_.report_->Directories.count(root_ + dir)) {
    rr_.Field(type.at, 8, name.c_str(), "its names at offset " + MessageOffsetText(root_ + dir) + ", read above");
    return false;
  }
  openDirectory(dir, name, {});
  file_.report_->UpperDirectories.insert(root_ + dir);
  return true;
}

std::string TIconFile::TPeReader::missText(const Resolved& res, const std::string& name, std::uint32_t target) const {
  const std::size_t dir = root_ + (target & 0x7FFFFFFFu);
  switch (res.miss) {
    case Miss::NoLanguages:
      return "The language directory of " + name + " at offset " + MessageOffsetText(dir) +
             " lies outside the resource section";
    case Miss::NoDataEntry:
      if (file_.report_->UpperDirectories.count(dir)) {
        return "The resource tree loops back on itself at offset " + MessageOffsetText(dir) + ": " + name +
               " is left out";
      }
      return "No language of " + name + " has a data entry";
    case Miss::DataEntryOutside:
      return "The data entry of " + name + " at offset " + MessageOffsetText(root_ + res.dataEntry) +
             " lies outside the resource section";
    case Miss::DataOutside:
      return "Resource data at RVA " + HexValue(rr_.U32At(res.dataEntry), 8) + " lies outside the file";
    case Miss::Empty: return name + " is empty";
    case Miss::None: break;
  }
  return std::string();
}

// A data entry and the bytes it gives.
void TIconFile::TPeReader::reportLeaf(std::uint32_t dataEntry, const std::string& name, std::string value, int kind,
                                      const Resolved& res, int group) {
  rr_.Open(dataEntry, name.c_str(), value.empty() ? "data entry" : std::move(value), 16);
  rr_.U32At(dataEntry, "Data RVA", [](std::uint32_t v) { return HexValue(v, 8); });
  rr_.U32At(dataEntry + 4, "Size");
  rr_.U32At(dataEntry + 8, "Code page");
  if (res.miss == Miss::None && kind == 3) file_.reportImage("Icon image", res.offset, res.size);
  if (res.miss == Miss::None && kind == 14)
    r_.Field(res.offset, res.size, "Icon group", "read below as icon group " + std::to_string(group));
  rr_.Close(dataEntry + 16);
}

// A name entry: its language directory down to the data taken.
void TIconFile::TPeReader::reportResource(const Entry& n, int kind, const Resolved& res, int group) {
  const std::string name = entryName(n, 1);
  std::string value = res.miss == Miss::None ? std::string() : file_.leftOut(missText(res, name, n.target));
  if (!(n.target & 0x80000000u)) {
    if (res.miss == Miss::DataEntryOutside) return rr_.Field(n.at, 8, name.c_str(), std::move(value));
    return reportLeaf(n.target, name, std::move(value), kind, res, group);
  }
  const std::uint32_t dir = n.target & 0x7FFFFFFFu;
  if (res.miss == Miss::NoLanguages) return rr_.Field(n.at, 8, name.c_str(), std::move(value));
  if (file_.report_->Directories.count(root_ + dir)) {
    if (value.empty()) value = "its languages at offset " + MessageOffsetText(root_ + dir) + ", read above";
    return rr_.Field(n.at, 8, name.c_str(), std::move(value));
  }
  openDirectory(dir, name, res.miss == Miss::DataEntryOutside ? std::string() : std::move(value));
  for (std::size_t k = 0; k < res.languages.size(); ++k) {
    const Entry& l = res.languages[k];
    if (k != res.chosen) {
      rr_.Field(l.at, 8, entryName(l, 2).c_str(), "not read");
    } else if (res.miss == Miss::DataEntryOutside) {
      rr_.Field(l.at, 8, entryName(l, 2).c_str(), std::move(value));
    } else {
      reportLeaf(l.target, entryName(l, 2), {}, kind, res, group);
    }
  }
  closeDirectory(dir, res.languages.size());
}

}  // namespace lumeno
