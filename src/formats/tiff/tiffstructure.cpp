#include "formats/tiff/tiffstructure.h"

#include "formats/tiff/tiff.h"
#include "platform/bytereader.h"

namespace lumeno {

bool LooksLikeTiff(ByteSpan data) {
  return data.size() >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                              (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42) ||
                              (data[0] == 'I' && data[1] == 'I' && data[2] == 43 && data[3] == 0) ||
                              (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 43));
}

std::string TiffTagName(std::uint16_t tag) {
  switch (tag) {
    case 254: return "NewSubfileType";
    case 255: return "SubfileType";
    case 256: return "ImageWidth";
    case 257: return "ImageLength";
    case 258: return "BitsPerSample";
    case 259: return "Compression";
    case 262: return "PhotometricInterpretation";
    case 263: return "Threshholding";
    case 266: return "FillOrder";
    case 269: return "DocumentName";
    case 270: return "ImageDescription";
    case 271: return "Make";
    case 272: return "Model";
    case 273: return "StripOffsets";
    case 274: return "Orientation";
    case 277: return "SamplesPerPixel";
    case 278: return "RowsPerStrip";
    case 279: return "StripByteCounts";
    case 280: return "MinSampleValue";
    case 281: return "MaxSampleValue";
    case 282: return "XResolution";
    case 283: return "YResolution";
    case 284: return "PlanarConfiguration";
    case 285: return "PageName";
    case 286: return "XPosition";
    case 287: return "YPosition";
    case 290: return "GrayResponseUnit";
    case 291: return "GrayResponseCurve";
    case 292: return "T4Options";
    case 293: return "T6Options";
    case 296: return "ResolutionUnit";
    case 297: return "PageNumber";
    case 301: return "TransferFunction";
    case 305: return "Software";
    case 306: return "DateTime";
    case 315: return "Artist";
    case 316: return "HostComputer";
    case 317: return "Predictor";
    case 318: return "WhitePoint";
    case 319: return "PrimaryChromaticities";
    case 320: return "ColorMap";
    case 321: return "HalftoneHints";
    case 322: return "TileWidth";
    case 323: return "TileLength";
    case 324: return "TileOffsets";
    case 325: return "TileByteCounts";
    case 330: return "SubIFDs";
    case 332: return "InkSet";
    case 338: return "ExtraSamples";
    case 339: return "SampleFormat";
    case 347: return "JPEGTables";
    case 512: return "JPEGProc";
    case 513: return "JPEGInterchangeFormat";
    case 514: return "JPEGInterchangeFormatLength";
    case 529: return "YCbCrCoefficients";
    case 530: return "YCbCrSubSampling";
    case 531: return "YCbCrPositioning";
    case 532: return "ReferenceBlackWhite";
    case 700: return "XMP";
    case 33432: return "Copyright";
    case 33723: return "IPTC";
    case 34377: return "Photoshop";
    case 34665: return "ExifIFD";
    case 34675: return "ICCProfile";
    case 34853: return "GPSIFD";
    default: return "Tag " + std::to_string(tag);
  }
}

static std::uint32_t TypeSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 5: case 10: case 12: return 8;
    default: return 4;
  }
}

static std::string TypeName(std::uint16_t type) {
  static const char* const names[] = {"?",      "BYTE",  "ASCII", "SHORT", "LONG",  "RATIONAL", "SBYTE",
                                      "UNDEFINED", "SSHORT", "SLONG", "SRATIONAL", "FLOAT", "DOUBLE", "IFD",
                                      "?",      "?",     "LONG8", "SLONG8", "IFD8"};
  return type < std::size(names) ? names[type] : "type " + std::to_string(type);
}

std::string TiffTypeName(std::uint16_t type) { return TypeName(type); }

