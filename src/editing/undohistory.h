#pragma once
// The editor's undo and redo: snapshots of the image before each of its own
// operations, at most kMaxSteps of them within kMaxBytes (the oldest dropped
// first; the latest step is kept however large it is).
#include <cstddef>
#include <deque>

#include "platform/bitmap.h"

namespace lumeno {

class TUndoHistory {
 public:
  static constexpr int kMaxSteps = 20;
  static constexpr std::size_t kMaxBytes = std::size_t(256) << 20;

  // `before` is the image as it was before an operation that changed it;
  // whatever could be redone is dropped.
  void Record(TBitmap before);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Replaces `image` by the state before the last operation (or after the
  // last undone one); false when there is none.
  bool Undo(TBitmap& image);
  bool Redo(TBitmap& image);
  void Clear();

  int UndoSteps() const { return int(undo_.size()); }
  int RedoSteps() const { return int(redo_.size()); }
  std::size_t Bytes() const;

 private:
  void trim();
  std::deque<TBitmap> undo_, redo_;
};

}  // namespace lumeno
