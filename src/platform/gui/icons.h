#pragma once
// Icons as images: the icon at an index of an ".ico", ".icl", ".dll", ".exe"
// or ".ocx" file, and the icon graphic that TPicture loads for ".ico".
#include <QImage>
#include <QRectF>
#include <memory>
#include <string>

#include "platform/graphic.h"
#include "platform/gui/canvas.h"
#include "platform/iconfile.h"

class QPainter;

namespace lumeno {

// The system icon size the icon list and the icon graphic are laid out for.
constexpr int kSystemIconSize = 32;

// One image of a group decoded (PNG entries through QImage), Format_ARGB32.
// A null image when the entry cannot be decoded.
QImage DecodeIconEntry(const TIconFile& file, int group, int entry, const TDecodeLimits& limits = {});
// The image of group `index` that best fits the system icon size, at its own
// size; a null image when the file, the index or the image is unusable (as the
// shell's extraction gives no icon). Never throws.
QImage ExtractIcon(const TIconFile& file, int index, const TDecodeLimits& limits = {});
QImage ExtractIcon(const std::string& fileName, int index, const TDecodeLimits& limits = {});

// The icon kind of picture: the first icon of the file, shown through the
// image that best fits the system icon size. Saving writes the file image back.
class TIcon : public TGraphic, public TPaintableGraphic {
 public:
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  void LoadFromStream(ByteSpan data) override;
  void SaveToStream(TBytes& out) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }
  std::string ClassName() const override { return "TIcon"; }

  const QImage& Image() const { return image_; }
  void Paint(QPainter& painter, const QRectF& target) const override;

 private:
  TBytes data_;
  QImage image_;
};

}  // namespace lumeno
