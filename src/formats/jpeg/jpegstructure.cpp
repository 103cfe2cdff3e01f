#include "formats/jpeg/jpegstructure.h"

#include "platform/bytereader.h"

namespace lumeno {

bool LooksLikeJpeg(ByteSpan data) { return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

std::string JpegMarkerName(std::uint8_t code) {
  if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
    return "SOF" + std::to_string(code - 0xC0);
  }
  if (code >= 0xD0 && code <= 0xD7) return "RST" + std::to_string(code - 0xD0);
  if (code >= 0xE0 && code <= 0xEF) return "APP" + std::to_string(code - 0xE0);
  if (code >= 0xF0 && code <= 0xFD) return "JPG" + std::to_string(code - 0xF0);
  switch (code) {
    case 0xC4: return "DHT";
    case 0xC8: return "JPG";
    case 0xCC: return "DAC";
    case 0xD8: return "SOI";
    case 0xD9: return "EOI";
    case 0xDA: return "SOS";
    case 0xDB: return "DQT";
    case 0xDC: return "DNL";
    case 0xDD: return "DRI";
    case 0xDE: return "DHP";
    case 0xDF: return "EXP";
    case 0xFE: return "COM";
    case 0x01: return "TEM";
    default: return "Marker " + HexValue(code, 2);
  }
}

static bool StandsAlone(std::uint8_t code) { return code == 0xD8 || code == 0xD9 || code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

static void AddSegmentFields(const TByteReader& r, std::uint8_t code, std::size_t body, std::size_t end,
                             TStructureNode& seg) {
  if (code >= 0xE0 && code <= 0xEF) {
    std::string id;
    std::size_t p = body;
    while (p < end && r.U8At(p) != 0 && id.size() < 32) id += char(r.U8At(p++));
    if (p < end && r.U8At(p) == 0) seg.Add(body, p + 1 - body, "Identifier", id);
    if (p + 1 < end || p >= end) seg.Value = id;
    return;
  }
  if (code == 0xFE) {
    const ByteSpan text = r.SpanAt(body, end - body);
    seg.Value = std::string(text.begin(), text.end());
    return;
  }
  if (code == 0xDB) {
    std::size_t p = body;
    while (p < end) {
      const std::uint8_t pq = r.U8At(p);
      const std::size_t size = 1 + ((pq >> 4) ? 128 : 64);
      if (p + size > end) throw EStructureStop{"A DQT table runs past its segment"};
      seg.Add(p, size, "Quantization table " + std::to_string(pq & 15), (pq >> 4) ? "16-bit" : "8-bit");
      p += size;
    }
    return;
  }
  if (code == 0xC4) {
    std::size_t p = body;
    while (p < end) {
      if (p + 17 > end) throw EStructureStop{"A DHT table runs past its segment"};
      const std::uint8_t tc = r.U8At(p);
      std::size_t symbols = 0;
      for (std::size_t i = 0; i < 16; ++i) symbols += r.U8At(p + 1 + i);
      if (p + 17 + symbols > end) throw EStructureStop{"A DHT table runs past its segment"};
      TStructureNode& t = seg.Add(p, 17 + symbols, std::string((tc >> 4) ? "AC" : "DC") + " Huffman table " +
                                                        std::to_string(tc & 15),
                                  std::to_string(symbols) + " codes");
      t.Add(p + 1, 16, "Code counts");
      t.Add(p + 17, symbols, "Symbols");
      p += 17 + symbols;
    }
    return;
  }
  if (code == 0xDD && end - body >= 2) {
    seg.Add(body, 2, "Restart interval", std::to_string(r.U16At(body)));
    return;
  }
  if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
    if (end - body < 6) throw EStructureStop{"A frame header is too short"};
    seg.Add(body, 1, "Sample precision", std::to_string(r.U8At(body)));
    seg.Add(body + 1, 2, "Number of lines", std::to_string(r.U16At(body + 1)));
    seg.Add(body + 3, 2, "Samples per line", std::to_string(r.U16At(body + 3)));
    const std::size_t n = r.U8At(body + 5);
    seg.Add(body + 5, 1, "Number of components", std::to_string(n));
    for (std::size_t i = 0; i < n && body + 6 + 3 * i + 3 <= end; ++i) {
      const std::size_t c = body + 6 + 3 * i;
      const std::uint8_t hv = r.U8At(c + 1);
      seg.Add(c, 3, "Component " + std::to_string(r.U8At(c)),
              "sampling " + std::to_string(hv >> 4) + "x" + std::to_string(hv & 15) + ", quantization table " +
                  std::to_string(r.U8At(c + 2)));
    }
    seg.Value = std::to_string(r.U16At(body + 3)) + " x " + std::to_string(r.U16At(body + 1));
    return;
  }
  if (code == 0xDA) {
    if (end - body < 1) throw EStructureStop{"A scan header is too short"};
    const std::size_t n = r.U8At(body);
    seg.Add(body, 1, "Number of components", std::to_string(n));
    for (std::size_t i = 0; i < n && body + 1 + 2 * i + 2 <= end; ++i) {
      const std::size_t c = body + 1 + 2 * i;
      const std::uint8_t t = r.U8At(c + 1);
      seg.Add(c, 2, "Component " + std::to_string(r.U8At(c)),
              "DC table " + std::to_string(t >> 4) + ", AC table " + std::to_string(t & 15));
    }
    const std::size_t p = body + 1 + 2 * n;
    if (p + 3 <= end) {
      seg.Add(p, 1, "Start of spectral selection", std::to_string(r.U8At(p)));
      seg.Add(p + 1, 1, "End of spectral selection", std::to_string(r.U8At(p + 1)));
      seg.Add(p + 2, 1, "Successive approximation", std::to_string(r.U8At(p + 2) >> 4) + ", " +
                                                        std::to_string(r.U8At(p + 2) & 15));
    }
  }
}

TFileStructure ReadJpegStructure(ByteSpan data) {
  TFileStructure out;
  out.Format = "JPEG";
  const TByteReader r(data, StopAtEndOfData, nullptr, 0, TByteOrder::BigEndian);
  ReadStructureGuarded(out, [&] {
    if (!(r.Has(0, 2) && r.U8At(0) == 0xFF && r.U8At(1) == 0xD8)) throw EStructureStop{"The file does not start with SOI"};
    std::size_t at = 0;
    while (true) {
      if (!r.Has(at, 1)) throw EStructureStop{"The file ends before EOI"};
      if (r.U8At(at) != 0xFF) {
        throw EStructureStop{"Expected a marker at offset " + MessageOffsetText(at) + ", found " +
                             HexValue(r.U8At(at), 2)};
      }
      std::size_t m = at;
      while (r.Has(m + 1, 1) && r.U8At(m + 1) == 0xFF) ++m;  // fill bytes
      if (!r.Has(m + 1, 1)) throw EStructureStop{"The file ends inside a marker"};
      const std::uint8_t code = r.U8At(m + 1);
      if (m > at) out.Roots.push_back(TStructureNode{at, m - at, "Fill bytes", {}, {}});
      at = m;
      const std::string name = JpegMarkerName(code);
      if (StandsAlone(code)) {
        out.Roots.push_back(TStructureNode{at, 2, name, {}, {}});
        at += 2;
        if (code == 0xD9) {
          if (at < data.size()) out.Roots.push_back(TStructureNode{at, data.size() - at, "Data after EOI", {}, {}});
          return;
        }
        continue;
      }
      if (!r.Has(at + 2, 2)) throw EStructureStop{"The " + name + " segment's length runs past the end of the file"};
      const std::size_t length = r.U16At(at + 2);
      if (length < 2) throw EStructureStop{"The " + name + " segment at offset " + MessageOffsetText(at) +
                                           " has an impossible length " + std::to_string(length)};
      TStructureNode seg{at, 2 + length, name, {}, {}};
      seg.Add(at, 2, "Marker", HexValue(0xFF00u | code, 4));
      seg.Add(at + 2, 2, "Length", std::to_string(length));
      if (!r.Has(at + 2, length)) {
        seg.Length = data.size() - at;
        out.Roots.push_back(std::move(seg));
        throw EStructureStop{"The " + name + " segment at offset " + MessageOffsetText(at) +
                             " runs past the end of the file"};
      }
      const std::size_t body = at + 4, end = at + 2 + length;
      try {
        AddSegmentFields(r, code, body, end, seg);
      } catch (...) {
        out.Roots.push_back(std::move(seg));
        throw;
      }
      out.Roots.push_back(std::move(seg));
      at = end;
      if (code == 0xDA) {
        // Entropy-coded data: up to the next marker that is neither a stuffed
        // zero nor a restart marker.
        std::size_t p = at;
        std::size_t restarts = 0;
        while (p + 1 < data.size()) {
          if (data[p] == 0xFF) {
            const std::uint8_t next = data[p + 1];
            if (next == 0x00) { p += 2; continue; }
            if (next >= 0xD0 && next <= 0xD7) { ++restarts; p += 2; continue; }
            if (next == 0xFF) { ++p; continue; }
            break;
          }
          ++p;
        }
        if (p + 1 >= data.size()) p = data.size();
        out.Roots.push_back(TStructureNode{at, p - at, "Entropy-coded data",
                                           restarts ? std::to_string(restarts) + " restart markers" : std::string(), {}});
        at = p;
      }
    }
  });
  return out;
}

}  // namespace lumeno
