#pragma once
// Keeps a top-level window's position, size and state in the settings store
// between runs, under HKEY_CURRENT_USER "Software\lumeno\<section>" with the
// values "Flags", "ShowCmd", "PixelsPerInch" (integers), "MinMaxPos" and
// "NormPos" (text "%d,%d,%d,%d").
#include <string>

#include "platform/types.h"

class QWidget;

namespace lumeno {

class TPlacementStore {
 public:
  // `section` is the window's class name ("Tmainfrm").
  TPlacementStore(QWidget* window, std::string section);

  // Applies what is stored: the normal rectangle (pulled onto the primary
  // screen when it lies off every screen), then the maximised/minimised
  // state. Call once, before the window is first shown. Nothing stored ->
  // nothing changes. Returns true when something was applied.
  bool Restore();
  // Stores the current placement; call as the window closes.
  void Save();

  // Does both by itself: Restore() as the window is first shown, Save() each
  // time it is closed, watching the window's events (the watcher is a child
  // of the window and goes with it).
  static void Attach(QWidget* window, const std::string& section);

  // "Software\lumeno\<section>".
  std::string KeyPath() const;

  // Show commands as stored in "ShowCmd".
  static constexpr int swShowNormal = 1;
  static constexpr int swShowMinimized = 2;
  static constexpr int swShowMaximized = 3;

 private:
  QWidget* window_;
  std::string section_;
};

// "%d,%d,%d,%d" <-> rectangle; false when the text is not four integers.
std::string FormatRectValue(const TRect& r);
bool ParseRectValue(const std::string& text, TRect& r);

}  // namespace lumeno
