#pragma once
// Which keys a text field keeps from the window's shortcuts.
#include <Qt>

namespace lumeno {

// Whether a key pressed in a text field (the search box, a path) stays with
// the field rather than starting the window's shortcut: every key but the
// menus' Alt+letter mnemonics and the function keys. Typing Enter, Esc or
// Ctrl+Del in a text field edits the text; it never runs, clears or deletes.
bool TextFieldKeepsKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace lumeno
