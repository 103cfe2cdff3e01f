#pragma once
// What the editing windows share: their window flags.
#include <QDialog>

namespace lumeno {

// Fixed border, on top, the system menu only.
constexpr Qt::WindowFlags kEditingDialogFlags = Qt::Dialog | Qt::WindowStaysOnTopHint |
                                                Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace lumeno
