#pragma once
// TProImage: an image control that can tile its picture over the whole
// control (used for the skins and for the browser's tile mode), stretch it or
// centre it.
#include <QWidget>

#include "controls/rasterview.h"
#include "platform/graphic.h"

namespace lumeno {

// Top-left corners of the tiles covering a control of cw x ch with tiles of
// w x h: x = 0, w, 2w, ... while x < cw, and for each x, y = 0, h, ... while y < ch.
std::vector<TPoint> TileOrigins(int controlWidth, int controlHeight, int tileWidth, int tileHeight);

class TProImage : public QWidget {
  Q_OBJECT
 public:
  explicit TProImage(QWidget* parent = nullptr);

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  void SetPicture(const TPicture& picture) { picture_.Assign(picture); }

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Tiled() const { return tiled_; }
  void SetTiled(bool v);

  // The bitmap's palette when the picture holds a bitmap (nullptr otherwise).
  const TPalette* Palette() const;

  // How many off-screen compositions the tiled paint has made (one per paint).
  int Compositions() const { return compositions_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void pictureChanged();
  void updateOpacity();
  TPicture picture_;
  bool autoSize_ = false;
  bool stretch_ = false;
  bool center_ = false;
  bool tiled_ = false;
  TPaintCache cache_;
  int compositions_ = 0;
};

}  // namespace lumeno
