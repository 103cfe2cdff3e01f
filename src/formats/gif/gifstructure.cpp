#include "formats/gif/gifstructure.h"

namespace lumeno {

bool LooksLikeGif(ByteSpan data) {
  return data.size() >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
         (data[4] == '7' || data[4] == '9') && data[5] == 'a';
}

static std::string Flag(bool on) { return on ? "1" : "0"; }

// The 3-bit size field, and the entries it gives when the table is there.
static std::string TableSizeText(std::uint8_t packed) {
  return std::to_string(packed & 7) + (packed & 0x80 ? " (" + std::to_string(2u << (packed & 7)) + " entries)" : "");
}

// A colour table of `entries` RGB triples at `at`.
static std::size_t AddColourTable(const TStructureReader& r, std::size_t at, std::size_t entries,
                                  std::vector<TStructureNode>& into, const std::string& name) {
  const std::size_t bytes = entries * 3;
  r.Require(at, bytes, "The " + name);
  TStructureNode table{at, bytes, name, std::to_string(entries) + " colours", {}};
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t e = at + 3 * i;
    table.Add(e, 3, "Colour " + std::to_string(i),
              "R " + std::to_string(r.U8(e)) + ", G " + std::to_string(r.U8(e + 1)) + ", B " +
                  std::to_string(r.U8(e + 2)));
  }
  into.push_back(std::move(table));
  return at + bytes;
}

// Data sub-blocks from `at` to the block terminator; returns the offset after it.
// `textValues`: show each block's bytes as text (comments, plain text).
static std::size_t AddSubBlocks(const TStructureReader& r, std::size_t at, TStructureNode& parent, bool textValues,
                                const char* name = "Data sub-block") {
  while (true) {
    if (!r.Has(at, 1)) {
      throw EStructureStop{"The file ends inside the data sub-blocks that start at offset " +
                           HexOffsetText(parent.Offset).substr(0, 8)};
    }
    const std::size_t size = r.U8(at);
    if (size == 0) {
      parent.Add(at, 1, "Block terminator");
      return at + 1;
    }
    if (!r.Has(at + 1, size)) {
      parent.Add(at, r.Size() - at, name, std::to_string(size) + " bytes (cut short)");
      throw EStructureStop{"A data sub-block at offset " + HexOffsetText(at).substr(0, 8) +
                           " runs past the end of the file"};
    }
    parent.Add(at, size + 1, name, textValues ? std::string(reinterpret_cast<const char*>(r.Bytes(at + 1, size).data()), size)
                                              : std::to_string(size) + " bytes");
    at += size + 1;
  }
}

static const char* DisposalName(int d) {
  switch (d) {
    case 0: return "0 (not specified)";
    case 1: return "1 (do not dispose)";
    case 2: return "2 (restore to background)";
    case 3: return "3 (restore to previous)";
    default: return nullptr;
  }
}

