// Icons and metafiles are drawn to be read: the functions for them need the
// window libraries, so they live apart from the engine and fill in their rows
// of the format functions when the program is linked with windows.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <string>

#include "convert/drawnpictures.h"
#include "convert/formatfunctions.h"
#include "platform/gui/canvas.h"
#include "platform/gui/icons.h"
#include "platform/gui/metafile.h"
#include "platform/gui/metafilestructure.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

namespace {

// A metafile's natural size comes from its header alone: a few bytes may
// claim any size. Drawing it at that size needs width x height x 4 bytes, so
// sizes beyond the decoded-size limit are refused rather than allocated, and
// so are sides longer than this, which no page-sized drawing needs.
constexpr int kMaxMetafileSide = 16384;

TBitmap decodeMetafile(const std::string& fileName, const TDecodeOptions& options) {
  TMetafile metafile;
  metafile.LoadFromFile(fileName, options.limits);
  return DrawnPictureBitmap(metafile, options.limits, fileName);
}

TBitmap decodeIcon(const std::string& fileName, const TDecodeOptions& options) {
  const QImage icon = ExtractIcon(fileName, 0, options.limits);
  if (icon.isNull()) throw EConvertError("No icon in " + fileName);
  return FromQImage(icon, TPixelFormat::pf32bit);
}

TFileStructure readMetafileStructure(ByteSpan data) {
  return LooksLikeEmf(data) ? ReadEmfStructure(data) : ReadWmfStructure(data);
}

// Runs when the program starts: this file is linked whole wherever it is linked.
[[maybe_unused]] const bool installed = [] {
  TFormatFunctions& icons = DrawnFormatFunctions(TImageFormat::Icons);
  icons.decode = decodeIcon;
  icons.makeGraphic = [] { return std::unique_ptr<TGraphic>(std::make_unique<TIcon>()); };
  TFormatFunctions& metafiles = DrawnFormatFunctions(TImageFormat::Metafile);
  metafiles.decode = decodeMetafile;
  metafiles.makeGraphic = [] { return std::unique_ptr<TGraphic>(std::make_unique<TMetafile>()); };
  metafiles.readStructure = readMetafileStructure;
  return true;
}();

}  // namespace

TBitmap DrawnPictureBitmap(const TGraphic& graphic, const TDecodeLimits& limits, const std::string& name) {
  if (graphic.Empty()) throw EConvertError("No picture in " + name);
  const int width = graphic.Width(), height = graphic.Height();
  if (!limits.Allows(std::uint64_t(width), std::uint64_t(height)))
    throw EConvertError(PictureTooLargeMessage(std::uint64_t(width), std::uint64_t(height), limits));
  if (width > kMaxMetafileSide || height > kMaxMetafileSide)
    throw EConvertError("Metafile too large to convert (" + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels): " + name);
  // Metafiles draw over the page's white, as the browser's view shows them.
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) throw EConvertError("Not enough memory to draw " + name);
  image.fill(Qt::white);
  bool complete = true;
  {
    QPainter painter(&image);
    const QRectF target(0, 0, image.width(), image.height());
    if (const auto* metafile = dynamic_cast<const TMetafile*>(&graphic))
      complete = metafile->Draw(painter, target);
    else
      DrawGraphic(painter, target, graphic);
  }
  if (!complete) throw EConvertError(SMetafileTooMuchWork);
  return FromQImage(image, TPixelFormat::pf24bit);
}

}  // namespace lumeno
