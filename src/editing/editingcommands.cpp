#include "editing/editingcommands.h"

#include <string>

#include "controls/browsercontext.h"
#include "controls/keptwindow.h"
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

void RegisterEditingCommands() {
  BrowserCommands().editImage = ShowEditor;

  TCommandLineMode edit = DeclaredWindowMode("--edit");
  edit.runInBrowser = [](TBrowserContext& browser, const TCommandLine&) { ShowEditor(browser); };
  RegisterCommandLineMode(std::move(edit));
}

}  // namespace lumeno
