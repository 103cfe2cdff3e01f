#include "convert/batchengine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/decodelimits.h"

namespace lumeno {

namespace {

namespace fs = std::filesystem;

// The toolkit's font machinery is not safe on several threads at once, and
// metafiles draw text.
bool drawsText(const std::string& fileName) {
  const TFormatRow* row = FormatRowOfFile(fileName);
  return row && row->fileClass == fcMetafile;
}

// One spelling per file, so that two rows naming it differently meet.
std::string samePathKey(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

// "photo (2).gif" from "photo.gif".
std::string numbered(const std::string& target, int n) {
  const fs::path p(target);
  const std::string stem = p.stem().string(), ext = p.extension().string();
  const std::string name = stem + " (" + std::to_string(n) + ")" + ext;
  return p.has_parent_path() ? (p.parent_path() / name).string() : name;
}

}  // namespace

int DefaultJobCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(int(cores), 1, kMaxJobs);
}

std::vector<std::string> BatchTargetNames(const std::vector<std::string>& sources, const std::string& folder,
                                          TConvertFormat format) {
  std::vector<std::string> targets;
  targets.reserve(sources.size());
  std::set<std::string> taken;
  for (const std::string& source : sources) {
    std::string target = ReplaceExtension(source, ConvertExtension(format));
    if (!folder.empty()) target = folder + fs::path(target).filename().string();
    std::string chosen = target;
    for (int n = 2; taken.count(samePathKey(chosen)); ++n) chosen = numbered(target, n);
    taken.insert(samePathKey(chosen));
    targets.push_back(chosen);
  }
  return targets;
}

TBatchOutcome ConvertOneFile(const TBatchItem& item, const TBatchOptions& options) {
  TBatchOutcome outcome;
  try {
    if (options.batchReading && !IsBatchSource(item.source))
      throw EConvertError("Not a supported image file: " + item.source);
    TBitmap bitmap;
    // A resize asked for on the command line is held to the same picture-size
    // limit as a file's own size: 65535 x 65535 would need gigabytes.
    const TTransformSteps& steps = options.transforms;
    if (steps.width > 0 && !options.decode.limits.Allows(std::uint64_t(steps.width), std::uint64_t(steps.height)))
      throw EConvertError(PictureTooLargeMessage(steps.width, steps.height, options.decode.limits));
    if (drawsText(item.source)) {
      // Metafiles are drawn one at a time, while the jobs go on with the rest.
      static std::mutex drawing;
      const std::lock_guard guard(drawing);
      bitmap = DecodeImageFile(item.source, options.decode);
    } else {
      bitmap = DecodeImageFile(item.source, options.decode);
    }
    // Every picture is encoded from a copy at the display's depth, whatever
    // depth it was read at.
    if (options.batchReading) bitmap.SetPixelFormat(pfDevice);
    ApplyTransformSteps(bitmap, options.transforms);
    EncodeImageFile(std::move(bitmap), options.format, item.target, options.encode);
    outcome.converted = true;
  } catch (const std::exception& e) {
    outcome.error = e.what();
    if (outcome.error.empty()) outcome.error = "Cannot convert " + item.source;
  } catch (...) {
    outcome.error = "Cannot convert " + item.source;
  }
  return outcome;
}

std::size_t RunBatch(const std::vector<TBatchItem>& items, const TBatchOptions& options,
                     const TBatchCallbacks& callbacks, const std::atomic<bool>* cancel) {
  const std::size_t count = items.size();
  if (count == 0) return 0;
  const int jobs = int(std::min<std::size_t>(std::clamp(options.jobs, 1, kMaxJobs), count));

  // The earlier rows each row must wait for: those writing what it reads or
  // reading what it writes.
  std::vector<std::vector<std::size_t>> waitFor(count);
  {
    std::vector<std::string> sources(count), targets(count);
    for (std::size_t i = 0; i < count; ++i) {
      sources[i] = samePathKey(items[i].source);
      targets[i] = samePathKey(items[i].target);
    }
    // The rows so far by what they write and what they read.
    std::unordered_map<std::string, std::vector<std::size_t>> writing, reading;
    if (jobs > 1)
      for (std::size_t i = 0; i < count; ++i) {
        for (const auto* earlier : {&writing, &reading}) {
          const auto found = earlier->find(earlier == &writing ? sources[i] : targets[i]);
          if (found != earlier->end()) waitFor[i].insert(waitFor[i].end(), found->second.begin(), found->second.end());
        }
        writing[targets[i]].push_back(i);
        reading[sources[i]].push_back(i);
      }
  }

  // A row starts only once the rows `window` places before it are reported
  // (and the window's events had their turn): with one job this is the
  // one-file-at-a-time loop, where a Cancel clicked during a file stops the
  // run after it; with more it bounds the outcomes waiting to be reported.
  const std::size_t window = jobs == 1 ? 1 : 2 * std::size_t(jobs);
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::optional<TBatchOutcome>> outcomes(count);
  std::size_t next = 0;     // the next row to start
  std::size_t started = 0;  // rows handed to a worker
  std::size_t handed = 0;   // rows reported to the caller
  int running = jobs;       // workers still taking rows

  auto cancelled = [&] { return cancel && cancel->load(); };
  auto mayStart = [&](std::size_t index) {
    return index < handed + window &&
           std::all_of(waitFor[index].begin(), waitFor[index].end(),
                       [&](std::size_t j) { return outcomes[j].has_value() || j < handed; });
  };
  auto worker = [&] {
    std::unique_lock guard(lock);
    for (;;) {
      changed.wait(guard, [&] { return cancelled() || next >= count || mayStart(next); });
      if (cancelled() || next >= count) break;
      const std::size_t index = next++;
      ++started;
      guard.unlock();
      TBatchOutcome outcome = ConvertOneFile(items[index], options);
      guard.lock();
      outcomes[index] = std::move(outcome);
      changed.notify_all();
    }
    --running;
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (int i = 0; i < jobs; ++i) threads.emplace_back(worker);

  // Hand the outcomes over in list order; rows never started end the run.
  std::size_t delivered = 0;
  for (;;) {
    std::unique_lock guard(lock);
    changed.wait_for(guard, std::chrono::milliseconds(50), [&] {
      return (delivered < count && outcomes[delivered].has_value()) || (running == 0 && delivered >= started);
    });
    std::vector<std::pair<std::size_t, TBatchOutcome>> ready;
    while (delivered < count && outcomes[delivered].has_value()) {
      ready.emplace_back(delivered, std::move(*outcomes[delivered]));
      ++delivered;
    }
    const bool done = running == 0 && delivered >= started;
    guard.unlock();
    for (const auto& [index, outcome] : ready)
      if (callbacks.finished) callbacks.finished(index, outcome);
    if (callbacks.idle) callbacks.idle();
    guard.lock();
    handed = delivered;
    changed.notify_all();
    guard.unlock();
    if (done) break;
  }
  for (auto& thread : threads) thread.join();
  return started;
}

}  // namespace lumeno
