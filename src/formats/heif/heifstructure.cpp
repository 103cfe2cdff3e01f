#include "formats/heif/heifstructure.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/isobox.h"

namespace lumeno {

namespace {

bool isImageBrand(const std::uint8_t* brand) {
  static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm",
                                       "hevs", "mif1", "msf1", "avif", "avis", "miaf"};
  for (const char* b : brands)
    if (std::memcmp(brand, b, 4) == 0) return true;
  return false;
}

// Boxes that hold nothing but boxes, walked as such wherever they stand.
bool isPlainContainer(const TIsoBox& box) {
  return box.Is("iprp") || box.Is("ipco") || box.Is("dinf") || box.Is("moov") || box.Is("trak") ||
         box.Is("mdia") || box.Is("minf") || box.Is("stbl") || box.Is("edts") || box.Is("udta") ||
         box.Is("grpl");
}

// Deeper nesting than any real file has is refused, so a file of nested
// boxes cannot run the walker's stack out.
constexpr int kMaxDepth = 24;

struct TExtent {
  std::uint32_t item = 0;
  unsigned method = 0;  // 0: file offset, 1: inside idat, 2: item offset
  std::size_t index = 0, count = 0;
  std::uint64_t offset = 0, length = 0;
};

class THeifWalker {
 public:
  THeifWalker(ByteSpan data, TFileStructure& out) : r_(data, StopAtEndOfData, nullptr, 0, TByteOrder::BigEndian), out_(out) {}

  void Walk() {
    std::size_t at = 0;
    while (at < r_.Size() && pending_.empty()) {
      const TIsoBox box = ReadIsoBox(r_, at, r_.Size());
      out_.Roots.push_back(boxNode(box, 0, "the file"));
      at = box.End();
    }
    if (!pending_.empty()) throw EStructureStop{pending_};
  }

  // The extents of the items stored in the media data, under the mdat box
  // that holds each (extents elsewhere are shown by the iloc box only).
  void PlaceExtents() {
    for (const TExtent& e : extents_) {
      if (e.method != 0) continue;
      for (TStructureNode& root : out_.Roots) {
        if (root.Name != "mdat" || e.offset < root.Offset || e.length > root.Length ||
            e.offset - root.Offset > root.Length - e.length)
          continue;
        std::string name = "Item " + std::to_string(e.item) + " data";
        if (e.count > 1) name += ", extent " + std::to_string(e.index + 1) + " of " + std::to_string(e.count);
        root.Add(std::size_t(e.offset), std::size_t(e.length), name);
        break;
      }
    }
    for (TStructureNode& root : out_.Roots)
      if (root.Name == "mdat")
        std::stable_sort(root.Children.begin(), root.Children.end(),
                         [](const TStructureNode& a, const TStructureNode& b) { return a.Offset < b.Offset; });
  }

 private:
  // A box, its header fields and what its type holds. A failure inside is
  // noted, the box is shown as far as it was read, and the walk ends there.
  TStructureNode boxNode(const TIsoBox& box, int depth, const std::string& container) {
    TStructureNode node{box.Offset, box.Size, FourccText(box.Type), {}, {}};
    AddIsoBoxHeader(node, box);
    try {
      if (depth > kMaxDepth)
        throw EStructureStop{"The boxes at offset " + MessageOffsetText(box.Offset) + " are nested too deeply"};
      content(node, box, depth);
    } catch (const EStructureStop& stop) {
      if (pending_.empty()) pending_ = stop.Message;
    }
    // A box cut short is the reason whatever failed inside it.
    if (box.Cut) pending_ = BoxRunsPastEnd(box, container);
    return node;
  }

  void children(TStructureNode& node, std::size_t at, std::size_t end, int depth) {
    while (at < end && pending_.empty()) {
      const TIsoBox child = ReadIsoBox(r_, at, end);
      node.Children.push_back(boxNode(child, depth + 1, "the " + node.Name + " box"));
      at = child.End();
    }
  }

  // Version and flags of a full box; returns the version.
  int fullBox(TStructureNode& node, const TIsoBox& box) {
    need(box, 4);
    const std::uint32_t word = r_.U32At(box.Content());
    node.Add(box.Content(), 4, "Version and flags",
             "version " + std::to_string(word >> 24) + ", flags " + HexValue(word & 0xFFFFFF, 6));
    return int(word >> 24);
  }

