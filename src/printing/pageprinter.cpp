#include "printing/pageprinter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace lumeno {

namespace {

// The preview background: light steel blue at the top to a darker grey-blue
// at the bottom, in bands.
const QColor kGradientTop(176, 196, 222);
const QColor kGradientBottom(96, 112, 136);
constexpr int kGradientBands = 64;

}  // namespace

int FitZoomPercent(int clientWidth, int clientHeight, double pageWidth, double pageHeight, int shadowOffset) {
  if (pageWidth <= 0 || pageHeight <= 0) return 100;
  const double room = std::max(0, shadowOffset) + 2 * kPreviewGap;
  const double width = std::max(1.0, clientWidth - room);
  const double height = std::max(1.0, clientHeight - room);
  const double percent = width / height < pageWidth / pageHeight ? width / pageWidth * 100.0
                                                                  : height / pageHeight * 100.0;
  return std::max(1, int(std::lround(percent)));
}

TPagePrinter::TPagePrinter(QWidget* parent, QPrinter* printer)
    : QAbstractScrollArea(parent), TPageDocument(printer) {
  setObjectName("PagePrinter1");
  shadowColor_ = palette().color(QPalette::Dark);
  viewport()->setAutoFillBackground(false);
  updateScrollBars();
}

void TPagePrinter::SetGradientBackground(bool value) {
  gradientBackground_ = value;
  viewport()->update();
}
void TPagePrinter::SetShadowColor(const QColor& value) {
  shadowColor_ = value;
  viewport()->update();
}
void TPagePrinter::SetShadowOffset(int value) {
  shadowOffset_ = std::max(0, value);
  updateScrollBars();
  viewport()->update();
}
void TPagePrinter::SetShowMargins(bool value) {
  showMargins_ = value;
  viewport()->update();
}
void TPagePrinter::SetZoomLocation(TZoomLocation value) {
  zoomLocation_ = value;
  viewport()->update();
}

void TPagePrinter::SetZoomPercent(int value) {
  zoomPercent_ = std::clamp(value, 1, 1000);
  updateScrollBars();
  viewport()->update();
}

void TPagePrinter::ZoomToFit() {
  const double inchesWide = ToInches(PageWidth(), MeasureUnit());
  const double inchesHigh = ToInches(PageHeight(), MeasureUnit());
  const QSize area = contentsRect().size();  // without scroll bars: the page is to fit without them
  SetZoomPercent(FitZoomPercent(area.width(), area.height(), inchesWide * logicalDpiX(),
                                inchesHigh * logicalDpiY(), shadowOffset_));
}

void TPagePrinter::SetPreviewPage(int page) {
  if (page < 1 || page > PageCount())
    throw EPagePrinter("PageNumber must be between 1 and" + std::to_string(PageCount()));
  previewPage_ = page;
  viewport()->update();
}

void TPagePrinter::PagesChanged() {
  previewPage_ = PageCount() > 0 ? std::clamp(previewPage_, 1, PageCount()) : 0;
  updateScrollBars();
  viewport()->update();
}

QSize TPagePrinter::paperSize() const {
  const double zoom = zoomPercent_ / 100.0;
  return {int(std::lround(ToInches(PageWidth(), MeasureUnit()) * logicalDpiX() * zoom)),
          int(std::lround(ToInches(PageHeight(), MeasureUnit()) * logicalDpiY() * zoom))};
}

double TPagePrinter::PreviewScaleX() const {
  return double(logicalDpiX()) * zoomPercent_ / 100.0 / PixelsPerInchX();
}
double TPagePrinter::PreviewScaleY() const {
  return double(logicalDpiY()) * zoomPercent_ / 100.0 / PixelsPerInchY();
}

