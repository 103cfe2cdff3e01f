#include "platform/gui/metafilestructure.h"

namespace lumeno {

static constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

bool LooksLikeWmf(ByteSpan data) {
  const TStructureReader r(data);
  if (data.size() >= 4 && r.U32(0) == kPlaceableKey) return true;
  return data.size() >= 18 && (r.U16(0) == 1 || r.U16(0) == 2) && r.U16(2) == 9 &&
         (r.U16(4) == 0x0100 || r.U16(4) == 0x0300);
}

bool LooksLikeEmf(ByteSpan data) {
  const TStructureReader r(data);
  return data.size() >= 44 && r.U32(0) == 1 && r.U32(40) == 0x464D4520u;  // " EMF"
}

std::string WmfRecordName(std::uint16_t f) {
  switch (f) {
    case 0x0000: return "META_EOF";
    case 0x001E: return "META_SAVEDC";
    case 0x0035: return "META_REALIZEPALETTE";
    case 0x0037: return "META_SETPALENTRIES";
    case 0x00F7: return "META_CREATEPALETTE";
    case 0x0102: return "META_SETBKMODE";
    case 0x0103: return "META_SETMAPMODE";
    case 0x0104: return "META_SETROP2";
    case 0x0105: return "META_SETRELABS";
    case 0x0106: return "META_SETPOLYFILLMODE";
    case 0x0107: return "META_SETSTRETCHBLTMODE";
    case 0x0108: return "META_SETTEXTCHAREXTRA";
    case 0x0127: return "META_RESTOREDC";
    case 0x012A: return "META_INVERTREGION";
    case 0x012B: return "META_PAINTREGION";
    case 0x012C: return "META_SELECTCLIPREGION";
    case 0x012D: return "META_SELECTOBJECT";
    case 0x012E: return "META_SETTEXTALIGN";
    case 0x0139: return "META_RESIZEPALETTE";
    case 0x0142: return "META_DIBCREATEPATTERNBRUSH";
    case 0x0149: return "META_SETLAYOUT";
    case 0x01F0: return "META_DELETEOBJECT";
    case 0x01F9: return "META_CREATEPATTERNBRUSH";
    case 0x0201: return "META_SETBKCOLOR";
    case 0x0209: return "META_SETTEXTCOLOR";
    case 0x020A: return "META_SETTEXTJUSTIFICATION";
    case 0x020B: return "META_SETWINDOWORG";
    case 0x020C: return "META_SETWINDOWEXT";
    case 0x020D: return "META_SETVIEWPORTORG";
    case 0x020E: return "META_SETVIEWPORTEXT";
    case 0x020F: return "META_OFFSETWINDOWORG";
    case 0x0211: return "META_OFFSETVIEWPORTORG";
    case 0x0213: return "META_LINETO";
    case 0x0214: return "META_MOVETO";
    case 0x0220: return "META_OFFSETCLIPRGN";
    case 0x0228: return "META_FILLREGION";
    case 0x0231: return "META_SETMAPPERFLAGS";
    case 0x0234: return "META_SELECTPALETTE";
    case 0x02FA: return "META_CREATEPENINDIRECT";
    case 0x02FB: return "META_CREATEFONTINDIRECT";
    case 0x02FC: return "META_CREATEBRUSHINDIRECT";
    case 0x0324: return "META_POLYGON";
    case 0x0325: return "META_POLYLINE";
    case 0x0410: return "META_SCALEWINDOWEXT";
    case 0x0412: return "META_SCALEVIEWPORTEXT";
    case 0x0415: return "META_EXCLUDECLIPRECT";
    case 0x0416: return "META_INTERSECTCLIPRECT";
    case 0x0418: return "META_ELLIPSE";
    case 0x0419: return "META_FLOODFILL";
    case 0x041B: return "META_RECTANGLE";
    case 0x041F: return "META_SETPIXEL";
    case 0x0429: return "META_FRAMEREGION";
    case 0x0436: return "META_ANIMATEPALETTE";
    case 0x0521: return "META_TEXTOUT";
    case 0x0538: return "META_POLYPOLYGON";
    case 0x0548: return "META_EXTFLOODFILL";
    case 0x061C: return "META_ROUNDRECT";
    case 0x061D: return "META_PATBLT";
    case 0x0626: return "META_ESCAPE";
    case 0x06FF: return "META_CREATEREGION";
    case 0x0817: return "META_ARC";
    case 0x081A: return "META_PIE";
    case 0x0830: return "META_CHORD";
    case 0x0922: return "META_BITBLT";
    case 0x0940: return "META_DIBBITBLT";
    case 0x0A32: return "META_EXTTEXTOUT";
    case 0x0B23: return "META_STRETCHBLT";
    case 0x0B41: return "META_DIBSTRETCHBLT";
    case 0x0D33: return "META_SETDIBTODEV";
    case 0x0F43: return "META_STRETCHDIB";
    default: return "Record " + HexValue(f, 4);
  }
}

std::string EmfRecordName(std::uint32_t type) {
  static const char* const names[] = {
      nullptr, "EMR_HEADER", "EMR_POLYBEZIER", "EMR_POLYGON", "EMR_POLYLINE", "EMR_POLYBEZIERTO",
      "EMR_POLYLINETO", "EMR_POLYPOLYLINE", "EMR_POLYPOLYGON", "EMR_SETWINDOWEXTEX", "EMR_SETWINDOWORGEX",
      "EMR_SETVIEWPORTEXTEX", "EMR_SETVIEWPORTORGEX", "EMR_SETBRUSHORGEX", "EMR_EOF", "EMR_SETPIXELV",
      "EMR_SETMAPPERFLAGS", "EMR_SETMAPMODE", "EMR_SETBKMODE", "EMR_SETPOLYFILLMODE", "EMR_SETROP2",
      "EMR_SETSTRETCHBLTMODE", "EMR_SETTEXTALIGN", "EMR_SETCOLORADJUSTMENT", "EMR_SETTEXTCOLOR",
      "EMR_SETBKCOLOR", "EMR_OFFSETCLIPRGN", "EMR_MOVETOEX", "EMR_SETMETARGN", "EMR_EXCLUDECLIPRECT",
      "EMR_INTERSECTCLIPRECT", "EMR_SCALEVIEWPORTEXTEX", "EMR_SCALEWINDOWEXTEX", "EMR_SAVEDC", "EMR_RESTOREDC",
      "EMR_SETWORLDTRANSFORM", "EMR_MODIFYWORLDTRANSFORM", "EMR_SELECTOBJECT", "EMR_CREATEPEN",
      "EMR_CREATEBRUSHINDIRECT", "EMR_DELETEOBJECT", "EMR_ANGLEARC", "EMR_ELLIPSE", "EMR_RECTANGLE",
      "EMR_ROUNDRECT", "EMR_ARC", "EMR_CHORD", "EMR_PIE", "EMR_SELECTPALETTE", "EMR_CREATEPALETTE",
      "EMR_SETPALETTEENTRIES", "EMR_RESIZEPALETTE", "EMR_REALIZEPALETTE", "EMR_EXTFLOODFILL", "EMR_LINETO",
      "EMR_ARCTO", "EMR_POLYDRAW", "EMR_SETARCDIRECTION", "EMR_SETMITERLIMIT", "EMR_BEGINPATH", "EMR_ENDPATH",
      "EMR_CLOSEFIGURE", "EMR_FILLPATH", "EMR_STROKEANDFILLPATH", "EMR_STROKEPATH", "EMR_FLATTENPATH",
      "EMR_WIDENPATH", "EMR_SELECTCLIPPATH", "EMR_ABORTPATH", nullptr, "EMR_COMMENT", "EMR_FILLRGN",
      "EMR_FRAMERGN", "EMR_INVERTRGN", "EMR_PAINTRGN", "EMR_EXTSELECTCLIPRGN", "EMR_BITBLT", "EMR_STRETCHBLT",
      "EMR_MASKBLT", "EMR_PLGBLT", "EMR_SETDIBITSTODEVICE", "EMR_STRETCHDIBITS", "EMR_EXTCREATEFONTINDIRECTW",
      "EMR_EXTTEXTOUTA", "EMR_EXTTEXTOUTW", "EMR_POLYBEZIER16", "EMR_POLYGON16", "EMR_POLYLINE16",
      "EMR_POLYBEZIERTO16", "EMR_POLYLINETO16", "EMR_POLYPOLYLINE16", "EMR_POLYPOLYGON16", "EMR_POLYDRAW16",
      "EMR_CREATEMONOBRUSH", "EMR_CREATEDIBPATTERNBRUSHPT", "EMR_EXTCREATEPEN", "EMR_POLYTEXTOUTA",
      "EMR_POLYTEXTOUTW", "EMR_SETICMMODE", "EMR_CREATECOLORSPACE", "EMR_SETCOLORSPACE", "EMR_DELETECOLORSPACE",
      "EMR_GLSRECORD", "EMR_GLSBOUNDEDRECORD", "EMR_PIXELFORMAT", "EMR_DRAWESCAPE", "EMR_EXTESCAPE", nullptr,
      "EMR_SMALLTEXTOUT", "EMR_FORCEUFIMAPPING", "EMR_NAMEDESCAPE", "EMR_COLORCORRECTPALETTE",
      "EMR_SETICMPROFILEA", "EMR_SETICMPROFILEW", "EMR_ALPHABLEND", "EMR_SETLAYOUT", "EMR_TRANSPARENTBLT",
      nullptr, "EMR_GRADIENTFILL", "EMR_SETLINKEDUFIS", "EMR_SETTEXTJUSTIFICATION", "EMR_COLORMATCHTOTARGETW",
      "EMR_CREATECOLORSPACEW"};
  if (type < std::size(names) && names[type]) return names[type];
  return "Record type " + std::to_string(type);
}

TFileStructure ReadWmfStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "WMF";
  const TStructureReader r(data);
  ReadStructureGuarded(out, [&] {
    std::size_t at = 0;
    if (r.U32(0) == kPlaceableKey) {
      r.Require(0, 22, "The placeable header");
      TStructureNode p{0, 22, "Placeable header", {}, {}};
      p.Add(0, 4, "Key", HexValue(kPlaceableKey, 8));
      p.Add(4, 2, "Handle", std::to_string(r.U16(4)));
      p.Add(6, 8, "Bounds", std::to_string(r.I16(6)) + ", " + std::to_string(r.I16(8)) + ", " +
                                std::to_string(r.I16(10)) + ", " + std::to_string(r.I16(12)));
      p.Add(14, 2, "Units per inch", std::to_string(r.U16(14)));
      p.Add(16, 4, "Reserved", std::to_string(r.U32(16)));
      p.Add(20, 2, "Checksum", HexValue(r.U16(20), 4));
      out.Roots.push_back(std::move(p));
      at = 22;
    }
    r.Require(at, 18, "The metafile header");
    const std::uint16_t headerWords = r.U16(at + 2);
    {
      TStructureNode h{at, 18, "Metafile header", {}, {}};
      h.Add(at, 2, "Type", r.U16(at) == 1 ? "1 (memory)" : (r.U16(at) == 2 ? "2 (disk)" : std::to_string(r.U16(at))));
      h.Add(at + 2, 2, "Header size", std::to_string(headerWords) + " words");
      h.Add(at + 4, 2, "Version", HexValue(r.U16(at + 4), 4));
      h.Add(at + 6, 4, "Size", std::to_string(r.U32(at + 6)) + " words");
      h.Add(at + 10, 2, "Number of objects", std::to_string(r.U16(at + 10)));
      h.Add(at + 12, 4, "Largest record", std::to_string(r.U32(at + 12)) + " words");
      h.Add(at + 16, 2, "Number of members", std::to_string(r.U16(at + 16)));
      out.Roots.push_back(std::move(h));
    }
    if (headerWords != 9) throw EStructureStop{"The metafile header's size is " + std::to_string(headerWords) + " words, not 9"};
    at += 18;
    while (true) {
      if (!r.Has(at, 6)) throw EStructureStop{"The file ends before META_EOF"};
      const std::uint64_t bytes = std::uint64_t(r.U32(at)) * 2;
      const std::uint16_t function = r.U16(at + 4);
      if (bytes < 6) {
        throw EStructureStop{"The record at offset " + HexOffsetText(at).substr(0, 8) + " has an impossible size of " +
                             std::to_string(bytes / 2) + " words"};
      }
      if (!r.Has(at, std::size_t(std::min<std::uint64_t>(bytes, SIZE_MAX)))) {
        out.Roots.push_back(TStructureNode{at, data.size() - at, WmfRecordName(function), "cut short", {}});
        throw EStructureStop{"The " + WmfRecordName(function) + " record at offset " + HexOffsetText(at).substr(0, 8) +
                             " runs past the end of the file"};
      }
      out.Roots.push_back(TStructureNode{at, std::size_t(bytes), WmfRecordName(function), {}, {}});
      at += std::size_t(bytes);
      if (function == 0) {
        if (at < data.size()) out.Roots.push_back(TStructureNode{at, data.size() - at, "Data after META_EOF", {}, {}});
        return;
      }
    }
  });
  return out;
}

