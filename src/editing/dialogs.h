#pragma once
// What the editing windows share: their window flags and centring.
#include <QDialog>

namespace lumeno {

// Fixed border, on top, the system menu only.
constexpr Qt::WindowFlags kEditingDialogFlags = Qt::Dialog | Qt::WindowStaysOnTopHint |
                                                Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Centres a window on the screen it will show on (its parent's, else the primary).
void CentreOnScreen(QWidget* window);

}  // namespace lumeno
