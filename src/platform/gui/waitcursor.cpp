#include "platform/gui/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace lumeno {

TWaitCursor::TWaitCursor() {
  // Without a GUI application there is no cursor to change.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  active_ = true;
}

TWaitCursor::~TWaitCursor() {
  if (active_ && QCoreApplication::instance() != nullptr) QGuiApplication::restoreOverrideCursor();
}

}  // namespace lumeno