  void need(const TIsoBox& box, std::size_t bytes) const {
    if (box.End() - box.Content() < bytes)
      throw EStructureStop{"The " + FourccText(box.Type) + " box at offset " + MessageOffsetText(box.Offset) +
                           " is too short for its fields"};
  }

  // An unsigned field of `bytes` (0, 2, 4 or 8) bytes inside the box.
  std::uint64_t field(const TIsoBox& box, std::size_t at, std::size_t bytes) const {
    if (bytes == 0) return 0;
    if (at > box.End() || box.End() - at < bytes)
      throw EStructureStop{"The " + FourccText(box.Type) + " box at offset " + MessageOffsetText(box.Offset) +
                           " ends inside its fields"};
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v = v << 8 | r_.U8At(at + i);
    return v;
  }

  // A zero-terminated string inside the box (the rest of the box when the
  // zero is missing); `at` moves past it.
  std::string text(const TIsoBox& box, std::size_t& at) const {
    const std::size_t start = at;
    while (at < box.End() && r_.U8At(at) != 0) ++at;
    const std::string value = EscapeStructureText(r_.SpanAt(start, at - start));
    if (at < box.End()) ++at;
    return value;
  }

  void content(TStructureNode& node, const TIsoBox& box, int depth) {
    const std::size_t at = box.Content();
    if (box.Is("ftyp")) return ftyp(node, box);
    if (box.Is("meta")) {
      fullBox(node, box);
      return children(node, at + 4, box.End(), depth);
    }
    if (isPlainContainer(box)) return children(node, at, box.End(), depth);
    if (box.Is("hdlr")) {
      fullBox(node, box);
      need(box, 12);
      node.Add(at + 4, 4, "Pre-defined", std::to_string(r_.U32At(at + 4)));
      node.Add(at + 8, 4, "Handler type", FourccText(r_.U32At(at + 8)));
      node.Value = FourccText(r_.U32At(at + 8));
      if (box.End() - at >= 24) {
        node.Add(at + 12, 12, "Reserved");
        std::size_t p = at + 24;
        const std::string name = text(box, p);
        if (p > at + 24) node.Add(at + 24, p - (at + 24), "Name", name);
      }
      return;
    }
    if (box.Is("pitm")) {
      const int version = fullBox(node, box);
      const std::size_t bytes = version == 0 ? 2 : 4;
      const std::uint64_t id = field(box, at + 4, bytes);
      node.Add(at + 4, bytes, "Item ID", std::to_string(id));
      node.Value = "item " + std::to_string(id);
      return;
    }
    if (box.Is("iloc")) return iloc(node, box);
    if (box.Is("iinf")) {
      const int version = fullBox(node, box);
      const std::size_t bytes = version == 0 ? 2 : 4;
      const std::uint64_t count = field(box, at + 4, bytes);
      node.Add(at + 4, bytes, "Entry count", std::to_string(count));
      node.Value = std::to_string(count) + " items";
      return children(node, at + 4 + bytes, box.End(), depth);
    }
    if (box.Is("infe")) return infe(node, box);
    if (box.Is("iref")) {
      const int version = fullBox(node, box);
      std::size_t p = at + 4;
      while (p < box.End()) {
        const TIsoBox ref = ReadIsoBox(r_, p, box.End());
        TStructureNode& child = node.Add(ref.Offset, ref.Size, FourccText(ref.Type));
        AddIsoBoxHeader(child, ref);
        reference(child, ref, version == 0 ? 2 : 4);
        if (ref.Cut) throw EStructureStop{BoxRunsPastEnd(ref, "the iref box")};
        p = ref.End();
      }
      return;
    }
    if (box.Is("ipma")) return ipma(node, box);
    if (box.Is("ispe")) {
      fullBox(node, box);
      const std::uint64_t w = field(box, at + 4, 4), h = field(box, at + 8, 4);
      node.Add(at + 4, 4, "Width", std::to_string(w));
      node.Add(at + 8, 4, "Height", std::to_string(h));
      node.Value = std::to_string(w) + " x " + std::to_string(h);
      return;
    }
    if (box.Is("irot")) {
      const unsigned angle = unsigned(field(box, at, 1) & 3);
      node.Add(at, 1, "Angle", std::to_string(angle * 90) + " degrees anticlockwise");
      node.Value = node.Children.back().Value;
      return;
    }
    if (box.Is("imir")) {
      const unsigned axis = unsigned(field(box, at, 1) & 1);
      node.Add(at, 1, "Axis", axis ? "1 (left and right exchanged)" : "0 (top and bottom exchanged)");
      node.Value = node.Children.back().Value;
      return;
    }
    if (box.Is("pixi")) {
      fullBox(node, box);
      const std::uint64_t channels = field(box, at + 4, 1);
      node.Add(at + 4, 1, "Channels", std::to_string(channels));
      std::string bits;
      for (std::uint64_t c = 0; c < channels; ++c) {
        const std::uint64_t b = field(box, at + 5 + c, 1);
        node.Add(std::size_t(at + 5 + c), 1, "Bits of channel " + std::to_string(c + 1), std::to_string(b));
        bits += (c ? ", " : "") + std::to_string(b);
      }
      node.Value = bits + " bits";
      return;
    }
    if (box.Is("colr")) {
      const std::uint32_t kind = std::uint32_t(field(box, at, 4));
      node.Add(at, 4, "Colour type", FourccText(kind));
      node.Value = FourccText(kind);
      if (box.End() - at > 4) node.Add(at + 4, box.End() - at - 4, kind == 0x6E636C78 ? "Colour parameters" : "ICC profile");
      return;
    }
    if (box.Is("auxC")) {
      fullBox(node, box);
      std::size_t p = at + 4;
      node.Value = text(box, p);
      node.Add(at + 4, p - (at + 4), "Auxiliary type", node.Value);
      return;
    }
    if (box.Is("hvcC")) node.Value = "HEVC decoder configuration";
    if (box.Is("av1C")) node.Value = "AV1 decoder configuration";
    if (box.End() > at) node.Add(at, box.End() - at, box.Is("mdat") ? "Media data" : "Data");
    if (box.Is("mdat") || box.Is("idat")) node.Value = std::to_string(box.End() - at) + " bytes";
    if (box.Is("idat") && depth == 1 && !idat_) idat_ = std::pair{at, box.End()};
  }

