#pragma once
// Decoding ahead: while one picture is on screen, the ones likely to come next
// are decoded on a worker thread and converted to the image the full-screen
// view paints, so a step to them costs no decoding. What is shown, and when,
// is the same as decoding on the step: a picture not ready yet is decoded
// there and then (or waited for, when the worker is already on it).
#include <QImage>
#include <QSize>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/imageconvert.h"
#include "platform/bitmap.h"

namespace lumeno {

// Whether a picture of `width` x `height` is shown at its natural size,
// centred, on a screen of `screen`: when it is less tall than the screen and
// no wider. Anything else is scaled down to the screen, aspect kept.
bool ShownAtNaturalSize(int width, int height, QSize screen);

// A decoded picture and the image the view paints for it.
struct TPreparedPicture {
  std::unique_ptr<TBitmap> bitmap;  // null when the file could not be read
  std::string error;                // why, when bitmap is null
  // At natural size: the whole bitmap as RGB32. Scaled: the bitmap shrunk to
  // the rectangle the aspect-fitting view draws it into.
  QImage painted;
  bool natural = false;
  QSize screen;  // the screen `painted` was made for
};

// The painted form of `bitmap` for a screen of `screen`.
TPreparedPicture PreparePicture(std::unique_ptr<TBitmap> bitmap, QSize screen);
// Decodes the file (any format the browser reads) and prepares it; errors go
// into `error`, never out.
TPreparedPicture DecodeAndPrepare(const std::string& fileName, const TDecodeOptions& options,
                                  QSize screen);

class TDecodeAhead {
 public:
  // `capacity`: how many prepared pictures are held (or being made) at most.
  TDecodeAhead(TDecodeOptions options, QSize screen, int capacity = 2);
  // Pictures made by `decoder` instead (called on the worker thread, and on
  // the caller's by Take when nothing is held): for views that keep the
  // decoded bitmap as their own loading makes it. It reports failures in
  // `error`, never by raising.
  using TDecoder = std::function<TPreparedPicture(const std::string& fileName)>;
  TDecodeAhead(TDecoder decoder, int capacity = 2);
  ~TDecodeAhead();
  TDecodeAhead(const TDecodeAhead&) = delete;
  TDecodeAhead& operator=(const TDecodeAhead&) = delete;

  // The files wanted next, most wanted first (only the first `capacity`
  // count). Pictures held for other files are dropped; missing ones are
  // queued for the worker.
  void Want(const std::vector<std::string>& fileNames);
  // The prepared picture of the file: the held one when it is ready and the
  // file has not changed since, the one the worker is making (waited for),
  // or else decoded here. The held copy is handed over, not kept.
  TPreparedPicture Take(const std::string& fileName);
  // Like Take, but nothing is decoded here: empty when the file is neither
  // held (unchanged since) nor being made.
  std::optional<TPreparedPicture> TakeHeld(const std::string& fileName);

  // Pictures held or being made (never more than the capacity).
  int Held() const;
  // Whether the file's picture is ready to be taken.
  bool Ready(const std::string& fileName) const;
  // Blocks until the worker has nothing left to do (tests and benchmarks).
  void WaitIdle();
  // Counts the takes served without decoding on the caller's thread.
  int Hits() const;

 private:
  struct Entry;
  void run();
  bool workAvailable() const;  // with mutex_ held
  static std::string signatureOf(const std::string& fileName);

  const TDecoder decoder_;
  const int capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::string> wanted_;
  std::deque<std::unique_ptr<Entry>> held_;
  std::string decoding_;  // the file the worker is on, "" when idle
  bool stop_ = false;
  int hits_ = 0;
  std::thread worker_;
};

}  // namespace lumeno
