#pragma once
// Joins the loupe, the hex viewer and screen capture to the browser: installs
// their commands and the `--structure` and `--capture` modes. Call once at
// program start, before the browser window is made.
namespace lumeno {

void RegisterViewingTools();

}  // namespace lumeno
