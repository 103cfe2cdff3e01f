#include "platform/gui/metafilestructure.h"

#include <algorithm>

#include "platform/gui/metafileplayer.h"

namespace lumeno {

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

namespace {

// The tree of what the metafile reader read. It stops where the reader
// stops, and words the reader's reason.
class TMetafileTreeBuilder final : public TStructureTreeBuilder {
 public:
  TMetafileTreeBuilder(TFileStructure& out, bool enhanced) : TStructureTreeBuilder(out), enhanced_(enhanced) {}

  // The reader refused the file.
  void Refused(const metafile::ERefusedMetafile& refused) {
    using metafile::Refusal;
    const std::string at = MessageOffsetText(refused.At);
    const std::string value = std::to_string(refused.Value);
    std::string error;
    switch (refused.Why) {
      case Refusal::PlaceableHeaderCut: error = RunsPastEndMessage("Placeable header", refused.At); break;
      case Refusal::NoUnitsPerInch: error = "The placeable header's units per inch is 0"; break;
      case Refusal::HeaderCut: error = RunsPastEndMessage("Metafile header", refused.At); break;
      case Refusal::HeaderType: error = "The metafile header's type is " + value + ", not 1 (memory) or 2 (disk)"; break;
      case Refusal::HeaderSize:
        error = enhanced_ ? "The EMR_HEADER record at offset " + at + " has an impossible size of " + value + " bytes"
                          : "The metafile header's size is " + value + " words, not 9";
        break;
      case Refusal::HeaderVersion:
        error = "The metafile header's version is " + HexValue(std::uint32_t(refused.Value), 4) + ", not 0x0100 or 0x0300";
        break;
      case Refusal::NotEnhanced: error = "The file does not start with an EMR_HEADER record"; break;
      case Refusal::NoSignature:
        error = "The EMR_HEADER record's signature is " + HexValue(std::uint32_t(refused.Value), 8) + ", not \" EMF\"";
        break;
      case Refusal::RecordSize:
        error = "The record at offset " + at + " has an impossible size of " + value + (enhanced_ ? " bytes" : " words");
        break;
      case Refusal::RecordPastEnd:
        error = "The " + RecordName(refused.Value) + " record at offset " + at + " runs past the end of the file";
        break;
    }
    Finish(error);
  }

  // The reader read the file to `end`: to its end record, or to the end of
  // the data when there is none (the reader plays such a file, but it is
  // incomplete).
  void Ended(std::size_t end, bool endRecord, ByteSpan data) {
    const std::string endName = enhanced_ ? "EMR_EOF" : "META_EOF";
    const std::size_t rest = data.size() - std::min(end, data.size());
    if (endRecord) {
      if (rest > 0) Field(end, rest, ("Data after " + endName).c_str(), {});
      Finish({});
      return;
    }
    if (rest > 0)
      Field(end, rest, "Data after the last record",
            std::to_string(rest) + (rest == 1 ? " byte" : " bytes") + ", too few for a record");
    Finish("The file ends before " + endName);
  }

 private:
  std::string RecordName(std::uint64_t value) const {
    return enhanced_ ? EmfRecordName(std::uint32_t(value)) : WmfRecordName(std::uint16_t(value));
  }

  bool enhanced_;
};

// `read` is the metafile reader of the kind, given the builder as its observer.
template <class Read>
TFileStructure readMetafileStructure(ByteSpan data, const char* format, bool enhanced, Read read) {
  TFileStructure out;
  out.Format = format;
  TMetafileTreeBuilder builder(out, enhanced);
  try {
    const auto info = read(data, &builder);
    builder.Ended(info.end, info.endRecord, data);
  } catch (const metafile::ERefusedMetafile& refused) {
    builder.Refused(refused);
  }
  return out;
}

}  // namespace

TFileStructure ReadWmfStructure(ByteSpan data) {
  return readMetafileStructure(data, "WMF", false, &metafile::ReadWmf);
}

TFileStructure ReadEmfStructure(ByteSpan data) {
  return readMetafileStructure(data, "EMF", true, &metafile::ReadEmf);
}

}  // namespace lumeno
