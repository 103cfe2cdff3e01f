#pragma once
// The hour-glass for the length of a scope: the application's override wait
// cursor, restored by the destructor (also when an exception leaves the scope).
// Does nothing when no QGuiApplication exists.

namespace lumeno {

class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool active_ = false;
};

}  // namespace lumeno
