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

namespace lumeno::detail {

// The two fallbacks of MoveFileNoReplace, callable directly so tests reach
// them on file systems where the first way works.
// Same file system, no renameat2: link to the new name (which fails when it
// exists), then unlink the old one.
bool MoveByLink(const std::string& src, const std::string& dst, std::string* error);
// Across file systems: copy next to the target, link it in without
// replacing, then remove the source.
bool MoveByCopy(const std::string& src, const std::string& dst, std::string* error);

}  // namespace lumeno::detail
