#include "app/quickconvert.h"

#include <sys/stat.h>

#include <exception>

#include "core/settings.h"
#include "core/settingsoptions.h"
#include "controls/messages.h"
#include "convert/imageconvert.h"
#include "platform/gui/waitcursor.h"

namespace lumeno {

namespace {

// A folder of the target's name is no file to overwrite: the writer then
// fails on it with its own message.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The raster view encodes its own bitmap when the encoder takes it (8 and 24
// bits). Other depths (a 1-, 4-, 15-, 16- or 32-bit BMP on show) are refused
// by the encoder, so a 24-bit copy is encoded with the view's options instead;
// the picture on show is left untouched.
void saveAsJPEG(TJPEGImage& raster, const TBitmap& bitmap, const std::string& target) {
  if (bitmap.PixelFormat() == TPixelFormat::pf8bit || bitmap.PixelFormat() == TPixelFormat::pf24bit) {
    raster.SaveToFile(target);
    return;
  }
  TJPEGImage encoder;
  encoder.SetLoading(true);  // nothing to decode: options only
  encoder.SetQuality(raster.Quality());
  encoder.SetProgressive(raster.Progressive());
  encoder.SetDCTMethod(raster.DCTMethod());
  encoder.SetFastProcessing(raster.FastProcessing());
  encoder.SetGrayScale(raster.GrayScale());
  encoder.SetLoading(false);
  TBitmap& copy = encoder.Picture().Bitmap();
  TBitmap flattened;
  copy = FlattenedOntoWhite(bitmap, flattened);
  copy.SetPixelFormat(TPixelFormat::pf24bit);
  encoder.SaveToFile(target);
}

}  // namespace

std::string OverwriteQuestion(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return name + " already exists.  Do you wish to overwrite it?";
}

std::string QuickConvertTarget(const std::string& currentFile, int tag) {
  const std::vector<TConvertFormat> targets = ConvertTargets();
  if (tag < 0 || tag >= int(targets.size())) return {};
  return ReplaceExtension(currentFile, ConvertExtension(targets[std::size_t(tag)]));
}

void ApplyGIFSettings(const TSettings& settings) {
  ApplyGIFWriteSettings(settings.gifcolours, settings.gifdither);
}

TQuickConvertResult QuickConvert(const std::string& currentFile, TJPEGImage& raster, int tag,
                                 const TSettings& settings, std::unique_ptr<TGIFImage>& sharedGIF,
                                 const TQuickConvertHooks& hooks) {
  const TWaitCursor busy;
  TQuickConvertResult result;
  const TBitmap* bitmap = raster.Picture().BitmapIfAny();
  if (!bitmap || bitmap->Width() == 0) return result;
  // Without a current file the target would be a bare ".bmp" in whatever
  // folder is current: write nothing.
  if (currentFile.empty()) return result;
  result.target = QuickConvertTarget(currentFile, tag);
  if (result.target.empty()) return result;
  const TConvertFormat format = ConvertTargets()[std::size_t(tag)];

  if (format == TConvertFormat::GIF) {
    sharedGIF.reset();
    ApplyGIFSettings(settings);
    sharedGIF = std::make_unique<TGIFImage>();
  }

  if (fileExists(result.target)) {
    const std::string question = OverwriteQuestion(result.target);
    const bool yes = hooks.askOverwrite ? hooks.askOverwrite(question)
                                        : MessageDlg(question, TMsgDlgType::mtWarning, mbYesNo) != mrNo;
    if (!yes) {
      result.status = TQuickConvertStatus::Declined;
      return result;
    }
  }

  try {
    // Each writer goes through a temporary file renamed over the target; a
    // read-only target fails there as a direct write to it would.
    switch (format) {
      case TConvertFormat::GIF: {
        TBitmap flattened;
        sharedGIF->Assign(FlattenedOntoWhite(*bitmap, flattened));
        sharedGIF->SaveToFile(result.target);
        break;
      }
      case TConvertFormat::JPEG:
        saveAsJPEG(raster, *bitmap, result.target);
        break;
      case TConvertFormat::Bitmap:
      case TConvertFormat::TIFF:
      case TConvertFormat::PNG:
      case TConvertFormat::WebP: {
        TEncodeOptions options;
        ApplyWebPSettings(options, settings);
        EncodeImageFile(*bitmap, format, result.target, options);
        break;
      }
    }
  } catch (const std::exception& e) {
    result.status = TQuickConvertStatus::Failed;
    result.error = e.what();
    if (result.error.empty()) result.error = "Cannot write " + result.target;
    return result;
  }

  result.status = TQuickConvertStatus::Written;
  if (hooks.refresh) hooks.refresh();
  return result;
}

}  // namespace lumeno
