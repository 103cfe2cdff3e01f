#pragma once
// Slide-show list files (".ssf"): two lines per entry, the full path and then
// the description, each line ended by CR LF.
#include <QStringList>
#include <string>

#include "controls/textlines.h"
#include "platform/types.h"

namespace lumeno {

inline const char* const kSlideShowFileFilter = "Slide Show File (*.ssf)";
inline const char* const kSlideShowFileExtension = "ssf";

// The file image of a list: for every path its line, then its description
// line; an entry beyond the end of `descriptions` gets a single space. Every
// line ends with CR LF.
TBytes FormatSlideShowFile(const QStringList& paths, const QStringList& descriptions);

// Reads the lines of a list file. Raises EFOpenError when it cannot be read.
QStringList ReadSlideShowFile(const std::string& fileName);
// Writes a list file through a temporary file renamed over the target.
// Raises EFOpenError/EInOutError on failure.
void WriteSlideShowFile(const std::string& fileName, const QStringList& paths,
                        const QStringList& descriptions);

}  // namespace lumeno
