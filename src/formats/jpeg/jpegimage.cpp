#include "formats/jpeg/jpegimage.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "formats/jpeg/jpegcodec.h"
#include "platform/fileio.h"

namespace lumeno {

TCustomJPEGImage::TCustomJPEGImage() {
  // The source is empty, so this leaves the picture empty.
  Decode();
}

TCustomJPEGImage::~TCustomJPEGImage() = default;

void TCustomJPEGImage::SetNumOfColors(TNumOfColors value) {
  numOfColors_ = value;
  Decode();
}

void TCustomJPEGImage::SetDCTMethod(TDCTMethod value) {
  dctMethod_ = value;
  Decode();
}

void TCustomJPEGImage::SetDither(TDither value) {
  dither_ = value;
  Decode();
}

void TCustomJPEGImage::SetSwitch(int index, bool value) {
  if (index < 0 || index > 3) return;
  switches_[index] = value;
  Decode();
}

void TCustomJPEGImage::SetProgressStep(int value) { progressStep_ = std::clamp(value, 1, 100); }

void TCustomJPEGImage::SetQuality(int value) { quality_ = std::clamp(value, 0, 100); }

void TCustomJPEGImage::SetSource(TBytes bytes) {
  source_ = std::move(bytes);
  Decode();
}

void TCustomJPEGImage::reportProgress(int percent) {
  progressPercent_ = percent;
  if (OnProgress) OnProgress(this);
}

void TCustomJPEGImage::Decode() {
  if (loading_) return;
  if (source_.empty()) {
    picture_.Clear();
    Repaint();
    return;
  }
  jpeg::DecodeOptions options;
  options.numOfColors = numOfColors_;
  options.dctMethod = dctMethod_;
  options.dither = dither_;
  options.fastProcessing = FastProcessing();
  options.grayScale = GrayScale();
  options.noSmooth = NoSmooth();
  options.onePass = OnePass();
  options.limits = decodeLimits_;
  jpeg::Progress progress;
  progress.step = progressStep_;
  progress.context = this;
  progress.sink = [](void* context, int percent) {
    static_cast<TCustomJPEGImage*>(context)->reportProgress(percent);
  };
  progressPercent_ = 0;

  jpeg::DecodeResult result = jpeg::Decode(source_, options, progress);
  // The image of a file the library had to patch up is not shown.
  if (result.warnings > 0) throw EJPEGException(jpeg::SThereAreWarnings);

  // Keep the same bitmap object when the picture holds a plain one, so views
  // holding it see the new image; one OnChange either way.
  TBitmap* held = picture_.BitmapIfAny();
  if (held && typeid(*held) == typeid(TBitmap)) {
    *held = std::move(result.bitmap);
    picture_.Changed();
  } else {
    picture_.SetGraphic(std::make_unique<TBitmap>(std::move(result.bitmap)));
  }
  Repaint();
}

void TCustomJPEGImage::SaveToStream(TBytes& out) {
  // A picture with no raster form encodes as an empty image, which the codec
  // refuses with its own message; the picture itself is left alone.
  const TGraphic* graphic = picture_.Graphic();
  const TBitmap* bitmap = graphic ? graphic->AsBitmap() : nullptr;
  const TBitmap empty;
  if (!bitmap) bitmap = &empty;

  jpeg::EncodeOptions options;
  options.dctMethod = dctMethod_;
  options.fastProcessing = FastProcessing();
  options.grayScale = GrayScale();
  options.progressive = progressive_;
  options.quality = quality_;
  jpeg::Progress progress;
  progress.step = progressStep_;
  progress.context = this;
  progress.sink = [](void* context, int percent) {
    static_cast<TCustomJPEGImage*>(context)->reportProgress(percent);
  };
  progressPercent_ = 0;
  jpeg::Encode(*bitmap, options, progress, out);
}

void TJPEGImage::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  if (fileName.empty()) {
    SetSource({});
    return;
  }
  // Raises EFOpenError before anything is decoded.
  TBytes bytes = ReadWholeFile(fileName);
  SetSource(std::move(bytes));
}

void TJPEGImage::SaveToFile(const std::string& fileName) {
  TBytes bytes;
  SaveToStream(bytes);
  WriteFileAtomically(fileName, bytes);
}

}  // namespace lumeno
