// The metafile view: small metafiles drawn at once, one promising much drawing
// work drawn on a worker thread while the window goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <chrono>
#include <thread>

#include "../data/hostile_files.h"
#include "controls/metafileview.h"
#include "platform/gui/metafile.h"

namespace lumeno {
namespace {

QImage shoot(QWidget& w) {
  QImage shot(w.size(), QImage::Format_RGB32);
  shot.fill(Qt::white);
  w.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  return shot;
}

std::unique_ptr<TMetafile> emf(std::uint32_t records) {
  auto m = std::make_unique<TMetafile>();
  m->LoadFromStream(hostile::EmfFullFrameRectangles(records));
  return m;
}

TEST(MetafileView, ALightMetafileIsDrawnAtOnce) {
  TMetafileView view;
  view.resize(64, 48);
  view.Picture().SetGraphic(emf(2));
  const QImage shot = shoot(view);
  EXPECT_FALSE(view.Drawing());
  EXPECT_FALSE(view.DrawingStopped());
  // The rectangle's black outline at the edge, its white brush inside.
  EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(32, 24)), QColor(Qt::white));
}

TEST(MetafileView, AHeavyMetafileIsDrawnOnAWorkerThread) {
  TMetafileView view;
  view.resize(1024, 768);
  view.Picture().SetGraphic(emf(4000));  // 4,000 records each covering the picture
  const QImage first = shoot(view);
  EXPECT_TRUE(view.Drawing()) << "the first paint returns before the drawing is done";
  EXPECT_EQ(QColor(first.pixel(0, 0)), QColor(Qt::white)) << "nothing of it shows yet";

  QElapsedTimer timer;
  timer.start();
  while (view.Drawing() && timer.elapsed() < 60000) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(view.Drawing());
  EXPECT_TRUE(view.DrawingStopped()) << "the work budget stops it";
  const QImage done = shoot(view);
  EXPECT_FALSE(view.Drawing()) << "the drawing is kept for its size";
  EXPECT_EQ(QColor(done.pixel(0, 0)), QColor(Qt::black));

  // A new picture while a drawing runs: the old result is dropped, the new one drawn.
  view.resize(800, 600);
  shoot(view);
  ASSERT_TRUE(view.Drawing());
  view.Picture().SetGraphic(emf(2));
  const QImage replaced = shoot(view);
  EXPECT_EQ(QColor(replaced.pixel(0, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(replaced.pixel(400, 300)), QColor(Qt::white));
}

}  // namespace
}  // namespace lumeno
