#pragma once
// Joins the editing windows to the browser: its "Edit Image" command and the
// "--edit FILE" command-line mode.

namespace lumeno {

class TBrowserContext;
class TEditfrm;
struct TBrowserCommands;

// Fills in the browser's "Edit Image" command.
void InstallEditingCommands(TBrowserCommands& commands);
// Registers the command-line mode. Called once at program start.
void RegisterEditingCommands();

// The editor of the browser, created on first use and kept while the browser lives.
TEditfrm* Editfrm(TBrowserContext& browser);

// Shows the editor with a fresh copy of the browser's current image (or
// brings it to the front when it is on show already).
void ShowEditor(TBrowserContext& browser);

}  // namespace lumeno
