#include "formats/gif/animgif.h"
#include "formats/gif/gifimage.h"

namespace lumeno {

void RegisterGIFFormats() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // The animation reader goes second: the picture loader searches the newest
  // registration first, so a picture loaded by file name gets it.
  TPicture::RegisterFileFormat("GIF", "GIF Image", [] { return std::make_unique<TGIFImage>(); });
  TPicture::RegisterFileFormat("gif", "CompuServe GIF Image", [] { return std::make_unique<TAnimGIFImage>(); });
}

}  // namespace lumeno
