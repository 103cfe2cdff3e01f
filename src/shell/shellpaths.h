#pragma once
// Where the files shipped with the program are found.
#include <QString>

namespace lumeno {

// A shipped read-only file (`relative` as "tips.txt", "help/index.html"):
// beside the executable (a build tree), else in share/lumeno of the install
// prefix. The first candidate when neither exists, so messages can name it.
QString ShippedFile(const QString& relative);

// The running program's executable.
QString ProgramPath();

}  // namespace lumeno
