#include "editing/savethefile.h"

#include "convert/currentimage.h"
#include "core/browsercontext.h"
#include "core/formattable.h"
#include "core/settings.h"
#include "core/settingsoptions.h"
#include "convert/imageconvert.h"
#include "formats/gif/gifimage.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/errors.h"
#include "platform/fileio.h"
#include "platform/graphic.h"
#include "platform/gui/waitcursor.h"

namespace lumeno {

void savethefile(TBrowserContext& browser, const std::string& fileName) {
  const TWaitCursor busy;
  const TFormatRow* format = SavedFormatOf(fileName);
  if (!format) {
    const std::string ext = LowerExtensionOf(fileName);
    throw EConvertError("Cannot save as \"" + (ext.empty() ? std::string("(no extension)") : ext) +
                        "\": choose a " + SavedExtensionsText() + " name");
  }
  if (format->writing == TWriting::OwnKind) {
    // Only a metafile can be written as one; a bitmap under that name would
    // be a file no metafile reader opens.
    if (!MetafileShown(browser)) throw EConvertError("A bitmap cannot be saved as a metafile: " + fileName);
    browser.MetafilePicture().SaveToFile(fileName);
    return;
  }

  if (format->target == TConvertFormat::GIF) {
    ApplyGIFWriteSettings(browser.Settings().gifcolours, browser.Settings().gifdither);
    // An animation is written again with all its frames while the picture on
    // show is still its first frame; once that picture was edited, writing the
    // old frames would silently drop the edit, so the edited picture is written.
    if (TGIFImage* animation = browser.AnimatedGIF(); animation && animation->ImageCount() >= 2) {
      const TBitmap* shown = browser.RasterPicture().BitmapIfAny();
      TBitmap first;
      animation->AssignTo(first);
      if (!shown || shown->Empty() || *shown == first) {
        animation->SaveToFile(fileName);
        return;
      }
    }
  }

  const TBitmap* raster = CurrentRasterBitmap(browser);
  const bool rasterShown = raster && !raster->Empty();
  const TBitmap rendered = rasterShown ? TBitmap() : CurrentImageBitmap(browser);
  const TBitmap& bitmap = rasterShown ? *raster : rendered;
  if (bitmap.Empty()) throw EConvertError("There is no image to save");

  if (format->target == TConvertFormat::JPEG) {
    TJPEGImage& holder = browser.RasterJPEG();
    // The holder encodes its own picture when the encoder takes its depth.
    if (rasterShown && (bitmap.PixelFormat() == TPixelFormat::pf8bit || bitmap.PixelFormat() == TPixelFormat::pf24bit)) {
      holder.SaveToFile(fileName);
    } else {
      TEncodeOptions options;
      options.jpegQuality = holder.Quality();
      options.jpegGray = holder.GrayScale();
      EncodeImageFile(bitmap, TConvertFormat::JPEG, fileName, options);
    }
    return;
  }
  TEncodeOptions options;
  if (format->target == TConvertFormat::GIF) {
    options.gifReduction = TGIFImage::DefaultColorReduction;
    options.gifDither = TGIFImage::DefaultDitherMode;
  }
  ApplyWebPSettings(options, browser.Settings());
  EncodeImageFile(bitmap, format->target, fileName, options);
}

}  // namespace lumeno
