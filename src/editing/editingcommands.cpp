#include "editing/editingcommands.h"

#include <QCoreApplication>
#include <QPointer>
#include <string>

#include "controls/browsercontext.h"
#include "core/windowmodes.h"
#include "editing/editor.h"

namespace lumeno {

namespace {
QPointer<TEditfrm>& editorOfThisRun() {
  static QPointer<TEditfrm> editor;
  return editor;
}
}  // namespace

TEditfrm* Editfrm(TBrowserContext& browser) {
  QPointer<TEditfrm>& editor = editorOfThisRun();
  if (!editor) {
    editor = new TEditfrm(browser, browser.Window());
    // Without an owning window the editor goes when the program ends.
    if (!browser.Window() && QCoreApplication::instance())
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, editor.data(), &QObject::deleteLater);
  }
  return editor;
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
