#include "controls/loupescreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#ifdef LUMENO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace lumeno {

bool ScreenGrabAvailable() {
  return QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen() != nullptr;
}

QRect ScreenRect() {
  QRect all;
  for (QScreen* screen : QGuiApplication::screens()) all = all.united(screen->geometry());
  return all;
}

QImage GrabScreenArea(const QRect& area) {
  if (!ScreenGrabAvailable() || area.isEmpty()) return {};
  QImage out(area.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter painter(&out);
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect part = area.intersected(screen->geometry());
    if (part.isEmpty()) continue;
    const QPoint local = part.topLeft() - screen->geometry().topLeft();
    const QPixmap grab = screen->grabWindow(0, local.x(), local.y(), part.width(), part.height());
    if (grab.isNull()) continue;
    painter.drawPixmap(part.topLeft() - area.topLeft(), grab);
  }
  return out;
}

QPoint ScreenPointerPosition() { return QCursor::pos(); }

#ifdef LUMENO_HAVE_XCB
static xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

QRect WindowRectAt(const QPoint& p) {
  xcb_connection_t* c = X11Connection();
  if (!c) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return {};
  const xcb_window_t root = screen->root;
  xcb_window_t window = root;
  // Down from the root through the mapped child that holds the point, to the
  // deepest one; the depth is bounded in case the tree changes under us.
  for (int depth = 0; depth < 64; ++depth) {
    auto* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, root, window, std::int16_t(p.x()), std::int16_t(p.y())), nullptr);
    if (!reply) break;
    const xcb_window_t child = reply->child;
    std::free(reply);
    if (child == XCB_NONE) break;
    window = child;
  }
  if (window == root) return ScreenRect();
  auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!geometry) return {};
  // The whole window, its border included, as the window's own rectangle.
  const int border = geometry->border_width;
  const int width = geometry->width + 2 * border, height = geometry->height + 2 * border;
  std::free(geometry);
  auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  if (!origin) return {};
  const QRect rect(origin->dst_x - border, origin->dst_y - border, width, height);
  std::free(origin);
  return rect;
}

TGrabWindowHider::TGrabWindowHider() {
  xcb_connection_t* c = X11Connection();
  std::vector<QWindow*> windows;
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (w->isVisible()) windows.push_back(w);  // mapped, or about to be
  }
  if (!c) {
    PumpMessages(10000);
    return;
  }
  for (QWindow* w : windows) {
    hidden_.push_back(w->winId());
    xcb_unmap_window(c, xcb_window_t(w->winId()));
  }
  xcb_flush(c);
  // Wait until the server has unmapped them (Qt marks a window unexposed on
  // its unmap notification), at most two seconds.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    bool gone = true;
    for (QWindow* w : windows) gone = gone && !w->isExposed();
    if (gone) break;
  }
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip: the server is done
  PumpMessages(10000);
  QThread::msleep(50);  // windows that were under ours repaint
  PumpMessages(100);
}

TGrabWindowHider::~TGrabWindowHider() {
  xcb_connection_t* c = X11Connection();
  if (!c) return;
  for (const unsigned long id : hidden_) xcb_map_window(c, xcb_window_t(id));
  xcb_flush(c);
  PumpMessages(100);
}
bool XDisplayReachable() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  xcb_connection_t* c = xcb_connect(display, nullptr);
  const bool ok = c && !xcb_connection_has_error(c);
  if (c) xcb_disconnect(c);
  return ok;
}
#else
QRect WindowRectAt(const QPoint&) { return {}; }
bool XDisplayReachable() { return false; }
TGrabWindowHider::TGrabWindowHider() { PumpMessages(10000); }
TGrabWindowHider::~TGrabWindowHider() = default;
#endif

void PumpMessages(int times) {
  for (int i = 0; i < times; ++i) QCoreApplication::processEvents();
}

}  // namespace lumeno
