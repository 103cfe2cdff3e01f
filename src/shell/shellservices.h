#pragma once
// What src/shell/ gives the browser: favourites, the tip of the day, the
// preferences, associations, shortcuts, wallpaper, recent documents and help.
namespace lumeno {

struct TBrowserCommands;
struct TBrowserHooks;

// Fills in the shell's commands and the start and stop hooks, before the
// browser window is made with them, so the browser enables the commands it
// finds there. Sets the program's window icon when a GUI application runs.
void InstallShellServices(TBrowserCommands& commands, TBrowserHooks& hooks);

}  // namespace lumeno
