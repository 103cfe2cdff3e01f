// Icons and metafiles are drawn to be read: the decoder for them needs the
// window libraries, so it lives apart from the engine and installs itself into
// it when the program is linked with windows.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <string>

#include "controls/fileclass.h"
#include "convert/imageconvert.h"
#include "platform/decodelimits.h"
#include "platform/graphic.h"
#include "platform/gui/canvas.h"
#include "platform/gui/icons.h"
#include "platform/gui/metafile.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

namespace {

// A metafile's natural size comes from its header alone: a few bytes may
// claim any size. Drawing it at that size needs width x height x 4 bytes, so
// sizes beyond the decoded-size limit are refused rather than allocated, and
// so are sides longer than this, which no page-sized drawing needs.
constexpr int kMaxMetafileSide = 16384;

TBitmap decodeMetafile(const std::string& fileName, const TDecodeLimits& limits) {
  TPicture picture;
  picture.LoadFromFile(fileName, limits);
  const TGraphic* graphic = picture.Graphic();
  if (!graphic || graphic->Empty()) throw EConvertError("No picture in " + fileName);
  const int width = graphic->Width(), height = graphic->Height();
  if (!limits.Allows(std::uint64_t(width), std::uint64_t(height)))
    throw EConvertError(PictureTooLargeMessage(std::uint64_t(width), std::uint64_t(height), limits));
  if (width > kMaxMetafileSide || height > kMaxMetafileSide)
    throw EConvertError("Metafile too large to convert (" + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels): " + fileName);
  // Metafiles draw over the page's white, as the browser's view shows them.
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) throw EConvertError("Not enough memory to draw " + fileName);
  image.fill(Qt::white);
  bool complete = true;
  {
    QPainter painter(&image);
    const QRectF target(0, 0, image.width(), image.height());
    if (const auto* metafile = dynamic_cast<const TMetafile*>(graphic))
      complete = metafile->Draw(painter, target);
    else
      DrawGraphic(painter, target, *graphic);
  }
  if (!complete) throw EConvertError(SMetafileTooMuchWork);
  return FromQImage(image, TPixelFormat::pf24bit);
}

TBitmap decodeIcon(const std::string& fileName, const TDecodeLimits& limits) {
  const QImage icon = ExtractIcon(fileName, 0, limits);
  if (icon.isNull()) throw EConvertError("No icon in " + fileName);
  return FromQImage(icon, TPixelFormat::pf32bit);
}

TBitmap decodeDrawn(const std::string& fileName, TImageFormat format, const TDecodeLimits& limits) {
  return format == TImageFormat::Icons ? decodeIcon(fileName, limits) : decodeMetafile(fileName, limits);
}

// Runs when the program starts: this file is linked whole wherever it is linked.
[[maybe_unused]] const bool installed = [] {
  DrawnPictures().decode = decodeDrawn;
  DrawnPictures().registerFormats = RegisterMetafileFormats;
  return true;
}();

}  // namespace

}  // namespace lumeno
