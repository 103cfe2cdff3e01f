#pragma once
// System sounds by the old alias names, played from the desktop's sound theme.
#include <functional>
#include <string>

namespace lumeno {

// Starts the sound for `alias` and returns at once. Known aliases:
// "SystemHand", "SystemExclamation", "SystemAsterisk", "SystemQuestion".
// An unknown alias, or no sound system at run time, plays nothing.
void PlaySystemSound(const std::string& alias);

// The sound-theme event id for an alias ("SystemHand" -> "dialog-error"), "" if unknown.
std::string SoundEventForAlias(const std::string& alias);

// Tests: while a hook is set, PlaySystemSound hands the alias to it instead
// of playing. An empty function removes the hook.
void SetSystemSoundHook(std::function<void(const std::string& alias)> hook);

}  // namespace lumeno
