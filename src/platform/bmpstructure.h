#pragma once
// The structure of a BMP file ("BM" file header, information header, colour
// masks, colour table, pixels), read as the bitmap loader reads it.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeBmp(ByteSpan data);
TFileStructure ReadBmpStructure(ByteSpan data);

// Adds the nodes of a device-independent bitmap at `offset` (information
// header, colour masks, colour table) to `parent` and returns the offset just
// after its colour table. `heightIsDoubled`: an icon image, whose header
// height counts the XOR image and the AND mask. Raises EStructureStop.
struct TDibLayout {
  std::size_t PixelsOffset = 0;
  std::int64_t Width = 0, Height = 0;  // Height: of the XOR image, positive
  int BitCount = 0;
  std::uint32_t Compression = 0;
  std::uint64_t RowBytes = 0;  // 4-byte aligned
};
TDibLayout AddDibHeaderNodes(const TStructureReader& r, std::size_t offset, TStructureNode& parent,
                             bool heightIsDoubled);

}  // namespace lumeno
