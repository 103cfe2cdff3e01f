#include "platform/xdgdirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace lumeno {

namespace {

std::string absoluteFromEnvironment(const char* name, const char* fallbackUnderHome) {
  const char* value = std::getenv(name);
  if (value && *value == '/') return value;
  return HomeFolder() + fallbackUnderHome;
}

// The non-empty items of a colon-separated variable.
std::vector<std::string> colonList(const char* name) {
  std::vector<std::string> items;
  const char* value = std::getenv(name);
  std::string item;
  for (const char* c = value ? value : "";; ++c) {
    if (*c != ':' && *c != '\0') {
      item += *c;
      continue;
    }
    if (!item.empty()) items.push_back(item);
    item.clear();
    if (*c == '\0') break;
  }
  return items;
}

// Relative entries are to be ignored; none left means the fallback.
std::vector<std::string> folderList(const char* name, std::vector<std::string> fallback) {
  std::vector<std::string> folders;
  for (std::string item : colonList(name)) {
    while (item.size() > 1 && item.back() == '/') item.pop_back();
    if (item[0] == '/') folders.push_back(item);
  }
  return folders.empty() ? fallback : folders;
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const struct passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : "/tmp";
}

std::string XdgConfigHome() { return absoluteFromEnvironment("XDG_CONFIG_HOME", "/.config"); }

std::string XdgDataHome() { return absoluteFromEnvironment("XDG_DATA_HOME", "/.local/share"); }

std::vector<std::string> XdgConfigDirs() { return folderList("XDG_CONFIG_DIRS", {"/etc/xdg"}); }

std::vector<std::string> XdgDataDirs() { return folderList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"}); }

std::vector<std::string> XdgCurrentDesktops() {
  std::vector<std::string> names = colonList("XDG_CURRENT_DESKTOP");
  for (std::string& n : names)
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
  return names;
}

}  // namespace lumeno
