#pragma once
// The conversion engine shared by the batch conversion dialog and the
// headless --convert mode: output names for a list of files, and the
// conversions themselves on a pool of worker threads.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "convert/imageconvert.h"
#include "convert/transforms.h"

namespace lumeno {

// The machine's cores (at least 1): the default number of jobs.
int DefaultJobCount();
// The most jobs a run takes; more would only hold more pictures at once.
inline constexpr int kMaxJobs = 256;

// The output name of each source, in list order: `folder` (which ends in "/";
// empty: beside each source) plus the source's file name with its extension
// replaced by the format's. A name an earlier row already has is written
// "name (2).ext" (then 3, ...), so two rows never write one file.
std::vector<std::string> BatchTargetNames(const std::vector<std::string>& sources, const std::string& folder,
                                          TConvertFormat format);

struct TBatchItem {
  std::string source;
  std::string target;
};

struct TBatchOptions {
  TConvertFormat format = TConvertFormat::Bitmap;
  TDecodeOptions decode;
  TEncodeOptions encode;
  // The batch dialog's reading: only the files the table of formats marks as
  // its sources (IsBatchSource), each drawn into a bitmap of the display's own
  // depth before it is encoded. Otherwise every format the browser shows, as read.
  bool batchReading = false;
  // Resize, turn and invert each picture after reading it (the command line's options).
  TTransformSteps transforms;
  int jobs = 1;  // clamped to 1 .. kMaxJobs
};

struct TBatchOutcome {
  bool converted = false;
  std::string error;  // why it failed, when not converted
};

// One file: read, (normalise,) write through a temporary file. Never throws.
TBatchOutcome ConvertOneFile(const TBatchItem& item, const TBatchOptions& options);

// The two callbacks run on the calling thread.
struct TBatchCallbacks {
  // A file is done; called in list order, whatever order the jobs finish in.
  std::function<void(std::size_t index, const TBatchOutcome& outcome)> finished;
  // Called about every 50 ms while files are in hand (pump window events,
  // redraw a progress line).
  std::function<void()> idle;
};

// Converts the items on `options.jobs` worker threads; at most that many
// pictures are held at once. Once `cancel` is set no new file is started; the
// files in hand are finished and reported. A row that reads a file an earlier
// row writes (or writes one an earlier row reads) waits for that row, so the
// results equal a one-job run's. Returns the number of files started.
std::size_t RunBatch(const std::vector<TBatchItem>& items, const TBatchOptions& options,
                     const TBatchCallbacks& callbacks, const std::atomic<bool>* cancel = nullptr);

}  // namespace lumeno