  void ftyp(TStructureNode& node, const TIsoBox& box) {
    const std::size_t at = box.Content();
    need(box, 8);
    node.Add(at, 4, "Major brand", FourccText(r_.U32At(at)));
    node.Add(at + 4, 4, "Minor version", std::to_string(r_.U32At(at + 4)));
    std::string brands;
    for (std::size_t p = at + 8; p + 4 <= box.End(); p += 4) brands += (brands.empty() ? "" : ", ") + FourccText(r_.U32At(p));
    if (box.End() > at + 8) node.Add(at + 8, box.End() - at - 8, "Compatible brands", brands);
    node.Value = FourccText(r_.U32At(at));
  }

  void iloc(TStructureNode& node, const TIsoBox& box) {
    const int version = fullBox(node, box);
    const std::size_t at = box.Content();
    const unsigned sizes = unsigned(field(box, at + 4, 2));
    const std::size_t offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15, baseSize = (sizes >> 4) & 15;
    const std::size_t indexSize = version == 1 || version == 2 ? sizes & 15 : 0;
    node.Add(at + 4, 2, "Field sizes",
             "offset " + std::to_string(offsetSize) + ", length " + std::to_string(lengthSize) + ", base offset " +
                 std::to_string(baseSize) + ", index " + std::to_string(indexSize) + " bytes");
    for (std::size_t s : {offsetSize, lengthSize, baseSize, indexSize})
      if (s != 0 && s != 4 && s != 8)
        throw EStructureStop{"The iloc box at offset " + MessageOffsetText(box.Offset) + " gives a field size of " +
                             std::to_string(s) + " bytes (0, 4 or 8 are allowed)"};
    const std::size_t countSize = version < 2 ? 2 : 4;
    const std::uint64_t count = field(box, at + 6, countSize);
    node.Add(at + 6, countSize, "Item count", std::to_string(count));
    node.Value = std::to_string(count) + " items";
    std::size_t p = at + 6 + countSize;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t start = p;
      TStructureNode item{p, 0, "Item", {}, {}};
      const std::size_t idSize = version < 2 ? 2 : 4;
      const auto id = std::uint32_t(field(box, p, idSize));
      item.Add(p, idSize, "Item ID", std::to_string(id));
      p += idSize;
      unsigned method = 0;
      if (version == 1 || version == 2) {
        method = unsigned(field(box, p, 2) & 15);
        item.Add(p, 2, "Construction method",
                 std::to_string(method) + (method == 0 ? " (file offset)" : method == 1 ? " (item data box)" : " (item offset)"));
        p += 2;
      }
      item.Add(p, 2, "Data reference index", std::to_string(field(box, p, 2)));
      p += 2;
      const std::uint64_t base = field(box, p, baseSize);
      if (baseSize) item.Add(p, baseSize, "Base offset", std::to_string(base));
      p += baseSize;
      const std::uint64_t extents = field(box, p, 2);
      item.Add(p, 2, "Extent count", std::to_string(extents));
      p += 2;
      // Extents of no bytes each are all alike (offset 0, the whole data), and
      // any count of them costs nothing in the file: one stands for them all.
      const bool empty = indexSize + offsetSize + lengthSize == 0;
      if (empty && extents > 0) item.Add(p, 0, "Extents", std::to_string(extents) + " of no bytes each");
      for (std::uint64_t e = 0; e < (empty ? std::min<std::uint64_t>(extents, 1) : extents); ++e) {
        const std::size_t extentStart = p;
        TStructureNode extent{p, 0, "Extent " + std::to_string(e + 1), {}, {}};
        if (indexSize) {
          extent.Add(p, indexSize, "Index", std::to_string(field(box, p, indexSize)));
          p += indexSize;
        }
        const std::uint64_t offset = field(box, p, offsetSize);
        if (offsetSize) extent.Add(p, offsetSize, "Offset", std::to_string(offset));
        p += offsetSize;
        const std::uint64_t length = field(box, p, lengthSize);
        if (lengthSize) extent.Add(p, lengthSize, "Length", std::to_string(length));
        p += lengthSize;
        extent.Length = p - extentStart;
        const bool wraps = base > ~std::uint64_t(0) - offset;
        extent.Value = wraps ? "past the end of the file"
                             : "offset " + std::to_string(base + offset) + ", " + std::to_string(length) + " bytes";
        item.Children.push_back(std::move(extent));
        if (!wraps) extents_.push_back({id, method, std::size_t(e), std::size_t(extents), base + offset, length});
      }
      item.Length = p - start;
      item.Name = "Item " + std::to_string(id);
      item.Value = std::to_string(extents) + (extents == 1 ? " extent" : " extents");
      node.Children.push_back(std::move(item));
    }
  }

