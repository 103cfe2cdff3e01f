// Icons in NE (segmented executable) images (".icl", old ".dll" and ".exe"):
// the resource table's offset is the word at 0x24 of the NE header. The table
// starts with the alignment shift, then TYPEINFO records (type id, count,
// reserved dword) each followed by count 12-byte NAMEINFO records (offset and
// length in alignment units, flags, id, handle, usage), ended by a type id of
// 0. Integer ids carry the high bit; the others are offsets of
// length-prefixed names from the table's start.
#include <algorithm>
#include <vector>

#include "platform/bytereader.h"
#include "platform/iconreader.h"

namespace lumeno {

class TIconFile::TNeReader {
 public:
  TNeReader(TIconFile& file, std::size_t ne)
      : file_(file), o_(file.report_ ? &file.report_->Observer : nullptr), r_(file.data_, InvalidIconData, o_), ne_(ne) {}

  void Read() {
    if (!readHeader() || !readShift()) return;
    std::size_t pos = table_ + 2;
    bool ended = false;
    // Each TYPEINFO moves forward by at least 8 bytes and the walk stops at
    // the end of the file, so a table without its terminator cannot loop.
    while (r_.Has(pos, 2)) {
      if (r_.U16At(pos) == 0) {
        r_.Field(pos, 2, "End of types");
        pos += 2;
        ended = true;
        break;
      }
      if (!r_.Has(pos, 8)) break;
      pos = readType(pos);
    }
    if (o_) {
      if (!ended)
        file_.leftOut("The resource table at offset " + MessageOffsetText(table_) + " ends without its end of types");
      r_.Close(std::min(pos, r_.Size()));
    }
    // Twelve bytes of the table per group: bounded by the file's size.
    for (const TGroupSource& g : groups_) file_.groups_.push_back(g);
  }

 private:
  bool readHeader();
  bool readShift();
  std::size_t readType(std::size_t pos);
  std::string nameAt(std::uint16_t offset) const;

  TIconFile& file_;
  TReadObserver* o_;
  TByteReader r_;
  std::size_t ne_;
  std::size_t table_ = 0;  // the resource table
  unsigned shift_ = 0;     // resource offsets and lengths count units of 2^shift bytes
  std::vector<TGroupSource> groups_;
};

void TIconFile::parseNe(std::size_t ne) { TNeReader(*this, ne).Read(); }

// The NE header; false when it gives no resource table to read.
bool TIconFile::TNeReader::readHeader() {
  if (!r_.Has(ne_, 0x40)) {
    file_.stopShort(ne_, "NE header", "NE header");
    return false;
  }
  r_.Open(ne_, "NE header", {}, 0x40);
  r_.Field(ne_, 2, "Signature", "NE");
  if (r_.Reporting())
    r_.Field(ne_ + 2, 2, "Linker version", std::to_string(r_.U8At(ne_ + 2)) + "." + std::to_string(r_.U8At(ne_ + 3)));
  r_.U16At(ne_ + 0x1C, "Segment count");
  table_ = ne_ + r_.U16At(ne_ + 0x24, "Resource table offset");
  const std::size_t residentNames = ne_ + r_.U16At(ne_ + 0x26, "Resident name table offset");
  r_.Close(ne_ + 0x40);
  // A resource table that ends where it starts holds nothing.
  return table_ != residentNames;
}

bool TIconFile::TNeReader::readShift() {
  if (!r_.Has(table_, 2)) {
    file_.stopShort(table_, "Resource table", "resource table");
    return false;
  }
  r_.Open(table_, "Resource table");
  shift_ = r_.U16At(table_, "Alignment shift");
  if (shift_ > 24) {
    file_.stop([&] { return "The resource alignment shift " + std::to_string(shift_) + " is impossible"; });
    return false;
  }
  return true;
}

std::string TIconFile::TNeReader::nameAt(std::uint16_t offset) const {
  const std::size_t p = table_ + offset;
  if (!r_.Has(p, 1) || !r_.Has(p + 1, r_.U8At(p))) return std::string("?");
  std::string text = "\"";
  for (std::size_t i = 0; i < r_.U8At(p); ++i) {
    const std::uint8_t c = r_.U8At(p + 1 + i);
    text += c >= 0x20 ? char(c) : '?';
  }
  return text + "\"";
}

// One TYPEINFO record at `pos` and its NAMEINFO records; returns where the
// next record starts.
std::size_t TIconFile::TNeReader::readType(std::size_t pos) {
  const std::uint16_t type = r_.U16At(pos);
  const std::size_t count = r_.U16At(pos + 2);
  if (o_) {
    const std::string name = type & 0x8000 ? ResourceTypeName(type & 0x7FFFu) : nameAt(type);
    r_.Open(pos, name.c_str(), std::to_string(count) + " resources");
  }
  pos += 8;
  const std::size_t size = r_.Size();
  std::size_t i = 0;
  for (; i < count && r_.Has(pos, 12); ++i, pos += 12) {
    const std::uint64_t offset = std::uint64_t(r_.U16At(pos)) << shift_;
    const std::uint64_t length = std::uint64_t(r_.U16At(pos + 2)) << shift_;
    const std::uint16_t id = r_.U16At(pos + 6);
    const bool kept = offset < size && length != 0;
    const bool icon = type == 0x8003 && (id & 0x8000);
    const bool firstIcon = icon && kept && !file_.icons_.count(std::uint32_t(id & 0x7FFF));
    const TGroupSource res{kept ? std::size_t(offset) : 0,
                           kept ? std::size_t(std::min<std::uint64_t>(length, size - offset)) : 0};
    if (o_) {
      const std::string name = id & 0x8000 ? "Resource " + std::to_string(id & 0x7FFF) : nameAt(id);
      std::string value = std::to_string(length) + " bytes at " + std::to_string(offset);
      if (!kept) {
        value += "; " + file_.leftOut(length == 0 ? name + " is empty"
                                                  : "Resource data at offset " + std::to_string(offset) +
                                                        " lies outside the file");
      }
      r_.Open(pos, name.c_str(), std::move(value), 12);
      if (firstIcon) {
        file_.reportImage("Icon image", res.Offset, res.Size);
      } else if (icon && kept) {
        r_.Field(res.Offset, res.Size, "Icon image", "not read: a second icon " + std::to_string(id & 0x7FFF));
      } else if (type == 0x800E && kept) {
        r_.Field(res.Offset, res.Size, "Icon group", "read below as icon group " + std::to_string(groups_.size()));
      } else if (kept) {
        r_.Field(res.Offset, res.Size, "Data", type == 0x8003 ? "not read: icons are found by number" : std::string());
      }
      r_.Close(pos + 12);
    }
    if (!kept) continue;
    if (type == 0x800E) groups_.push_back(res);
    if (icon) file_.icons_.emplace(std::uint32_t(id & 0x7FFF), TIconData{res.Offset, res.Size});
  }
  if (o_) {
    if (i < count) {
      const std::string why = file_.leftOut("The resource type record at offset " +
                                            MessageOffsetText(pos - 8 - 12 * i) + " runs past the end of the file");
      if (pos < size) r_.Field(pos, size - pos, "Resources past the end", why);
    }
    r_.Close(i < count ? size : pos);
  }
  return pos;
}

}  // namespace lumeno
