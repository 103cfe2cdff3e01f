#pragma once
// The freedesktop base folders the program keeps its per-user files in.
#include <string>

namespace lumeno {

// $HOME, else the password database's home folder, else "/tmp".
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path (the XDG rules say a relative
// one is to be ignored), else ~/.config.
std::string XdgConfigHome();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string XdgDataHome();

}  // namespace lumeno
