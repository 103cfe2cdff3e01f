#pragma once
// A file's structure, whatever its format: the hex viewer's panel and the
// `--structure` mode both come here.
#include <iosfwd>
#include <string>

#include "platform/structure.h"

namespace lumeno {

struct TCommandLine;

// Picks the reader by the file's first bytes (not its name): BMP, GIF, JPEG,
// PNG, WebP, TIFF, PCX, ICO, PE/NE executables, WMF, EMF. For any other content the
// result has no format and its Error says why.
TFileStructure ReadFileStructure(ByteSpan data);

inline const char* const kNoStructureFormat =
    "not a file of a format the program reads (BMP, GIF, JPEG, PNG, WebP, TIFF, PCX, ICO, PE/NE, WMF, EMF)";

// `lumeno --structure FILE`: prints the tree, one element per line. Exit 0;
// a damaged file prints what was read, then one error line on `err`, exit 1;
// a file of none of the formats or that cannot be read: the reason, exit 1.
// The line has passed the mode's declaration: it names one file.
int RunStructureCommand(const TCommandLine& command, std::ostream& out, std::ostream& err);

}  // namespace lumeno
