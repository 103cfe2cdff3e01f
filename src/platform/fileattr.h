#pragma once
// File facts the browser shows: name, size and the attribute word of the
// status bar. Linux has no attribute bits, so the word is derived:
//   R  the user may not write the file (access(W_OK) fails)
//   H  the name starts with "."
//   S  neither a regular file nor a directory (fifo, socket, device, dangling link)
//   D  a directory
//   A  every regular file (there is no archive bit; the old platform set it on
//      nearly every file)
#include <cstdint>
#include <string>

namespace lumeno {

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;

struct TSearchRec {
  std::string Name;        // file name without its folder
  std::int64_t Size = 0;   // bytes; 0 for directories and special files
  int Attr = 0;            // faReadOnly | faHidden | ...
  std::int64_t Time = 0;   // modification time, seconds since 1970 UTC
};

// Fills `rec` for `path`; a symbolic link describes its target (a dangling one
// is described as itself, with faSysFile). Returns false when the path does
// not exist.
bool FindFileInfo(const std::string& path, TSearchRec& rec);

// The attribute word alone; 0 when the path does not exist.
int FileGetAttr(const std::string& path);

// Status panel text for an attribute word ("(none)", "R", "R H", ... "R H S A",
// "D", "A"); "" for a word outside the table (the caller then keeps its text).
std::string AttributeWordText(int attr);

}  // namespace lumeno
