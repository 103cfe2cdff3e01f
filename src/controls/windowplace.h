#pragma once
// Where a window the program opens appears on the screen.
class QScreen;
class QWidget;

namespace lumeno {

// The screen a window shows on: its owner's (the browser's, for the windows
// the browser opens), else the primary screen.
QScreen* ScreenToShowOn(const QWidget* window);

// Centres a window, its frame included, on that screen's available area.
void CentreOnScreen(QWidget* window);

}  // namespace lumeno
