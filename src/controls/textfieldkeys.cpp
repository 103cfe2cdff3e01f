#include "controls/textfieldkeys.h"

namespace lumeno {

bool TextFieldKeepsKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return false;
  const bool mnemonic = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
  if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && mnemonic) return false;
  return true;
}

}  // namespace lumeno
