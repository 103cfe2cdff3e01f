#pragma once
// Writing the browser's current image to a file in the format its name's
// extension selects: the editor's Save and Save as (which first copy the
// edited image into the browser's picture).
#include <string>

#include "platform/bitmap.h"

class QWidget;

namespace lumeno {

class TBrowserContext;

// Writes the current image (convert/currentimage.h) to `fileName` under the
// busy cursor, in the format the table of formats gives its extension:
//   ".jpg", ".jpeg"  through the raster view's JPEG holder, with its quality
//                    and grey-scale switch;
//   ".bmp"           the bitmap in the BMP layout;
//   ".gif"           an animation on show (two or more frames) written again
//                    with all its frames, else a new GIF made from the bitmap
//                    with the saved colour reduction and dither;
//   ".tif", ".tiff"  the TIFF writer;
//   ".wmf", ".emf"   the metafile on show, in its own format.
// Every write goes through a temporary file renamed over the target. Raises
// an Exception with a clear message when nothing could be written: another
// extension, a metafile name for a raster image, no image, a metafile over
// the size limit, or a writer's error.
void savethefile(TBrowserContext& browser, const std::string& fileName);

}  // namespace lumeno
