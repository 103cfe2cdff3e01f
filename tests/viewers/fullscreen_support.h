#pragma once
// Shared by the full-screen and slide-show tests: a list to step through and
// picture files made on the spot.
#include <QMouseEvent>
#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <string>

#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "viewers/fullscreen.h"

namespace lumeno::test {

class TListSource : public TSlideSource {
 public:
  int EntryCount() const override { return int(paths.size()); }
  QString EntryPath(int i) const override { return paths.value(i); }
  bool HasDescription(int i) const override { return i >= 0 && i < descriptions.size(); }
  QString EntryDescription(int i) const override { return descriptions.value(i); }
  int CurrentIndex() const override { return index; }
  void SetCurrentIndex(int i) override { index = i; }
  bool ShowDescription() const override { return description; }
  bool ShowControlPanel() const override { return controlPanel; }

  QStringList paths, descriptions;
  int index = 0;
  bool description = false;
  bool controlPanel = true;
};

// A bitmap of one colour with a distinct pixel pattern in its top rows.
inline TBitmap SolidBitmap(int width, int height, TColor color) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, color);
  for (int x = 0; x < width && x < 64; ++x) bitmap.SetPixel(x, 0, RGB(x * 4, 255 - x * 4, 0));
  return bitmap;
}

inline std::string WriteBmp(const std::string& file, int width, int height, TColor color) {
  SolidBitmap(width, height, color).SaveToFile(file);
  return file;
}

// A photo-like JPEG (gradients, so the decoder has real work and real pixels).
inline std::string WriteJpeg(const std::string& file, int width, int height, int seed = 0) {
  TJPEGImage jpeg;
  TBitmap& bitmap = jpeg.Picture().Bitmap();
  bitmap.Reset(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = std::uint8_t((x * 255) / width + seed);
      row[3 * x + 1] = std::uint8_t((y * 255) / height);
      row[3 * x + 2] = std::uint8_t(((x ^ y) & 63) * 4);
    }
  }
  jpeg.SaveToFile(file);
  return file;
}

inline void Click(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

inline void DoubleClick(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  // As the system delivers one: a click, then the second press as a double click.
  Click(widget);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &dbl);
  QApplication::sendEvent(widget, &release);
}

}  // namespace lumeno::test
