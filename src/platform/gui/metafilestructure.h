#pragma once
// The structure of Windows metafiles: the placeable and standard headers of a
// ".wmf" and every record by name; the header of an ".emf" and every record
// by name. The trees come from the metafile reader's own walk over the
// records (metafileplayer.h), so they show the file as the players see it.
#include "platform/metafilemagic.h"
#include "platform/structure.h"

namespace lumeno {

std::string WmfRecordName(std::uint16_t function);
std::string EmfRecordName(std::uint32_t type);
TFileStructure ReadWmfStructure(ByteSpan data);
TFileStructure ReadEmfStructure(ByteSpan data);

}  // namespace lumeno
