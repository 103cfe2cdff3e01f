#include "controls/browsercontext.h"

namespace lumeno {

TBrowserCommands& BrowserCommands() {
  static TBrowserCommands commands;
  return commands;
}

TBrowserHooks& BrowserHooks() {
  static TBrowserHooks hooks;
  return hooks;
}

}  // namespace lumeno