static std::string CompressionValue(std::uint32_t v) {
  switch (v) {
    case 1: return "1 (none)";
    case 2: return "2 (CCITT RLE)";
    case 3: return "3 (CCITT Group 3)";
    case 4: return "4 (CCITT Group 4)";
    case 5: return "5 (LZW)";
    case 6: return "6 (old JPEG)";
    case 7: return "7 (JPEG)";
    case 8: return "8 (Deflate)";
    case 32773: return "32773 (PackBits)";
    default: return std::to_string(v);
  }
}

static std::string PhotometricValue(std::uint32_t v) {
  switch (v) {
    case 0: return "0 (WhiteIsZero)";
    case 1: return "1 (BlackIsZero)";
    case 2: return "2 (RGB)";
    case 3: return "3 (palette colour)";
    case 4: return "4 (transparency mask)";
    case 5: return "5 (CMYK)";
    case 6: return "6 (YCbCr)";
    default: return std::to_string(v);
  }
}

// The entry's values as text: the string of an ASCII entry, else up to eight
// numbers (rationals as n/d) and a count of the rest.
static std::string EntryValue(const TFileTiff& file, const TGraphicTiff& ifd, const TTiffEntry& e) {
  const std::uint64_t base = e.ValuesInField() ? e.FieldPosition : e.Value;
  if (e.Type == 2) {
    std::string text;
    const std::uint32_t n = std::min<std::uint32_t>(e.Count, 200);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint8_t c = 0;
      if (!file.ReadBytes(base + i, 1, &c)) return text + " (past the end of the file)";
      if (c == 0 && i + 1 == e.Count) break;
      text += char(c);
    }
    return text + (e.Count > n ? "..." : "");
  }
  std::string text;
  const std::uint32_t shown = std::min<std::uint32_t>(e.Count, 8);
  for (std::uint32_t i = 0; i < shown; ++i) {
    if (i) text += ", ";
    if (e.Type == 5 || e.Type == 10) {
      std::uint32_t num = 0, den = 0;
      if (!file.Read32(base + 8 * std::uint64_t(i), num) || !file.Read32(base + 8 * std::uint64_t(i) + 4, den)) {
        return text + "(past the end of the file)";
      }
      text += std::to_string(num) + "/" + std::to_string(den);
      continue;
    }
    std::uint32_t v = 0;
    if (TypeSize(e.Type) > 4 || !ifd.ReadValue(e, i, v)) {
      if (TypeSize(e.Type) > 4) return TypeName(e.Type) + " values";
      return text + "(past the end of the file)";
    }
    if (shown == 1 && e.Tag == TagCompression) return CompressionValue(v);
    if (shown == 1 && e.Tag == TagPhotometricInterpretation) return PhotometricValue(v);
    text += std::to_string(v);
  }
  if (e.Count > shown) text += ", ... (" + std::to_string(e.Count) + " values)";
  return text;
}

namespace {

// The tree stays small enough to show whatever the file: a strip or tile
// table lists its first strips or tiles, and past a number of nodes the
// directories are still checked but summed up in one node.
constexpr std::size_t kListedStrips = 1000;
constexpr std::size_t kTreeNodes = 50000;

std::size_t nodeCount(const TStructureNode& node) {
  std::size_t n = 1;
  for (const auto& child : node.Children) n += nodeCount(child);
  return n;
}

std::string moreText(std::size_t n) { return "\u2026 " + std::to_string(n) + " more"; }

}  // namespace

