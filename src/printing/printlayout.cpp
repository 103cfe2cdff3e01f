#include "printing/printlayout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/bitmap.h"
#include "platform/gui/qtbitmap.h"
#include "platform/rounding.h"
#include "printing/pagedocument.h"

namespace lumeno {

namespace {

QRect toFit(int printableW, int printableH, int pictureW, int pictureH) {
  const double rw = double(printableW) / std::max(1, pictureW);
  const double rh = double(printableH) / std::max(1, pictureH);
  if (rw > rh) {
    const int width = RoundHalfEven(rh * pictureW);
    const int left = (printableW - width) / 2;
    return QRect(left, 0, width, printableH);
  }
  const int height = RoundHalfEven(rw * pictureH);
  const int top = (printableH - height) / 2;
  return QRect(0, top, printableW, height);
}

}  // namespace

QRect PicturePlacement(TPrintScale scale, const TPrintArea& area, int w, int h, int xPelsPerMeter,
                       int yPelsPerMeter) {
  auto X = [&](double v) { return ToDevicePixels(v, area.unit, area.pixelsPerInchX); };
  auto Y = [&](double v) { return ToDevicePixels(v, area.unit, area.pixelsPerInchY); };
  const int printableW = X(area.width), printableH = Y(area.height);
  switch (scale) {
    case TPrintScale::Stretch:
      return QRect(0, 0, printableW, printableH);
    case TPrintScale::ToFit:
      return toFit(printableW, printableH, X(w), Y(h));
    case TPrintScale::OriginalSize: {
      const double pictureX = xPelsPerMeter > 0 ? xPelsPerMeter * 0.0254 : kDefaultPicturePixelsPerInch;
      const double pictureY = yPelsPerMeter > 0 ? yPelsPerMeter * 0.0254 : kDefaultPicturePixelsPerInch;
      // At least a pixel, however fine the stored resolution.
      const int width = std::max(1, RoundHalfEven(w / pictureX * area.pixelsPerInchX));
      const int height = std::max(1, RoundHalfEven(h / pictureY * area.pixelsPerInchY));
      if (width > printableW || height > printableH) return toFit(printableW, printableH, X(w), Y(h));
      return QRect(0, 0, width, height);
    }
  }
  return {};
}

void ApplyPrintDialogSettings(TPageDocument& document) {
  document.SetMeasureUnit(TMeasureUnit::muMillimeters);
  document.SetMarginTop(4.0);
  document.SetMarginBottom(4.0);
  document.SetMarginLeft(7.0);
  document.SetMarginRight(8.0);
  document.SetDefaultColWidth(1.0);
  document.SetFriendlyHeader("&f");
  document.SetTitle(kPrintJobTitle);
}

QRect LayOutPicturePage(TPageDocument& document, const TBitmap& picture, TPrintScale scale) {
  document.BeginDoc();
  const TPrintArea area{document.MeasureUnit(), document.PrintableWidth(), document.PrintableHeight(),
                        document.PixelsPerInchX(), document.PixelsPerInchY()};
  QRect target = PicturePlacement(scale, area, picture.Width(), picture.Height(), picture.XPelsPerMeter(),
                                  picture.YPelsPerMeter());
  // The placement counts from the top left of the margins.
  target.translate(document.MarginRect().topLeft());
  QPainter& canvas = document.Canvas();
  canvas.setRenderHint(QPainter::SmoothPixmapTransform);
  // Recorded in bands that each play back (Qt drops an image of more than
  // 128 MB when it plays a recording), each band one row into the next so
  // that no seam shows where they meet.
  const int rowsPerBand = int(std::max<qint64>(1, kPrintBandBytes / (4 * qint64(std::max(1, picture.Width())))));
  const double rowHeight = double(target.height()) / std::max(1, picture.Height());
  qint64 drawn = 0;
  for (int y = 0; y < picture.Height(); y += rowsPerBand) {
    const int rows = std::min(rowsPerBand + 1, picture.Height() - y);
    const QImage band = ToQImage(picture, 0, y, picture.Width(), rows);
    if (band.isNull()) {
      document.EndDoc();
      throw EPagePrinter("Not enough memory to print the picture");
    }
    canvas.drawImage(QRectF(target.left(), target.top() + y * rowHeight, target.width(), rows * rowHeight), band);
    drawn += qint64(band.width()) * band.height();
  }
  document.EndDoc();
  // What the page will print is what playing it draws.
  if (ImagePixelsPlayed(document.Page(1)) != drawn) throw EPagePrinter("The picture could not be put on the page");
  return target;
}

QString PageLabelText(int previewPage, int pageCount) {
  return QString::number(previewPage) + " of" + QString::number(pageCount);
}

}  // namespace lumeno
