#include "platform/xdgdirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace lumeno {

namespace {

std::string absoluteFromEnvironment(const char* name, const char* fallbackUnderHome) {
  const char* value = std::getenv(name);
  if (value && *value == '/') return value;
  return HomeFolder() + fallbackUnderHome;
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

}  // namespace lumeno
