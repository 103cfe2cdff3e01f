#pragma once
// Reading and changing one value of a freedesktop key file ("[Group]" lines,
// "Key=Value" lines, "#" comments: mimeapps.list, desktop entries) in its
// text, leaving every other line exactly as it stands.
#include <optional>
#include <string>

namespace lumeno {

// The value of `key` in `group`, or nothing when the key is not there.
std::optional<std::string> KeyFileValue(const std::string& text, const std::string& group, const std::string& key);

// The text with `key` in `group` set to `value`, or its line removed when
// `value` is empty (nothing). A new key goes after the group's last entry; a
// missing group is added at the end. Other lines keep their bytes.
std::string WithKeyFileValue(const std::string& text, const std::string& group, const std::string& key,
                             const std::optional<std::string>& value);

}  // namespace lumeno
