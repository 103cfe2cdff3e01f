#pragma once
// The file commands' primitives. Each returns false on failure and, when
// `error` is given, stores the system's reason there; none throws.
#include <string>

namespace lumeno {

// Copies `src` to `dst`, replacing an existing `dst`. The data goes to a
// temporary file in the target folder that is renamed over `dst` only when
// complete, so a full disk leaves the old target (or none), never a partial one.
// The source is never changed. The copy keeps the source's permission bits.
bool CopyFileOverwrite(const std::string& src, const std::string& dst, std::string* error = nullptr);

// Moves or renames `src` to `dst`; fails (EEXIST) when `dst` exists, never
// replacing it. Works across file systems (copy, then unlink the source).
bool MoveFileNoReplace(const std::string& src, const std::string& dst, std::string* error = nullptr);

// Deletes a file for good (no trash).
bool DeleteFileSimple(const std::string& path, std::string* error = nullptr);

}  // namespace lumeno
