#include "editing/savethefile.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>

#include "controls/browsercontext.h"
#include "controls/settings.h"
#include "controls/settingsoptions.h"
#include "convert/imageconvert.h"
#include "formats/gif/gifimage.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/errors.h"
#include "platform/fileio.h"
#include "platform/graphic.h"
#include "platform/gui/waitcursor.h"

namespace lumeno {

namespace {

std::string lowerExtension(const std::string& fileName) {
  const std::string suffix = QFileInfo(QString::fromStdString(fileName)).suffix().toStdString();
  std::string ext = suffix.empty() ? std::string() : "." + suffix;
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

bool metafileShown(TBrowserContext& browser) {
  const TGraphic* graphic = browser.MetafilePicture().Graphic();
  const TBitmap* raster = browser.RasterPicture().BitmapIfAny();
  return graphic && !graphic->Empty() && (!raster || raster->Empty());
}

}  // namespace

TBitmap CurrentImageBitmap(TBrowserContext& browser) {
  if (const TBitmap* raster = browser.RasterPicture().BitmapIfAny(); raster && !raster->Empty()) return *raster;
  // A metafile is drawn as the conversions draw it, with their size limits.
  if (metafileShown(browser) && !browser.CurrentFile().isEmpty())
    return DecodeImageFile(browser.CurrentFile().toStdString());
  return TBitmap();
}

void savethefile(TBrowserContext& browser, const std::string& fileName) {
  const TWaitCursor busy;
  const std::string ext = lowerExtension(fileName);

  if (ext == ".wmf" || ext == ".emf") {
    // Only a metafile can be written as one; a bitmap under that name would
    // be a file no metafile reader opens.
    if (!metafileShown(browser)) throw EConvertError("A bitmap cannot be saved as a metafile: " + fileName);
    browser.MetafilePicture().SaveToFile(fileName);
    return;
  }
  if (ext != ".bmp" && ext != ".gif" && ext != ".jpg" && ext != ".jpeg" && ext != ".tif" && ext != ".tiff")
    throw EConvertError("Cannot save as \"" + (ext.empty() ? std::string("(no extension)") : ext) +
                        "\": choose a .bmp, .gif, .jpg or .tif name");

  if (ext == ".gif") {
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

  const TBitmap* raster = browser.RasterPicture().BitmapIfAny();
  const bool rasterShown = raster && !raster->Empty();
  const TBitmap rendered = rasterShown ? TBitmap() : CurrentImageBitmap(browser);
  const TBitmap& bitmap = rasterShown ? *raster : rendered;
  if (bitmap.Empty()) throw EConvertError("There is no image to save");

  if (ext == ".jpg" || ext == ".jpeg") {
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
  if (ext == ".gif") {
    TEncodeOptions options;
    options.gifReduction = TGIFImage::DefaultColorReduction;
    options.gifDither = TGIFImage::DefaultDitherMode;
    EncodeImageFile(bitmap, TConvertFormat::GIF, fileName, options);
    return;
  }
  EncodeImageFile(bitmap, ext == ".bmp" ? TConvertFormat::Bitmap : TConvertFormat::TIFF, fileName, TEncodeOptions{});
}

}  // namespace lumeno
