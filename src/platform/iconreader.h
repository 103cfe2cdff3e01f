#pragma once
// What the icon reader's files share (iconfile.cpp: the container, ".ico"
// directories and icon groups; iconpe.cpp: PE resources; iconne.cpp: NE
// resources). Not for use outside them.
#include <map>
#include <set>
#include <string>

#include "platform/iconfile.h"
#include "platform/structure.h"

namespace lumeno {

inline const char* const SInvalidIcon = "Icon image is not valid";

// The byte readers' failure: "Icon image is not valid".
[[noreturn]] void InvalidIconData(std::size_t end);

// "Icon", "Group icon", ...: the resource types of PE and NE files by number.
std::string ResourceTypeName(std::uint32_t id);

// What ReadLayout keeps while it reports: the observer, the first damage
// passed over, and what was reported already (parts that many entries share
// are reported once, so the tree stays in proportion to the file).
struct TIconFile::TLayoutReport {
  TReadObserver& Observer;
  std::string Damage;
  std::map<std::size_t, std::string> Images;  // offset -> the name it was first reported under
  std::map<std::size_t, int> Groups;          // offset -> the group first reported there
  std::set<std::size_t> Directories;          // file offsets of the resource directories reported
  std::set<std::size_t> UpperDirectories;     // ... of those read as the root or a type's directory
};

template <class Why>
void TIconFile::stop(Why&& why) const {
  if (report_) throw EStructureStop{why()};
}

}  // namespace lumeno
