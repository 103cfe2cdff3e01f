#include "controls/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumeno {

QScreen* ScreenToShowOn(const QWidget* window) {
  // Not the window's own screen: before it is first shown that is merely the
  // screen under its default position, whatever screen its owner is on.
  if (const QWidget* owner = window->parentWidget())
    if (QScreen* screen = owner->window()->screen()) return screen;
  return QGuiApplication::primaryScreen();
}

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = ScreenToShowOn(window);
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace lumeno