QRect TPagePrinter::PaperRect() const {
  const QSize paper = paperSize();
  const QSize client = viewport()->size();
  int x = kPreviewGap, y = kPreviewGap;
  if (zoomLocation_ != TZoomLocation::zlTopLeft) x = (client.width() - paper.width() - shadowOffset_) / 2;
  if (zoomLocation_ == TZoomLocation::zlCenter) y = (client.height() - paper.height() - shadowOffset_) / 2;
  // Never left of or above the client origin.
  x = std::max(x, kPreviewGap);
  y = std::max(y, kPreviewGap);
  return QRect(QPoint(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value()), paper);
}

void TPagePrinter::updateScrollBars() {
  const QSize paper = paperSize();
  // The gap after the page may go: zoom to fit rounds its percentage, which
  // may be half a percent more than fits.
  const int needW = paper.width() + shadowOffset_ + kPreviewGap;
  const int needH = paper.height() + shadowOffset_ + kPreviewGap;
  // Decided on the whole area, so a bar that appears never takes the room
  // that made it needed; bars with nothing to scroll stay hidden.
  const QSize area = contentsRect().size();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool wantH = needW > area.width(), wantV = needH > area.height();
  wantH = wantH || (wantV && needW > area.width() - bar);
  wantV = wantV || (wantH && needH > area.height() - bar);
  setHorizontalScrollBarPolicy(wantH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(wantV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const QSize client(area.width() - (wantV ? bar : 0), area.height() - (wantH ? bar : 0));
  horizontalScrollBar()->setRange(0, std::max(0, needW - client.width()));
  verticalScrollBar()->setRange(0, std::max(0, needH - client.height()));
  horizontalScrollBar()->setPageStep(std::max(1, client.width()));
  verticalScrollBar()->setPageStep(std::max(1, client.height()));
  horizontalScrollBar()->setSingleStep(16);
  verticalScrollBar()->setSingleStep(16);
}

void TPagePrinter::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TPagePrinter::scrollContentsBy(int, int) { viewport()->update(); }

void TPagePrinter::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QRect client = viewport()->rect();
  if (gradientBackground_) {
    for (int band = 0; band < kGradientBands; ++band) {
      const double t = double(band) / (kGradientBands - 1);
      const QColor c(int(std::lround(kGradientTop.red() + t * (kGradientBottom.red() - kGradientTop.red()))),
                     int(std::lround(kGradientTop.green() + t * (kGradientBottom.green() - kGradientTop.green()))),
                     int(std::lround(kGradientTop.blue() + t * (kGradientBottom.blue() - kGradientTop.blue()))));
      const int top = client.height() * band / kGradientBands;
      const int bottom = client.height() * (band + 1) / kGradientBands;
      p.fillRect(QRect(0, top, client.width(), bottom - top), c);
    }
  } else {
    p.fillRect(client, palette().color(QPalette::Window));
  }

  const QRect paper = PaperRect();
  if (shadowOffset_ > 0) {
    p.setPen(shadowColor_);
    p.setBrush(shadowColor_);
    p.drawRect(paper.translated(shadowOffset_, shadowOffset_).adjusted(0, 0, -1, -1));
  }
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(paper.adjusted(0, 0, -1, -1));

  const double sx = PreviewScaleX(), sy = PreviewScaleY();
  // The recording's origin is the printable origin: shift by the offsets.
  const double originX = paper.left() + XPixels(UnprintableOffsetX()) * sx + 1;
  const double originY = paper.top() + YPixels(UnprintableOffsetY()) * sy + 1;
  if (previewPage_ >= 1 && previewPage_ <= PageCount()) {
    p.save();
    p.setClipRect(paper.adjusted(1, 1, -1, -1));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(originX, originY);
    p.scale(sx, sy);
    PlayRecording(p, Page(previewPage_));
    p.restore();
  }
  if (showMargins_) {
    const QRect margins = MarginRect();
    const QRectF onScreen(originX + margins.left() * sx, originY + margins.top() * sy, margins.width() * sx,
                          margins.height() * sy);
    p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(onScreen);
  }
}

}  // namespace lumeno
