#include "platform/gui/sounds.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#ifdef LUMENO_HAVE_CANBERRA
#include <canberra.h>

#include <filesystem>
#endif

namespace lumeno {

namespace {

struct Alias {
  const char* alias;
  const char* event;
};

// The freedesktop sound-naming events closest to the old system sounds.
constexpr Alias kAliases[] = {
    {"SystemHand", "dialog-error"},
    {"SystemExclamation", "dialog-warning"},
    {"SystemAsterisk", "dialog-information"},
    {"SystemQuestion", "dialog-question"},
};

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& hook() {
  static std::function<void(const std::string&)> h;
  return h;
}

#ifdef LUMENO_HAVE_CANBERRA
// Sounds are handed to one worker thread, so the caller never waits for the
// sound server (connecting to it can take a moment, or fail). The worker
// object is never destroyed; at exit the thread is told to close its sound
// context and is waited for (briefly), because the sound libraries must not
// be torn down under a sound that is still starting.
class SoundWorker {
 public:
  void post(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (broken_ || quit_ || queue_.size() >= 8) return;  // a burst is not worth queuing
    queue_.push_back(std::move(event));
    if (!started_) {
      started_ = true;
      running_ = true;
      std::atexit([] { worker().stop(); });
      std::thread([this] { run(); }).detach();
    }
    wake_.notify_one();
  }

  static SoundWorker& worker() {
    static SoundWorker* w = new SoundWorker;  // deliberately never freed, see above
    return *w;
  }

 private:
  void stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    quit_ = true;
    wake_.notify_one();
    done_.wait_for(lock, std::chrono::seconds(2), [this] { return !running_; });
  }

  void finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    queue_.clear();
    done_.notify_all();
  }

  // Whether anything could play a sound: a sound server's socket or a sound
  // device. Without either, opening the sound library only prints the audio
  // layer's complaints on the terminal.
  static bool soundOutputPresent() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
      for (const char* socket : {"pulse/native", "pipewire-0"})
        if (fs::exists(fs::path(runtime) / socket, ec)) return true;
    }
    return fs::is_directory("/dev/snd", ec) && !fs::is_empty("/dev/snd", ec);
  }

  void run() {
    ca_context* context = nullptr;
    if (!soundOutputPresent() || ca_context_create(&context) != CA_SUCCESS ||
        ca_context_open(context) != CA_SUCCESS) {
      if (context) ca_context_destroy(context);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        broken_ = true;  // no sound system: stay silent from now on
      }
      finished();
      return;
    }
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Lumeno", nullptr);
    for (;;) {
      std::string event;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_) break;
        event = std::move(queue_.front());
        queue_.pop_front();
      }
      ca_context_play(context, 0, CA_PROP_EVENT_ID, event.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL,
                      "permanent", nullptr);
    }
    ca_context_destroy(context);
    finished();
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::string> queue_;
  bool started_ = false;
  bool running_ = false;
  bool broken_ = false;
  bool quit_ = false;
};
#endif

}  // namespace

std::string SoundEventForAlias(const std::string& alias) {
  for (const auto& a : kAliases) {
    if (alias == a.alias) return a.event;
  }
  return "";
}

void SetSystemSoundHook(std::function<void(const std::string& alias)> h) {
  std::lock_guard<std::mutex> lock(hookMutex());
  hook() = std::move(h);
}

void PlaySystemSound(const std::string& alias) {
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    if (hook()) {
      hook()(alias);
      return;
    }
  }
  const std::string event = SoundEventForAlias(alias);
  if (event.empty()) return;
#ifdef LUMENO_HAVE_CANBERRA
  SoundWorker::worker().post(event);
#endif
}

}  // namespace lumeno
