#pragma once
// A file's structure, whatever its format: the hex viewer's panel and the
// `--structure` mode both come here.
#include <iosfwd>
#include <string>

#include "convert/formatfunctions.h"
#include "platform/structure.h"

namespace lumeno {

struct TCommandLine;

// The structure itself is read by the format's walker, picked by the file's
// first bytes (ReadFileStructure, convert/formatfunctions.h).

// `lumeno --structure FILE`: prints the tree, one element per line. Exit 0;
// a damaged file prints what was read, then one error line on `err`, exit 1;
// a file of none of the formats or that cannot be read: the reason, exit 1.
// The line has passed the mode's declaration: it names one file.
int RunStructureCommand(const TCommandLine& command, std::ostream& out, std::ostream& err);

}  // namespace lumeno
