#include "viewers/loupeform.h"

#include <QAction>
#include <QMenuBar>

#include "controls/loupe.h"
#include "controls/placementstore.h"

namespace lumeno {

TLoupeform::TLoupeform(QWidget* parent) : QMainWindow(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("Loupeform");
  setWindowTitle("Loupe");
  loupe1_ = new Tloupe(this);
  setCentralWidget(loupe1_);

  QMenu* options = menuBar()->addMenu("&Options");
  QMenu* speed = options->addMenu("&Speed");
  static const char* const speedNames[] = {"&Fastest", "F&ast", "&Normal", "&Slow", "S&lowest", "F&reeze"};
  for (int i = 0; i < 6; ++i) {
    QAction* item = speed->addAction(speedNames[i]);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, i] { SpeedClick(i); });
    speedItems_.push_back(item);
  }
  QMenu* zoom = options->addMenu("&Zoom");
  static const char* const zoomNames[] = {"&100%", "&200%", "&300%", "&400%", "&500%",
                                          "&600%", "&700%", "&800%", "&900%", "1&000%"};
  for (int i = 0; i < 10; ++i) {
    QAction* item = zoom->addAction(zoomNames[i]);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, i] { ZoomClick(i); });
    zoomItems_.push_back(item);
  }
  speedItems_.front()->setChecked(true);
  zoomItems_.front()->setChecked(true);

  // The client area is 194 x 299 at first; the menu bar sits above it.
  resize(194, 299 + menuBar()->sizeHint().height());
  TPlacementStore::Attach(this, "TLoupeform");
  loupe1_->SetInterval(100);
  loupe1_->SetActive(true);
}

void TLoupeform::SpeedClick(int index) {
  if (index < 0 || index >= int(speedItems_.size())) return;
  for (QAction* item : speedItems_) item->setChecked(false);
  speedItems_[std::size_t(index)]->setChecked(true);
  const int interval = kLoupeSpeeds[index];
  if (interval == 0) {
    loupe1_->SetActive(false);
  } else {
    loupe1_->SetInterval(interval);
  }
}

void TLoupeform::ZoomClick(int index) {
  if (index < 0 || index >= int(zoomItems_.size())) return;
  for (QAction* item : zoomItems_) item->setChecked(false);
  zoomItems_[std::size_t(index)]->setChecked(true);
  loupe1_->SetZoomLevel(index + 1);
}

}  // namespace lumeno