TFileStructure ReadGifStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "GIF";
  const TStructureReader r(data);
  auto finishAt = [&](TStructureNode& node, std::size_t end) { node.Length = end - node.Offset; };
  ReadStructureGuarded(out, [&] {
    r.Require(0, 6, "The header");
    out.Roots.push_back(TStructureNode{0, 6, "Header", std::string(data.begin(), data.begin() + 6), {}});
    r.Require(6, 7, "The logical screen descriptor");
    const std::uint8_t packed = r.U8(10);
    {
      TStructureNode lsd{6, 7, "Logical screen descriptor", {}, {}};
      lsd.Add(6, 2, "Logical screen width", std::to_string(r.U16(6)));
      lsd.Add(8, 2, "Logical screen height", std::to_string(r.U16(8)));
      TStructureNode& p = lsd.Add(10, 1, "Packed fields", HexValue(packed, 2));
      p.Add(10, 1, "Global colour table flag", Flag(packed & 0x80));
      p.Add(10, 1, "Colour resolution", std::to_string(((packed >> 4) & 7) + 1) + " bits");
      p.Add(10, 1, "Sort flag", Flag(packed & 0x08));
      p.Add(10, 1, "Size of global colour table", TableSizeText(packed));
      lsd.Add(11, 1, "Background colour index", std::to_string(r.U8(11)));
      lsd.Add(12, 1, "Pixel aspect ratio", std::to_string(r.U8(12)));
      out.Roots.push_back(std::move(lsd));
    }
    std::size_t at = 13;
    if (packed & 0x80) at = AddColourTable(r, at, std::size_t(2) << (packed & 7), out.Roots, "Global colour table");
    int imageNumber = 0;
    while (true) {
      if (!r.Has(at, 1)) throw EStructureStop{"The file ends before the trailer"};
      const std::uint8_t introducer = r.U8(at);
      if (introducer == 0x3B) {
        out.Roots.push_back(TStructureNode{at, 1, "Trailer", {}, {}});
        if (at + 1 < data.size()) {
          out.Roots.push_back(TStructureNode{at + 1, data.size() - at - 1, "Data after the trailer", {}, {}});
        }
        return;
      }
      if (introducer == 0x21) {
        const std::uint8_t label = r.U8(at + 1);
        const char* name = label == 0xF9   ? "Graphic control extension"
                           : label == 0xFE ? "Comment extension"
                           : label == 0x01 ? "Plain text extension"
                           : label == 0xFF ? "Application extension"
                                           : nullptr;
        TStructureNode& ext = out.Roots.emplace_back(TStructureNode{
            at, 2, name ? name : "Extension", name ? std::string() : "label " + HexValue(label, 2), {}});
        ext.Add(at, 1, "Extension introducer", "0x21");
        ext.Add(at + 1, 1, "Label", HexValue(label, 2));
        std::size_t p = at + 2;
        if (label == 0xF9 || label == 0x01 || label == 0xFF) {
          // The first sub-block holds the extension's fixed fields.
          const std::size_t size = r.U8(p);
          r.Require(p + 1, size, std::string("The ") + (name ? name : "extension"));
          TStructureNode& fields = ext.Add(p, size + 1, label == 0xFF ? "Application identifier block" : "Fields");
          fields.Add(p, 1, "Block size", std::to_string(size));
          if (label == 0xF9 && size >= 4) {
            const std::uint8_t f = r.U8(p + 1);
            const char* disposal = DisposalName((f >> 2) & 7);
            fields.Add(p + 1, 1, "Disposal method", disposal ? disposal : std::to_string((f >> 2) & 7));
            fields.Add(p + 1, 1, "User input flag", Flag(f & 2));
            fields.Add(p + 1, 1, "Transparent colour flag", Flag(f & 1));
            fields.Add(p + 2, 2, "Delay time", std::to_string(r.U16(p + 2)) + " hundredths of a second");
            fields.Add(p + 4, 1, "Transparent colour index", std::to_string(r.U8(p + 4)));
          } else if (label == 0xFF && size >= 11) {
            const ByteSpan id = r.Bytes(p + 1, 8), auth = r.Bytes(p + 9, 3);
            fields.Add(p + 1, 8, "Application identifier", std::string(id.begin(), id.end()));
            fields.Add(p + 9, 3, "Authentication code", std::string(auth.begin(), auth.end()));
          } else if (label == 0x01 && size >= 12) {
            fields.Add(p + 1, 2, "Text grid left", std::to_string(r.U16(p + 1)));
            fields.Add(p + 3, 2, "Text grid top", std::to_string(r.U16(p + 3)));
            fields.Add(p + 5, 2, "Text grid width", std::to_string(r.U16(p + 5)));
            fields.Add(p + 7, 2, "Text grid height", std::to_string(r.U16(p + 7)));
            fields.Add(p + 9, 1, "Cell width", std::to_string(r.U8(p + 9)));
            fields.Add(p + 10, 1, "Cell height", std::to_string(r.U8(p + 10)));
            fields.Add(p + 11, 1, "Text foreground colour index", std::to_string(r.U8(p + 11)));
            fields.Add(p + 12, 1, "Text background colour index", std::to_string(r.U8(p + 12)));
          }
          p += size + 1;
        }
        TStructureNode& extRef = out.Roots.back();
        try {
          p = AddSubBlocks(r, p, extRef, label == 0xFE || label == 0x01);
        } catch (...) {
          finishAt(out.Roots.back(), r.Size());
          throw;
        }
        finishAt(out.Roots.back(), p);
        at = p;
        continue;
      }
      if (introducer == 0x2C) {
        r.Require(at, 10, "The image descriptor");
        const std::uint8_t f = r.U8(at + 9);
        {
          TStructureNode d{at, 10, "Image descriptor", "image " + std::to_string(imageNumber), {}};
          d.Add(at, 1, "Image separator", "0x2C");
          d.Add(at + 1, 2, "Image left position", std::to_string(r.U16(at + 1)));
          d.Add(at + 3, 2, "Image top position", std::to_string(r.U16(at + 3)));
          d.Add(at + 5, 2, "Image width", std::to_string(r.U16(at + 5)));
          d.Add(at + 7, 2, "Image height", std::to_string(r.U16(at + 7)));
          TStructureNode& p = d.Add(at + 9, 1, "Packed fields", HexValue(f, 2));
          p.Add(at + 9, 1, "Local colour table flag", Flag(f & 0x80));
          p.Add(at + 9, 1, "Interlace flag", Flag(f & 0x40));
          p.Add(at + 9, 1, "Sort flag", Flag(f & 0x20));
          p.Add(at + 9, 1, "Size of local colour table", TableSizeText(f));
          out.Roots.push_back(std::move(d));
        }
        at += 10;
        if (f & 0x80) at = AddColourTable(r, at, std::size_t(2) << (f & 7), out.Roots, "Local colour table");
        r.Require(at, 1, "The image data");
        TStructureNode& img = out.Roots.emplace_back(TStructureNode{at, 1, "Image data", "image " + std::to_string(imageNumber), {}});
        img.Add(at, 1, "LZW minimum code size", std::to_string(r.U8(at)));
        std::size_t p = at + 1;
        try {
          p = AddSubBlocks(r, p, img, false);
        } catch (...) {
          finishAt(out.Roots.back(), r.Size());
          throw;
        }
        finishAt(out.Roots.back(), p);
        at = p;
        ++imageNumber;
        continue;
      }
      throw EStructureStop{"Unknown block " + HexValue(introducer, 2) + " at offset " + HexOffsetText(at).substr(0, 8)};
    }
  });
  return out;
}

}  // namespace lumeno
