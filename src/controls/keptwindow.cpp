#include "controls/keptwindow.h"

#include <QCoreApplication>

namespace lumeno {

void DeleteWhenTheProgramEnds(QWidget* window) {
  if (QCoreApplication* program = QCoreApplication::instance())
    QObject::connect(program, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
}

}  // namespace lumeno
