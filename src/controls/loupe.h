#pragma once
// Tloupe: shows, magnified, the part of the screen around the mouse pointer,
// refreshed on a timer.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

namespace lumeno {

// A factor of 0 or less is taken as 1.
double LoupeZoom(double zoomLevel);

// CW = width / zoom and CH = height / zoom, each rounded to the nearest whole
// number (halves away from zero), at least 1.
QSize LoupeCaptureSize(int width, int height, double zoomLevel);

// The screen area copied for a pointer at `pointer`: CW x CH pixels whose
// top-left corner is (x - CW div 2, y - CH div 2).
QRect LoupeCaptureRect(const QPoint& pointer, const QSize& captureSize);

enum class TLoupeBevel { bvNone, bvLowered, bvRaised };

class Tloupe : public QWidget {
  Q_OBJECT
 public:
  explicit Tloupe(QWidget* parent = nullptr);

  double ZoomLevel() const { return zoomLevel_; }
  void SetZoomLevel(double zoom);
  int Interval() const { return interval_; }
  // Stops the timer, stores the interval and starts the timer again.
  void SetInterval(int milliseconds);
  bool Active() const { return timer_.isActive(); }
  void SetActive(bool active);
  TLoupeBevel BevelInner() const { return bevelInner_; }
  void SetBevelInner(TLoupeBevel b) { bevelInner_ = b; update(); }
  TLoupeBevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TLoupeBevel b) { bevelOuter_ = b; update(); }
  int Bevelwidth() const { return bevelWidth_; }
  void SetBevelwidth(int w) { bevelWidth_ = w < 0 ? 0 : w; update(); }
  bool DrawDesigning() const { return drawDesigning_; }
  void SetDrawDesigning(bool on) { drawDesigning_ = on; }

  QSize CaptureSize() const { return captureSize_; }
  const QImage& Offscreen() const { return offscreen_; }
  // One timer tick: read the pointer, copy the screen around it, stretch it
  // into the offscreen bitmap and repaint. Public so a window can refresh
  // at once (after a zoom change while frozen, say).
  void Capture();
  // Captures around a given point instead of the pointer.
  void CaptureAt(const QPoint& screenPoint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sizeChanged();
  void drawBevels(QImage& image) const;

  double zoomLevel_ = 1.0;
  int interval_ = 100;
  TLoupeBevel bevelInner_ = TLoupeBevel::bvRaised;
  TLoupeBevel bevelOuter_ = TLoupeBevel::bvLowered;
  int bevelWidth_ = 1;
  bool drawDesigning_ = false;
  QSize captureSize_;
  QImage capture_;    // CW x CH
  QImage offscreen_;  // the control's size
  QTimer timer_;
};

}  // namespace lumeno
