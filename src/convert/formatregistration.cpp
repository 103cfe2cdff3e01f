#include "convert/formatregistration.h"

#include "formats/gif/gifimage.h"
#include "formats/pcx/pcx.h"
#include "platform/gui/metafile.h"  // RegisterMetafileFormats

namespace lumeno {

void RegisterAllPictureFormats() {
  static const bool registered = [] {
    // Newest registration wins a lookup, so the animation reader ("gif")
    // registered last reads GIF files loaded by name.
    RegisterMetafileFormats();
    RegisterPCXFormat();
    RegisterGIFFormats();
    return true;
  }();
  (void)registered;
}

}  // namespace lumeno
