#include "app/browserhooks.h"

namespace lumeno {

TBrowserHooks& BrowserHooks() {
  static TBrowserHooks hooks;
  return hooks;
}

}  // namespace lumeno
