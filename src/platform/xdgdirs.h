#pragma once
// The freedesktop base folders the program keeps its per-user files in.
#include <string>
#include <vector>

namespace lumeno {

// $HOME, else the password database's home folder, else "/tmp".
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path (the XDG rules say a relative
// one is to be ignored), else ~/.config.
std::string XdgConfigHome();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string XdgDataHome();
// The absolute folders of $XDG_CONFIG_DIRS in their order of preference, else /etc/xdg.
std::vector<std::string> XdgConfigDirs();
// The absolute folders of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::string> XdgDataDirs();
// $XDG_CURRENT_DESKTOP's names, lower-cased, most specific first.
std::vector<std::string> XdgCurrentDesktops();

}  // namespace lumeno
