#include "convert/formatregistration.h"

#include "convert/imageconvert.h"
#include "formats/gif/gifimage.h"
#include "formats/pcx/pcx.h"

namespace lumeno {

void RegisterAllPictureFormats() {
  static const bool registered = [] {
    // Newest registration wins a lookup, so the animation reader ("gif")
    // registered last reads GIF files loaded by name.
    if (DrawnPictures().registerFormats) DrawnPictures().registerFormats();
    RegisterPCXFormat();
    RegisterGIFFormats();
    return true;
  }();
  (void)registered;
}

}  // namespace lumeno