  void infe(TStructureNode& node, const TIsoBox& box) {
    const int version = fullBox(node, box);
    std::size_t p = box.Content() + 4;
    const std::size_t idSize = version == 3 ? 4 : 2;
    const std::uint64_t id = field(box, p, idSize);
    node.Add(p, idSize, "Item ID", std::to_string(id));
    p += idSize;
    node.Add(p, 2, "Protection index", std::to_string(field(box, p, 2)));
    p += 2;
    std::string type;
    if (version >= 2) {
      const auto code = std::uint32_t(field(box, p, 4));
      types_.push_back({std::uint32_t(id), code});
      type = FourccText(code);
      node.Add(p, 4, "Item type", type);
      p += 4;
    }
    const std::size_t nameAt = p;
    const std::string name = text(box, p);
    if (p > nameAt) node.Add(nameAt, p - nameAt, "Item name", name);
    node.Value = "item " + std::to_string(id) + (type.empty() ? "" : ": " + type);
    if (p < box.End()) node.Add(p, box.End() - p, "Content type and encoding");
  }

  void reference(TStructureNode& node, const TIsoBox& ref, std::size_t idSize) {
    std::size_t p = ref.Content();
    const std::uint64_t from = field(ref, p, idSize);
    node.Add(p, idSize, "From item", std::to_string(from));
    p += idSize;
    const std::uint64_t count = field(ref, p, 2);
    node.Add(p, 2, "Reference count", std::to_string(count));
    p += 2;
    std::string to;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t id = field(ref, p, idSize);
      node.Add(p, idSize, "To item", std::to_string(id));
      p += idSize;
      if (i < 8) to += (i ? ", " : "") + std::to_string(id);
    }
    if (count > 8) to += ", ...";
    node.Value = "item " + std::to_string(from) + " to " + (count == 1 ? "item " : "items ") + to;
  }

  void ipma(TStructureNode& node, const TIsoBox& box) {
    const int version = fullBox(node, box);
    const std::uint32_t flags = r_.U32At(box.Content()) & 0xFFFFFF;
    std::size_t p = box.Content() + 4;
    const std::uint64_t count = field(box, p, 4);
    node.Add(p, 4, "Entry count", std::to_string(count));
    node.Value = std::to_string(count) + " items";
    p += 4;
    const std::size_t idSize = version < 1 ? 2 : 4;
    const std::size_t indexSize = (flags & 1) ? 2 : 1;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t start = p;
      const std::uint64_t id = field(box, p, idSize);
      const std::uint64_t n = field(box, p + idSize, 1);
      TStructureNode entry{p, 0, "Item " + std::to_string(id), {}, {}};
      entry.Add(p, idSize, "Item ID", std::to_string(id));
      entry.Add(p + idSize, 1, "Association count", std::to_string(n));
      p += idSize + 1;
      std::string list;
      for (std::uint64_t a = 0; a < n; ++a) {
        const std::uint64_t v = field(box, p, indexSize);
        const bool essential = v >> (indexSize * 8 - 1);
        const std::uint64_t index = v & ((std::uint64_t(1) << (indexSize * 8 - 1)) - 1);
        entry.Add(p, indexSize, "Property", std::to_string(index) + (essential ? " (essential)" : ""));
        list += (a ? ", " : "") + std::to_string(index) + (essential ? "*" : "");
        p += indexSize;
      }
      entry.Length = p - start;
      entry.Value = n ? "properties " + list : "no properties";
      node.Children.push_back(std::move(entry));
    }
  }

  // Up to `limit` bytes of an item's data, its extents joined (file offsets
  // and the idat box; what cannot be found is left out).
  TBytes itemData(std::uint32_t item, std::size_t limit) const {
    TBytes bytes;
    for (const TExtent& e : extents_) {
      if (e.item != item || bytes.size() >= limit) continue;
      std::uint64_t start = e.offset;
      std::uint64_t end = r_.Size();
      if (e.method == 1) {
        if (!idat_ || e.offset > idat_->second - idat_->first) return bytes;
        start = idat_->first + e.offset;
        end = idat_->second;
      } else if (e.method != 0) {
        return bytes;
      }
      if (start > end) return bytes;
      // A length of 0 runs to the end of what holds the data.
      const std::uint64_t length = std::min<std::uint64_t>(e.length ? e.length : end - start, end - start);
      const std::size_t take = std::size_t(std::min<std::uint64_t>(length, limit - bytes.size()));
      const ByteSpan part = r_.SpanAt(std::size_t(start), take);
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
  }

 public:
  // The canvas sizes that grid and overlay items declare in their data
  // (ISO/IEC 23008-12, 6.6.2.3 and 6.6.2.2).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> DerivedSizes() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sizes;
    for (const auto& [item, type] : types_) {
      const bool grid = type == 0x67726964, overlay = type == 0x696F766C;  // "grid", "iovl"
      if (!grid && !overlay) continue;
      const TBytes d = itemData(item, 32);
      // version, flags, then for a grid rows and columns less one, for an
      // overlay four 16-bit fill values; then the size, 16 or 32 bits a side.
      const std::size_t at = grid ? 4 : 10;
      if (d.size() < 2) continue;
      const std::size_t side = (d[1] & 1) ? 4 : 2;
      if (d.size() < at + 2 * side) continue;
      auto read = [&](std::size_t p) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < side; ++i) v = v << 8 | d[p + i];
        return v;
      };
      sizes.emplace_back(read(at), read(at + side));
    }
    return sizes;
  }

 private:
  TByteReader r_;
  TFileStructure& out_;
  std::vector<TExtent> extents_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> types_;  // item, type
  std::optional<std::pair<std::size_t, std::size_t>> idat_;     // the content of meta's idat
  std::string pending_;
};

}  // namespace

bool LooksLikeHeif(ByteSpan data) {
  if (data.size() < 16 || std::memcmp(data.data() + 4, "ftyp", 4) != 0) return false;
  const std::size_t size = std::min<std::size_t>(data.size(), std::size_t(data[0]) << 24 | std::size_t(data[1]) << 16 |
                                                                   std::size_t(data[2]) << 8 | data[3]);
  if (size < 16) return false;
  if (isImageBrand(data.data() + 8)) return true;
  for (std::size_t p = 16; p + 4 <= size; p += 4)
    if (isImageBrand(data.data() + p)) return true;
  return false;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> HeifDerivedImageSizes(ByteSpan data) {
  TFileStructure ignored;
  THeifWalker walker(data, ignored);
  ReadStructureGuarded(ignored, [&] { walker.Walk(); });
  return walker.DerivedSizes();
}

TFileStructure ReadHeifStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "HEIF";
  THeifWalker walker(data, out);
  ReadStructureGuarded(out, [&] { walker.Walk(); });
  walker.PlaceExtents();
  return out;
}

}  // namespace lumeno
