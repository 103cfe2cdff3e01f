#pragma once
// TPagePrinter: the page document with its on-screen preview: a scrolling
// area that shows one recorded page on paper with a shadow and the margins,
// at a zoom.
#include <QAbstractScrollArea>
#include <QColor>

#include "printing/pagedocument.h"

namespace lumeno {

enum class TZoomLocation { zlTopLeft, zlTopCenter, zlCenter };

class TPagePrinter : public QAbstractScrollArea, public TPageDocument {
  Q_OBJECT
 public:
  explicit TPagePrinter(QWidget* parent = nullptr, QPrinter* printer = nullptr);

  bool GradientBackground() const { return gradientBackground_; }
  void SetGradientBackground(bool value);
  QColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(const QColor& value);
  int ShadowOffset() const { return shadowOffset_; }
  void SetShadowOffset(int value);
  bool ShowMargins() const { return showMargins_; }
  void SetShowMargins(bool value);
  TZoomLocation ZoomLocation() const { return zoomLocation_; }
  void SetZoomLocation(TZoomLocation value);
  int ZoomPercent() const { return zoomPercent_; }
  void SetZoomPercent(int value);
  // The percentage at which the whole page and its shadow fit the control.
  void ZoomToFit();

  // The page shown, 1 to PageCount (0 when there are none). Raises
  // EPagePrinter "PageNumber must be between 1 and<count>" outside that.
  int PreviewPage() const { return previewPage_; }
  void SetPreviewPage(int page);

  // The paper in viewport pixels (scrolling applied).
  QRect PaperRect() const;
  // Screen pixels per printer pixel at the zoom.
  double PreviewScaleX() const;
  double PreviewScaleY() const;

 protected:
  void PagesChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  QSize paperSize() const;
  void updateScrollBars();

  bool gradientBackground_ = true;
  QColor shadowColor_;
  int shadowOffset_ = 5;
  bool showMargins_ = true;
  TZoomLocation zoomLocation_ = TZoomLocation::zlTopLeft;
  int zoomPercent_ = 25;
  int previewPage_ = 0;
};

// The gap kept around the paper in the preview, screen pixels.
inline constexpr int kPreviewGap = 8;

// Zoom to fit as a plain rule: the percentage at which a page of
// `pageWidth` x `pageHeight` screen pixels at 100 percent, with its shadow
// and the gaps, fits a client of `clientWidth` x `clientHeight`.
int FitZoomPercent(int clientWidth, int clientHeight, double pageWidth, double pageHeight, int shadowOffset);

}  // namespace lumeno
