// The structure of a BigTIFF file (version 43: 8-byte offsets and counts,
// 20-byte directory entries), which libtiff reads and our own reader does
// not: the header, each directory with its entries, and its strips or tiles.
#include <algorithm>
#include <set>
#include <vector>

#include "formats/tiff/tiffstructure.h"
#include "platform/bytereader.h"

namespace lumeno {

namespace {

constexpr std::uint16_t kLong8 = 16, kSLong8 = 17, kIfd8 = 18;
// As in the classic tree: a table lists its first entries, and the tree as a
// whole stays small enough to show.
constexpr std::size_t kListed = 1000;
constexpr std::size_t kTreeNodes = 50000;

class TBigTiffWalker {
 public:
  TBigTiffWalker(ByteSpan data, TFileStructure& out) : r_(data, StopAtEndOfData, nullptr, 0, data.size() >= 2 && data[0] == 'M' ? TByteOrder::BigEndian : TByteOrder::LittleEndian), out_(out) {}

  void Walk() {
    RequireBytes(r_, 0, 16, "The BigTIFF header");
    TStructureNode h{0, 16, "Header", "BigTIFF", {}};
    h.Add(0, 2, "Byte order", (r_.Order() == TByteOrder::BigEndian) ? "MM (big-endian)" : "II (little-endian)");
    h.Add(2, 2, "Version", std::to_string(r_.U16At(2)));
    h.Add(4, 2, "Offset size", std::to_string(r_.U16At(4)));
    h.Add(6, 2, "Reserved", std::to_string(r_.U16At(6)));
    std::uint64_t offset = u64(8);
    h.Add(8, 8, "First IFD offset", std::to_string(offset));
    out_.Roots.push_back(std::move(h));
    if (r_.U16At(4) != 8) throw EStructureStop{"The header gives offsets of " + std::to_string(r_.U16At(4)) + " bytes, not 8"};
    std::set<std::uint64_t> seen;
    for (std::size_t page = 0; offset != 0; ++page) {
      if (!seen.insert(offset).second)
        throw EStructureStop{"The directory chain points back at IFD offset " + std::to_string(offset)};
      if (nodes_ >= kTreeNodes) {
        out_.Roots.push_back({0, 0, "\u2026 more IFDs", "not listed", {}});
        return;
      }
      offset = ifd(page, offset);
    }
  }

 private:
  std::uint64_t u64(std::uint64_t at) const {
    const std::uint64_t a = r_.U32At(std::size_t(at)), b = r_.U32At(std::size_t(at) + 4);
    return (r_.Order() == TByteOrder::BigEndian) ? a << 32 | b : b << 32 | a;
  }
  static std::size_t typeSize(std::uint16_t type) {
    switch (type) {
      case 1: case 2: case 6: case 7: return 1;
      case 3: case 8: return 2;
      case 5: case 10: case 12: case kLong8: case kSLong8: case kIfd8: return 8;
      default: return 4;
    }
  }

  struct TEntry {
    std::uint16_t tag = 0, type = 0;
    std::uint64_t count = 0, valueAt = 0;  // where the values lie
    bool inField = false;
  };

  // Element `i` of a SHORT, LONG or LONG8 array; false when it is not in the file.
  bool element(const TEntry& e, std::uint64_t i, std::uint64_t& value) const {
    const std::size_t size = typeSize(e.type);
    if (i >= e.count || e.valueAt > r_.Size() || i > (r_.Size() - e.valueAt) / size) return false;
    const std::uint64_t at = e.valueAt + i * size;
    if (!r_.Has(std::size_t(at), size)) return false;
    value = size == 2 ? r_.U16At(std::size_t(at)) : size == 4 ? r_.U32At(std::size_t(at)) : u64(at);
    return e.type == 3 || e.type == 4 || e.type == kLong8 || e.type == kIfd8;
  }

  std::string valueText(const TEntry& e) const {
    if (e.type == 2) {
      const std::size_t n = std::size_t(std::min<std::uint64_t>(e.count, 200));
      if (e.valueAt > r_.Size() || n > r_.Size() - e.valueAt) return "(past the end of the file)";
      std::string text(reinterpret_cast<const char*>(r_.SpanAt(std::size_t(e.valueAt), n).data()), n);
      if (!text.empty() && text.back() == '\0') text.pop_back();
      return EscapeStructureText(text) + (e.count > n ? "..." : "");
    }
    std::string text;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(e.count, 8); ++i) {
      std::uint64_t v = 0;
      if (!element(e, i, v)) return text.empty() ? TiffTypeName(e.type) + " values" : text;
      text += (i ? ", " : "") + std::to_string(v);
    }
    if (e.count > 8) text += ", ... (" + std::to_string(e.count) + " values)";
    return text;
  }

