#pragma once
// TLoupeform ("Loupe"): a small stay-on-top tool window filled by the
// magnifier, with a menu for its speed and zoom.
#include <QMainWindow>
#include <vector>

class QAction;

namespace lumeno {

class Tloupe;

// The "&Speed" items' intervals in menu order; 0 stands for "F&reeze".
inline constexpr int kLoupeSpeeds[] = {100, 250, 500, 750, 1000, 0};

class TLoupeform : public QMainWindow {
  Q_OBJECT
 public:
  explicit TLoupeform(QWidget* parent = nullptr);

  Tloupe* loupe1() const { return loupe1_; }
  const std::vector<QAction*>& SpeedItems() const { return speedItems_; }
  const std::vector<QAction*>& ZoomItems() const { return zoomItems_; }

 public slots:
  // Unticks every speed item, ticks the chosen one and sets the interval, or
  // for "F&reeze" stops the capture.
  void SpeedClick(int index);
  // Unticks every zoom item, ticks the chosen one; the zoom is its position plus 1.
  void ZoomClick(int index);

 private:
  Tloupe* loupe1_ = nullptr;
  std::vector<QAction*> speedItems_;
  std::vector<QAction*> zoomItems_;
};

}  // namespace lumeno