// The tiles of a tiled page (TIFF 6.0, section 15), as the strips are shown:
// a node spanning them with the first kListedStrips tiles in it. `stop` says
// why the table could not be read to its end; `budget` is what is left of
// the tiles the file's size lets the pages' tables hold apart.
static bool TileTable(const TFileTiff& file, const TGraphicTiff& ifd, const std::string& label, TStructureNode& node,
                      std::string& stop, std::uint64_t& budget) {
  const TTiffEntry* offsets = ifd.FindEntry(324);
  const TTiffEntry* counts = ifd.FindEntry(325);
  if (!offsets || !counts) return false;
  node = TStructureNode{0, 0, "Tiles of " + label, std::to_string(offsets->Count) + " tiles", {}};
  if (offsets->Count != counts->Count) {
    stop = label + ": the tile tables disagree in count";
    return true;
  }
  if (offsets->Count > budget) {
    stop = label + ": the tile tables overlap too often to be checked";
    return true;
  }
  budget -= offsets->Count;
  std::uint64_t first = UINT64_MAX, last = 0;
  for (std::uint32_t t = 0; t < offsets->Count; ++t) {
    std::uint32_t offset = 0, count = 0;
    if (!ifd.ReadValue(*offsets, t, offset) || !ifd.ReadValue(*counts, t, count)) {
      stop = label + ": the tile tables lie outside the file";
      break;
    }
    if (!file.Contains(offset, count)) {
      stop = label + ": tile " + std::to_string(t) + " lies outside the file";
      break;
    }
    if (t < kListedStrips) node.Add(offset, count, "Tile " + std::to_string(t));
    first = std::min<std::uint64_t>(first, offset);
    last = std::max<std::uint64_t>(last, std::uint64_t(offset) + count);
  }
  if (first != UINT64_MAX) {
    node.Offset = std::size_t(first);
    node.Length = std::size_t(last - first);
    if (offsets->Count > kListedStrips && stop.empty())
      node.Add(node.Offset, node.Length, moreText(offsets->Count - kListedStrips), "tiles");
  }
  return true;
}

