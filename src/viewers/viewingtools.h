#pragma once
// Joins the loupe, the hex viewer and screen capture to the browser: their
// commands and the `--structure` and `--capture` modes.
namespace lumeno {

struct TBrowserCommands;

// Fills in the browser's "&Hex Viewer...", "&Loupe" and "Screen &Capture..."
// commands.
void InstallViewingTools(TBrowserCommands& commands);

// Registers the command-line modes. Call once at program start.
void RegisterViewingTools();

}  // namespace lumeno
