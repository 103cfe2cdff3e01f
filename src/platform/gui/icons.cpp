#include "platform/gui/icons.h"

#include <QPainter>

#include "platform/errors.h"

namespace lumeno {

QImage DecodeIconEntry(const TIconFile& file, int group, int entry, const TDecodeLimits& limits) {
  try {
    if (group < 0 || group >= file.GroupCount()) return {};
    const TIconGroupInfo read = file.Group(group);
    const auto& entries = read.Entries;
    if (entry < 0 || std::size_t(entry) >= entries.size()) return {};
    const TIconEntryInfo& info = entries[std::size_t(entry)];
    const ByteSpan data = file.EntryData(info);
    if (info.Png) {
      QImage image;
      // Only as large as an icon may be: the header was probed already, and a
      // PNG that claims more than 256 x 256 is no icon image.
      if (info.Width <= 0 || info.Height <= 0 || info.Width > 1024 || info.Height > 1024) return {};
      if (!image.loadFromData(data.data(), int(data.size()), "PNG")) return {};
      return image.convertToFormat(QImage::Format_ARGB32);
    }
    const TArgbImage pixels = DecodeIconBitmap(data, limits);
    QImage image(pixels.Width, pixels.Height, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < pixels.Height; ++y)
      std::memcpy(image.scanLine(y), pixels.Pixels.data() + std::size_t(y) * std::size_t(pixels.Width),
                  std::size_t(pixels.Width) * 4);
    return image;
  } catch (const std::exception&) {
    return {};
  }
}

QImage ExtractIcon(const TIconFile& file, int index, const TDecodeLimits& limits) {
  if (index < 0 || index >= file.GroupCount()) return {};
  const int best = file.BestEntry(index, kSystemIconSize);
  if (best < 0) return {};
  QImage image = DecodeIconEntry(file, index, best, limits);
  if (!image.isNull()) return image;
  // A broken best image: fall back to any other image of the group that decodes.
  const int n = int(file.Group(index).Entries.size());
  for (int i = 0; i < n; ++i) {
    if (i == best) continue;
    image = DecodeIconEntry(file, index, i, limits);
    if (!image.isNull()) return image;
  }
  return {};
}

QImage ExtractIcon(const std::string& fileName, int index, const TDecodeLimits& limits) {
  try {
    return ExtractIcon(TIconFile::FromFile(fileName), index, limits);
  } catch (const std::exception&) {
    return {};
  }
}

void TIcon::LoadFromStream(ByteSpan data) {
  TIconFile file{TBytes(data.begin(), data.end())};
  if (file.Kind() != TIconContainerKind::Ico || file.GroupCount() == 0)
    throw EInvalidGraphic("Icon image is not valid");
  QImage image = ExtractIcon(file, 0, DecodeLimits());
  if (image.isNull()) throw EInvalidGraphic("Icon image is not valid");
  image_ = std::move(image);
  data_.assign(data.begin(), data.end());
}

void TIcon::SaveToStream(TBytes& out) const {
  if (data_.empty()) throw EInvalidGraphic("Icon image is not valid");
  out.insert(out.end(), data_.begin(), data_.end());
}

void TIcon::Paint(QPainter& painter, const QRectF& target) const {
  if (image_.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, image_);
  painter.restore();
}

}  // namespace lumeno
