#pragma once
// The structure of a TIFF file as the TIFF reader's own directory parser sees
// it: the header, each image file directory with its entries by tag name and
// value, and the strips.
#include "platform/structure.h"

namespace lumeno {

bool LooksLikeTiff(ByteSpan data);
// "ImageWidth", "StripOffsets", ...; "Tag N" for a tag without a name here.
std::string TiffTagName(std::uint16_t tag);
// "LONG", "LONG8", ...; "type N" for others.
std::string TiffTypeName(std::uint16_t type);
TFileStructure ReadTiffStructure(ByteSpan data);
// The same for BigTIFF (version 43), which ReadTiffStructure hands over to.
TFileStructure ReadBigTiffStructure(ByteSpan data);

}  // namespace lumeno
