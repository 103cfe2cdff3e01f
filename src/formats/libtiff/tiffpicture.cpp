#include "formats/libtiff/tiffpicture.h"

#include <algorithm>

#include "formats/libtiff/libtiffimage.h"

namespace lumeno {

namespace {

// Keeps our reader's messages and notes the pages it passed over.
class TQuietSink : public TTiffMessageSink {
 public:
  void Message(const std::string& text) override { messages.push_back(text); }
  void PageSkipped() override { skipped = true; }
  std::vector<std::string> messages;
  bool skipped = false;
};

}  // namespace

bool ReadTiffPicture(const std::string& fileName, TBitmap& bitmap, TTiffMessageSink& sink,
                     const TDecodeLimits& limits) {
  TQuietSink ours;
  // Our reader writes into the caller's bitmap (reusing its memory for a
  // page of the same geometry); whatever it leaves there is replaced when
  // libtiff reads the file.
  const bool read = ReadTiffIntoBitmap(fileName, bitmap, ours, limits);
  if (read && !ours.skipped) return true;
  std::string reason;
  try {
    TBitmap theirs;
    DecodeTiffFileWithLibrary(fileName, theirs, limits);
    bitmap = std::move(theirs);
    return true;
  } catch (const ELibTiffError& e) {
    reason = e.Message();
  }
  // Our reader read every page it did not pass over, and libtiff cannot read
  // the last one either: what ours read stands.
  if (read) return true;
  for (const std::string& m : ours.messages) sink.Message(m);
  // Both readers check the size limit with one message: it is said once.
  if (!reason.empty() && std::find(ours.messages.begin(), ours.messages.end(), reason) == ours.messages.end())
    sink.Message(reason);
  return false;
}

}  // namespace lumeno
