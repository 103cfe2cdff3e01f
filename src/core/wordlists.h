#pragma once
// Lists of words in running text.
#include <string>
#include <vector>

namespace lumeno {

// "a, b or c"; "a" alone; "" for none.
std::string OrList(const std::vector<std::string>& words);

}  // namespace lumeno