  // Lists a strip or tile table under its own node.
  // `kind` is "strips" or "tiles"; `one` names an element ("Strip", "Tile").
  void table(const std::string& kind, const std::string& one, const std::string& label, const TEntry& offsets,
             const TEntry& counts) {
    const std::string title = std::string(1, char(kind[0] - 'a' + 'A')) + kind.substr(1);
    TStructureNode node{0, 0, title + " of " + label, std::to_string(offsets.count) + " " + kind, {}};
    std::uint64_t first = UINT64_MAX, last = 0;
    std::string stop;
    if (offsets.count != counts.count) stop = label + ": the " + kind + " tables disagree in count";
    for (std::uint64_t i = 0; stop.empty() && i < offsets.count; ++i) {
      std::uint64_t at = 0, length = 0;
      if (!element(offsets, i, at) || !element(counts, i, length)) {
        stop = label + ": the tables of its " + kind + " lie outside the file";
        break;
      }
      if (at > r_.Size() || length > r_.Size() - at) {
        stop = label + ": " + LowerFirst(one) + " " + std::to_string(i) + " lies outside the file";
        break;
      }
      if (i < kListed) node.Add(std::size_t(at), std::size_t(length), one + " " + std::to_string(i));
      first = std::min(first, at);
      last = std::max(last, at + length);
    }
    if (first != UINT64_MAX) {
      node.Offset = std::size_t(first);
      node.Length = std::size_t(last - first);
      if (offsets.count > kListed && stop.empty())
        node.Add(node.Offset, node.Length, "\u2026 " + std::to_string(offsets.count - kListed) + " more", kind);
    }
    nodes_ += node.Children.size() + 1;
    out_.Roots.push_back(std::move(node));
    if (!stop.empty()) throw EStructureStop{stop};
  }

  // One directory; returns the next one's offset.
  std::uint64_t ifd(std::size_t page, std::uint64_t offset) {
    const std::string label = "IFD " + std::to_string(page);
    if (offset > r_.Size() || r_.Size() - offset < 8)
      throw EStructureStop{label + " at offset " + std::to_string(offset) + " lies outside the file"};
    const std::uint64_t declared = u64(offset);
    const std::uint64_t room = (r_.Size() - offset - 8) / 20;
    const std::uint64_t count = std::min(declared, room);
    TStructureNode node{std::size_t(offset), 0, label, std::to_string(declared) + " entries", {}};
    node.Add(std::size_t(offset), 8, "Entry count", std::to_string(declared));
    const TEntry* stripOffsets = nullptr; const TEntry* stripCounts = nullptr;
    const TEntry* tileOffsets = nullptr; const TEntry* tileCounts = nullptr;
    std::vector<TEntry> entries(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t at = std::size_t(offset + 8 + 20 * i);
      TEntry& e = entries[std::size_t(i)];
      e.tag = r_.U16At(at);
      e.type = r_.U16At(at + 2);
      e.count = u64(at + 4);
      e.inField = e.count <= 8 / typeSize(e.type);
      e.valueAt = e.inField ? at + 12 : u64(at + 12);
      if (i < kListed) {
        TStructureNode& child = node.Add(at, 20, TiffTagName(e.tag), valueText(e));
        child.Add(at, 2, "Tag", std::to_string(e.tag));
        child.Add(at + 2, 2, "Type", TiffTypeName(e.type));
        child.Add(at + 4, 8, "Count", std::to_string(e.count));
        child.Add(at + 12, 8, e.inField ? "Value" : "Value offset", e.inField ? "" : std::to_string(e.valueAt));
      } else if (i == kListed) {
        node.Add(at, std::size_t(20 * (count - kListed)), "\u2026 " + std::to_string(count - kListed) + " more", "entries");
      }
      if (e.tag == 273) stripOffsets = &e;
      if (e.tag == 279) stripCounts = &e;
      if (e.tag == 324) tileOffsets = &e;
      if (e.tag == 325) tileCounts = &e;
    }
    const std::uint64_t next = offset + 8 + 20 * count;
    node.Length = std::size_t(std::min<std::uint64_t>(r_.Size(), next + 8) - offset);
    nodes_ += 1 + 5 * std::min<std::uint64_t>(count, kListed);
    if (count < declared || !r_.Has(std::size_t(next), 8)) {
      out_.Roots.push_back(std::move(node));
      throw EStructureStop{label + ": the file ends after " + std::to_string(count) + " of its " +
                           std::to_string(declared) + " entries"};
    }
    const std::uint64_t following = u64(next);
    node.Add(std::size_t(next), 8, "Next IFD offset", std::to_string(following));
    out_.Roots.push_back(std::move(node));
    if (stripOffsets && stripCounts) table("strips", "Strip", label, *stripOffsets, *stripCounts);
    if (tileOffsets && tileCounts) table("tiles", "Tile", label, *tileOffsets, *tileCounts);
    return following;
  }

  TByteReader r_;
  TFileStructure& out_;
  std::size_t nodes_ = 0;
};

}  // namespace

TFileStructure ReadBigTiffStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "TIFF";
  TBigTiffWalker walker(data, out);
  ReadStructureGuarded(out, [&] { walker.Walk(); });
  return out;
}

}  // namespace lumeno
