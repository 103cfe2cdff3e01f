#include "editing/undohistory.h"

#include <utility>

namespace lumeno {

namespace {
std::size_t bytesOf(const TBitmap& b) { return b.Pixels().size() + b.Palette().size() * sizeof(TRGBQuad); }
}  // namespace

std::size_t TUndoHistory::Bytes() const {
  std::size_t total = 0;
  for (const TBitmap& b : undo_) total += bytesOf(b);
  for (const TBitmap& b : redo_) total += bytesOf(b);
  return total;
}

void TUndoHistory::Record(TBitmap before) {
  redo_.clear();
  undo_.push_back(std::move(before));
  trim();
}

bool TUndoHistory::Undo(TBitmap& image) {
  if (undo_.empty()) return false;
  redo_.push_back(std::move(image));
  image = std::move(undo_.back());
  undo_.pop_back();
  trim();
  return true;
}

bool TUndoHistory::Redo(TBitmap& image) {
  if (redo_.empty()) return false;
  undo_.push_back(std::move(image));
  image = std::move(redo_.back());
  redo_.pop_back();
  trim();
  return true;
}

void TUndoHistory::Clear() {
  undo_.clear();
  redo_.clear();
}

void TUndoHistory::trim() {
  // The far end of the redo list goes first, then the oldest undo steps; the
  // newest step of each always stays.
  while (int(undo_.size()) > kMaxSteps) undo_.pop_front();
  while (int(redo_.size()) > kMaxSteps) redo_.pop_front();
  while (Bytes() > kMaxBytes && redo_.size() > 1) redo_.pop_front();
  while (Bytes() > kMaxBytes && undo_.size() > 1) undo_.pop_front();
}

}  // namespace lumeno
