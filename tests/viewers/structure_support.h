#pragma once
// Looking things up in structure trees, and running reference tools, for the
// structure tests.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/structure.h"

namespace lumeno::test {

// The first node, depth first, named `name` (or, with `prefix`, whose name
// starts with it); null when none.
inline const TStructureNode* FindNode(const std::vector<TStructureNode>& nodes, const std::string& name,
                                      bool prefix = false) {
  for (const TStructureNode& n : nodes) {
    if (prefix ? n.Name.rfind(name, 0) == 0 : n.Name == name) return &n;
    if (const TStructureNode* inner = FindNode(n.Children, name, prefix)) return inner;
  }
  return nullptr;
}

inline void ForEachNode(const std::vector<TStructureNode>& nodes,
                        const std::function<void(const TStructureNode&, int depth)>& f, int depth = 0) {
  for (const TStructureNode& n : nodes) {
    f(n, depth);
    ForEachNode(n.Children, f, depth + 1);
  }
}

inline std::vector<const TStructureNode*> AllNamed(const std::vector<TStructureNode>& nodes, const std::string& name) {
  std::vector<const TStructureNode*> found;
  ForEachNode(nodes, [&](const TStructureNode& n, int) {
    if (n.Name.rfind(name, 0) == 0) found.push_back(&n);
  });
  return found;
}

// Standard output of a shell command ("" when it cannot run).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

inline bool ToolPresent(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace lumeno::test
