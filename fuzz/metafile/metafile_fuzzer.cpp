// Reads arbitrary bytes as a metafile's structure tree, loads them as a
// metafile and plays whatever loads onto a 64 x 64 image, with the picture's
// own size and with a flipped target.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/gui/metafile.h"
#include "platform/gui/metafilestructure.h"

// fontconfig keeps its caches to the end of the process, which the leak
// checker reports at every exit (under -fork, at every job's): no leak checks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The structure trees: the readers' walk with an observer, which reports
  // every field it reads and must stay inside the data as well.
  const lumeno::ByteSpan bytes(data, size);
  (void)lumeno::ReadWmfStructure(bytes);
  (void)lumeno::ReadEmfStructure(bytes);
  lumeno::TMetafile metafile;
  try {
    metafile.LoadFromStream(lumeno::ByteSpan(data, size));
  } catch (const lumeno::EInvalidGraphic&) {
    return 0;
  }
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  metafile.Paint(painter, QRectF(0, 0, 64, 64));
  metafile.Paint(painter, QRectF(64, 64, -64, -64));
  return 0;
}
