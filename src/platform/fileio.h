#pragma once
// Whole-file reads and safe writes.
#include <sys/types.h>

#include <string>

#include "platform/types.h"

namespace lumeno {

// Reads a whole file. Raises EFOpenError "Cannot open file \"%s\". <reason>",
// also for what is no regular file (a folder, a FIFO, a device).
TBytes ReadWholeFile(const std::string& fileName);
// Opens a regular file for reading without waiting on a FIFO's writer; -1
// for anything else, with `error` set to ReadWholeFile's message (its reason
// "Is a directory", "Not a regular file" or the system's) and errno to its
// code (EISDIR, EINVAL, or the system's).
int OpenRegularFile(const std::string& fileName, std::string& error);
// Writes `data` to a temporary file in the target's folder, flushes it and
// renames it over the target, so the target is either the old file or the
// complete new one. A target the user may not write is refused, as a write in
// place would be. Raises EFOpenError/EInOutError with the system's reason.
void WriteFileAtomically(const std::string& fileName, ByteSpan data);
// The mode of a newly made file: 0666 less the umask the process started
// with (read once: setting it to read it would race with other threads).
mode_t NewFileMode();
// The mkstemp pattern of the hidden temporary file beside `fileName`
// (".NAME.XXXXXX"), the name's stem shortened to keep within NAME_MAX.
std::string TemporaryFilePattern(const std::string& fileName);

}  // namespace lumeno
