#include "formats/pcx/pcxstructure.h"

#include "formats/pcx/pcx.h"
#include "platform/bytereader.h"

namespace lumeno {

bool LooksLikePcx(ByteSpan data) {
  return data.size() >= PCXHeaderReadSize && data[0] == 10 && data[1] <= 5 && data[2] <= 1;
}

TFileStructure ReadPcxStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "PCX";
  const TByteReader r(data, StopAtEndOfData);
  ReadStructureGuarded(out, [&] {
    TPCXHeader h;
    if (!ReadPCXHeader(data, h)) throw EStructureStop{"The file is shorter than a PCX header"};
    const TPCXVariant variant = PCXVariantOf(h);
    {
      TStructureNode n{0, std::min<std::size_t>(PCXImageDataOffset, data.size()), "Header",
                       variant == TPCXVariant::Colors256   ? "256 colours"
                       : variant == TPCXVariant::Colors16 ? "16 colours"
                                                          : "a kind the program does not read",
                       {}};
      n.Add(0, 1, "Manufacturer", std::to_string(h.Manufacturer));
      n.Add(1, 1, "Version", std::to_string(h.Version));
      n.Add(2, 1, "Encoding", std::to_string(h.Encoding) + (h.Encoding == 1 ? " (run length)" : ""));
      n.Add(3, 1, "Bits per pixel", std::to_string(h.BitsPerPixel));
      n.Add(4, 2, "XMin", std::to_string(h.XMin));
      n.Add(6, 2, "YMin", std::to_string(h.YMin));
      n.Add(8, 2, "XMax", std::to_string(h.XMax));
      n.Add(10, 2, "YMax", std::to_string(h.YMax));
      n.Add(12, 2, "Horizontal resolution", std::to_string(h.HResolution));
      n.Add(14, 2, "Vertical resolution", std::to_string(h.VResolution));
      TStructureNode& pal = n.Add(16, 48, "Colour map", "16 colours");
      for (std::size_t i = 0; i < 16; ++i) {
        pal.Add(16 + 3 * i, 3, "Colour " + std::to_string(i),
                "R " + std::to_string(h.Palette[3 * i]) + ", G " + std::to_string(h.Palette[3 * i + 1]) + ", B " +
                    std::to_string(h.Palette[3 * i + 2]));
      }
      n.Add(64, 1, "Reserved", std::to_string(h.Reserved));
      n.Add(65, 1, "Planes", std::to_string(h.Planes));
      n.Add(66, 2, "Bytes per line", std::to_string(h.BytesPerLine));
      n.Add(68, 2, "Palette info", std::to_string(h.PaletteInfo));
      if (data.size() >= 74) {
        n.Add(70, 2, "Horizontal screen size", std::to_string(r.U16At(70)));
        n.Add(72, 2, "Vertical screen size", std::to_string(r.U16At(72)));
      }
      if (data.size() >= PCXImageDataOffset) n.Add(74, PCXImageDataOffset - 74, "Filler");
      out.Roots.push_back(std::move(n));
    }
    if (data.size() < PCXImageDataOffset) throw EStructureStop{"The file ends inside the 128-byte header"};
    if (h.XMax < h.XMin || h.YMax < h.YMin) throw EStructureStop{"The header's window is empty (XMax < XMin or YMax < YMin)"};
    const std::size_t rows = std::size_t(h.YMax - h.YMin) + 1;
    const std::size_t rowBytes = std::size_t(h.Planes) * h.BytesPerLine;
    // The 256-colour palette: a 12 marker then 768 bytes at the very end.
    const bool palette = variant == TPCXVariant::Colors256 && data.size() >= PCXImageDataOffset + 769 &&
                         data[data.size() - 769] == 12;
    const std::size_t dataEnd = palette ? data.size() - 769 : data.size();
    TStructureNode image{PCXImageDataOffset, dataEnd - PCXImageDataOffset, "Rows",
                         std::to_string(rows) + " rows of " + std::to_string(rowBytes) + " bytes", {}};
    std::size_t at = PCXImageDataOffset;
    std::size_t rowsRead = 0;
    if (rowBytes > 0) {
      // Runs may carry over from one row to the next, as the decoder allows.
      std::size_t carried = 0;
      for (; rowsRead < rows && at < dataEnd; ++rowsRead) {
        const std::size_t start = at;
        std::size_t filled = carried;
        carried = 0;
        while (filled < rowBytes && at < dataEnd) {
          const std::uint8_t b = data[at++];
          std::size_t run = 1;
          if (h.Encoding == 1 && (b & 0xC0) == 0xC0) {
            run = b & 0x3F;
            if (at >= dataEnd) break;
            ++at;
          }
          filled += run;
        }
        if (filled > rowBytes) carried = filled - rowBytes;
        image.Add(start, at - start, "Row " + std::to_string(rowsRead),
                  filled < rowBytes ? "cut short" : std::string());
        if (filled < rowBytes) {
          ++rowsRead;
          break;
        }
      }
    }
    if (variant == TPCXVariant::Colors256 && !palette) image.Value += "; no 256-colour palette at the end";
    out.Roots.push_back(std::move(image));
    if (palette) {
      const std::size_t m = data.size() - 769;
      out.Roots.push_back(TStructureNode{m, 1, "Palette marker", "12", {}});
      TStructureNode p{m + 1, 768, "Palette", "256 colours", {}};
      for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t e = m + 1 + 3 * i;
        p.Add(e, 3, "Colour " + std::to_string(i),
              "R " + std::to_string(data[e]) + ", G " + std::to_string(data[e + 1]) + ", B " + std::to_string(data[e + 2]));
      }
      out.Roots.push_back(std::move(p));
    }
    if (rowsRead < rows || (!out.Roots.empty() && rowBytes > 0 && out.Roots[1].Children.size() &&
                            out.Roots[1].Children.back().Value == "cut short")) {
      throw EStructureStop{"The file ends after " + std::to_string(rowsRead) + " of " + std::to_string(rows) + " rows"};
    }
  });
  return out;
}

}  // namespace lumeno
