#pragma once
// Installs what src/shell/ gives the browser: favourites, the tip of the day,
// the preferences, associations, shortcuts, wallpaper, recent documents and help.
namespace lumeno {

// Called once at program start, before the browser window is made, so the
// browser enables the commands it finds installed.
void RegisterShellServices();

}  // namespace lumeno
