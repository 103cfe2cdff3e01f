#include "controls/commandmodes.h"

namespace lumeno {

namespace {

std::vector<TCommandLineMode>& modes() {
  static std::vector<TCommandLineMode> registered;
  return registered;
}

}  // namespace

bool TCommandLine::Has(const std::string& option) const {
  for (const auto& [name, value] : options)
    if (name == option) return true;
  return false;
}

std::string TCommandLine::Value(const std::string& option, const std::string& fallback) const {
  std::string found = fallback;
  for (const auto& [name, value] : options)
    if (name == option) found = value;
  return found;
}

void RegisterCommandLineMode(TCommandLineMode mode) {
  for (auto& existing : modes())
    if (existing.name == mode.name) {
      existing = std::move(mode);
      return;
    }
  modes().push_back(std::move(mode));
}

const std::vector<TCommandLineMode>& CommandLineModes() { return modes(); }

const TCommandLineMode* FindCommandLineMode(const std::string& name) {
  for (const auto& mode : modes())
    if (mode.name == name) return &mode;
  return nullptr;
}

}  // namespace lumeno
