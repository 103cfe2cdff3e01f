#pragma once
// The structure of a JPEG file: every marker segment by its name and the
// entropy-coded data after each scan ("ITU-T T.81", annex B). The decoder
// itself is libjpeg; this walker only reads the markers.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeJpeg(ByteSpan data);
// "SOF0", "DHT", "APP1", "RST3", ... for a marker code (the byte after 0xFF).
std::string JpegMarkerName(std::uint8_t code);
TFileStructure ReadJpegStructure(ByteSpan data);

}  // namespace lumeno