TFileStructure ReadEmfStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "EMF";
  const TStructureReader r(data);
  ReadStructureGuarded(out, [&] {
    std::size_t at = 0;
    bool first = true;
    while (true) {
      if (!r.Has(at, 8)) throw EStructureStop{"The file ends before EMR_EOF"};
      const std::uint32_t type = r.U32(at), size = r.U32(at + 4);
      if (size < 8 || size % 4 != 0) {
        throw EStructureStop{"The record at offset " + HexOffsetText(at).substr(0, 8) + " has an impossible size of " +
                             std::to_string(size) + " bytes"};
      }
      if (!r.Has(at, size)) {
        out.Roots.push_back(TStructureNode{at, data.size() - at, EmfRecordName(type), "cut short", {}});
        throw EStructureStop{"The " + EmfRecordName(type) + " record at offset " + HexOffsetText(at).substr(0, 8) +
                             " runs past the end of the file"};
      }
      TStructureNode rec{at, size, EmfRecordName(type), {}, {}};
      if (first && type == 1 && size >= 88) {
        auto rect = [&](std::size_t p) {
          return std::to_string(r.I32(p)) + ", " + std::to_string(r.I32(p + 4)) + ", " + std::to_string(r.I32(p + 8)) +
                 ", " + std::to_string(r.I32(p + 12));
        };
        rec.Add(at, 4, "Type", "1");
        rec.Add(at + 4, 4, "Size", std::to_string(size));
        rec.Add(at + 8, 16, "Bounds", rect(at + 8));
        rec.Add(at + 24, 16, "Frame", rect(at + 24));
        rec.Add(at + 40, 4, "Signature", " EMF");
        rec.Add(at + 44, 4, "Version", HexValue(r.U32(at + 44), 8));
        rec.Add(at + 48, 4, "Bytes", std::to_string(r.U32(at + 48)));
        rec.Add(at + 52, 4, "Records", std::to_string(r.U32(at + 52)));
        rec.Add(at + 56, 2, "Handles", std::to_string(r.U16(at + 56)));
        rec.Add(at + 58, 2, "Reserved", std::to_string(r.U16(at + 58)));
        rec.Add(at + 60, 4, "Description length", std::to_string(r.U32(at + 60)));
        rec.Add(at + 64, 4, "Description offset", std::to_string(r.U32(at + 64)));
        rec.Add(at + 68, 4, "Palette entries", std::to_string(r.U32(at + 68)));
        rec.Add(at + 72, 8, "Device size", std::to_string(r.I32(at + 72)) + " x " + std::to_string(r.I32(at + 76)) + " pixels");
        rec.Add(at + 80, 8, "Device size in millimetres", std::to_string(r.I32(at + 80)) + " x " + std::to_string(r.I32(at + 84)));
        const std::uint32_t descLength = r.U32(at + 60), descOffset = r.U32(at + 64);
        if (descLength > 0 && std::uint64_t(descOffset) + 2ull * descLength <= size) {
          std::string text;
          for (std::uint32_t i = 0; i < descLength && i < 256; ++i) {
            const std::uint16_t c = r.U16(at + descOffset + 2 * i);
            text += c == 0 ? '|' : (c < 0x80 ? char(c) : '?');
          }
          rec.Add(at + descOffset, 2 * std::size_t(descLength), "Description", text);
        }
      }
      first = false;
      out.Roots.push_back(std::move(rec));
      at += size;
      if (type == 14) {
        if (at < data.size()) out.Roots.push_back(TStructureNode{at, data.size() - at, "Data after EMR_EOF", {}, {}});
        return;
      }
    }
  });
  return out;
}

}  // namespace lumeno
