#include "editing/editingcommands.h"

#include <string>

#include "controls/keptwindow.h"
#include "core/browsercontext.h"
#include "core/windowmodes.h"
#include "editing/editor.h"

namespace lumeno {

namespace {
TKeptWindow<TEditfrm> editor;
}  // namespace

TEditfrm* Editfrm(TBrowserContext& browser) {
  return &editor.For(browser, [&browser] { return new TEditfrm(browser, browser.Window()); });
}

void ShowEditor(TBrowserContext& browser) {
  TEditfrm* editor = Editfrm(browser);
  // Shown again, it takes a fresh copy of the browser's image; already on
  // show, it keeps what is being drawn.
  if (!editor->isVisible()) editor->show();
  editor->raise();
  editor->activateWindow();
}

void InstallEditingCommands(TBrowserCommands& commands) { commands.editImage = ShowEditor; }

void RegisterEditingCommands() {
  TCommandLineMode edit = DeclaredWindowMode("--edit");
  edit.runInBrowser = [](TBrowserContext& browser, const TCommandLine&) { ShowEditor(browser); };
  RegisterCommandLineMode(std::move(edit));
}

}  // namespace lumeno