TFileStructure ReadTiffStructure(ByteSpan data) {
  if (data.size() >= 4 && (data[2] == 43 || data[3] == 43) && LooksLikeTiff(data)) return ReadBigTiffStructure(data);
  TFileStructure out;
  out.Format = "TIFF";
  const bool big = data.size() >= 2 && data[0] == 'M';
  const TByteReader r(data, StopAtEndOfData, nullptr, 0, big ? TByteOrder::BigEndian : TByteOrder::LittleEndian);
  ReadStructureGuarded(out, [&] {
    if (!r.Has(0, 8)) throw EStructureStop{RunsPastEndMessage("Header", 0)};
    {
      TStructureNode h{0, 8, "Header", {}, {}};
      h.Add(0, 2, "Byte order", big ? "MM (big-endian)" : "II (little-endian)");
      h.Add(2, 2, "Version", std::to_string(r.U16At(2)));
      h.Add(4, 4, "First IFD offset", std::to_string(r.U32At(4)));
      out.Roots.push_back(std::move(h));
    }
    if (r.U16At(2) != 42) throw EStructureStop{"Version " + std::to_string(r.U16At(2)) + " is not a TIFF the program reads"};
    TFileTiff file;
    file.SetData(data, {});
    TStripTableChecks checks(file);
    std::uint64_t tileBudget = data.size() / 4 + 4096;
    std::size_t nodes = 0, unlisted = 0;
    // Past the cap the rest of the directories are summed up in one node
    // (also when reading stops among them).
    struct TSummary {
      TFileStructure& out;
      const std::size_t& unlisted;
      ~TSummary() {
        if (unlisted > 0) out.Roots.push_back({0, 0, moreText(unlisted), "IFDs with their strips", {}});
      }
    } summary{out, unlisted};
    const auto addRoot = [&](TStructureNode&& node) {
      const std::size_t n = nodeCount(node);
      if (nodes + n > kTreeNodes) {
        if (node.Name.compare(0, 4, "IFD ") == 0) ++unlisted;
        nodes = kTreeNodes;
        return;
      }
      nodes += n;
      out.Roots.push_back(std::move(node));
    };
    std::uint32_t ifdOffset = r.U32At(4);
    for (std::size_t i = 0; i < file.Count(); ++i) {
      const TGraphicTiff& ifd = file.Image(i);
      const std::string label = "IFD " + std::to_string(i);
      if (!r.Has(ifdOffset, 2)) throw EStructureStop{label + " at offset " + std::to_string(ifdOffset) + " lies outside the file"};
      const std::size_t declared = r.U16At(ifdOffset);
      TStructureNode node{ifdOffset, 2 + 12 * declared + 4, label, std::to_string(declared) + " entries", {}};
      node.Add(ifdOffset, 2, "Entry count", std::to_string(declared));
      for (const TTiffEntry& e : ifd.Entries()) {
        const std::size_t at = e.FieldPosition - 8;
        TStructureNode& entry = node.Add(at, 12, TiffTagName(e.Tag), EntryValue(file, ifd, e));
        entry.Add(at, 2, "Tag", std::to_string(e.Tag));
        entry.Add(at + 2, 2, "Type", TypeName(e.Type));
        entry.Add(at + 4, 4, "Count", std::to_string(e.Count));
        entry.Add(at + 8, 4, e.ValuesInField() ? "Value" : "Value offset", std::to_string(e.Value));
        if (!e.ValuesInField()) {
          const std::uint64_t bytes = std::uint64_t(e.Count) * TypeSize(e.Type);
          if (file.Contains(e.Value, bytes)) entry.Add(e.Value, std::size_t(bytes), "Values");
        }
      }
      if (ifd.EntriesCutOff() > 0) {
        node.Length = r.Size() - ifdOffset;
        addRoot(std::move(node));
        throw EStructureStop{label + ": the file ends after " + std::to_string(ifd.Entries().size()) + " of its " +
                             std::to_string(declared) + " entries"};
      }
      if (!r.Has(ifd.PositionAfterEntries(), 4)) {
        node.Length = r.Size() - ifdOffset;
        addRoot(std::move(node));
        throw EStructureStop{label + ": the file ends before its next IFD offset"};
      }
      node.Add(ifd.PositionAfterEntries(), 4, "Next IFD offset", std::to_string(ifd.NextIFDOffset()));
      addRoot(std::move(node));
      if (ifd.StripTableOutsideFile()) throw EStructureStop{label + ": the strip tables lie outside the file"};
      if (ifd.StripCount() > 0) {
        const TStripTableChecks::TResult check = checks.Check(ifd, i);
        if (check.unchecked) throw EStructureStop{label + ": the strip tables overlap too often to be checked"};
        const std::string count = std::to_string(ifd.StripCount()) + " strips";
        if (check.sameAs) {
          // A table shown once: the later pages that name it only say so.
          addRoot({0, 0, "Strips of " + label, count + ", those of IFD " + std::to_string(*check.sameAs), {}});
        } else {
          TStructureNode strips{0, 0, "Strips of " + label, count, {}};
          std::size_t first = SIZE_MAX, last = 0;
          const std::size_t inside = check.firstOutside, listed = std::min(inside, kListedStrips);
          for (std::size_t s = 0; s < inside; ++s) {
            const TTiffStrip strip = *ifd.Strip(s);
            if (s < listed) strips.Add(strip.Offset, strip.ByteCount, "Strip " + std::to_string(s));
            first = std::min<std::size_t>(first, strip.Offset);
            last = std::max<std::size_t>(last, std::size_t(strip.Offset) + strip.ByteCount);
          }
          if (inside > listed) strips.Add(first, last - first, moreText(inside - listed), "strips");
          if (first != SIZE_MAX) {
            strips.Offset = first;
            strips.Length = last - first;
          }
          addRoot(std::move(strips));
        }
        if (check.firstOutside < ifd.StripCount())
          throw EStructureStop{label + ": strip " + std::to_string(check.firstOutside) + " lies outside the file"};
      }
      TStructureNode tiles;
      std::string tileStop;
      if (TileTable(file, ifd, label, tiles, tileStop, tileBudget)) addRoot(std::move(tiles));
      if (!tileStop.empty()) throw EStructureStop{tileStop};
      ifdOffset = ifd.NextIFDOffset();
    }
    if (file.LoopCut()) {
      throw EStructureStop{"The directory chain points back at IFD offset " + std::to_string(ifdOffset)};
    }
  });
  return out;
}

}  // namespace lumeno
