#pragma once
// The toolbar's glyphs, drawn rather than shipped as image files.
#include <QIcon>
#include <QString>

namespace lumeno {

// `name` is the button's caption ("Print", "Edit", ... "About"); an unknown
// name gives a plain frame.
QIcon ToolbarGlyph(const QString& name, int size = 20);

}  // namespace lumeno
