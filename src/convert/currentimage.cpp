#include "convert/currentimage.h"

#include "convert/drawnpictures.h"
#include "core/browsercontext.h"
#include "platform/graphic.h"

namespace lumeno {

const TBitmap* CurrentRasterBitmap(TBrowserContext& browser) {
  const TBitmap* raster = browser.RasterPicture().BitmapIfAny();
  return raster && raster->Width() > 0 ? raster : nullptr;
}

bool MetafileShown(TBrowserContext& browser) {
  const TGraphic* graphic = browser.MetafilePicture().Graphic();
  const TBitmap* raster = browser.RasterPicture().BitmapIfAny();
  return graphic && !graphic->Empty() && (!raster || raster->Empty());
}

TBitmap CurrentImageBitmap(TBrowserContext& browser) {
  if (const TBitmap* raster = CurrentRasterBitmap(browser); raster && !raster->Empty()) return *raster;
  // The metafile on show is drawn as the conversions draw metafile files,
  // with the same size limits and work budget.
  if (MetafileShown(browser))
    return DrawnPictureBitmap(*browser.MetafilePicture().Graphic(), DecodeLimitsOf(browser.Settings()),
                              browser.CurrentFile());
  return TBitmap();
}

}  // namespace lumeno
