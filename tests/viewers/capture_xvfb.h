#pragma once
// A private X server for the tests that read the screen: Xvfb on a free
// display number, with DISPLAY pointing at it while it runs.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace lumeno::test {

class TXvfbServer {
 public:
  // `screen` as Xvfb takes it ("640x480x24").
  explicit TXvfbServer(const std::string& screen = "640x480x24") {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    for (int n = 71; n < 99 && pid_ <= 0; ++n) {
      struct stat st {};
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (::stat(socket.c_str(), &st) == 0 || ::stat(lock.c_str(), &st) == 0) continue;
      const std::string display = ":" + std::to_string(n);
      // -retro: the stippled root, so that a screen grab has something to compare.
      const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-retro",
                            nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return;
      for (int i = 0; i < 100; ++i) {
        if (::stat(socket.c_str(), &st) == 0) {
          pid_ = pid;
          display_ = display;
          break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // lost a race for the number
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (pid_ <= 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    if (pid_ > 0) {
      const char* old = std::getenv("DISPLAY");
      if (old) oldDisplay_ = old, hadDisplay_ = true;
      setenv("DISPLAY", display_.c_str(), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ~TXvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (hadDisplay_) setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else unsetenv("DISPLAY");
  }
  TXvfbServer(const TXvfbServer&) = delete;
  TXvfbServer& operator=(const TXvfbServer&) = delete;

  bool Running() const { return pid_ > 0; }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string oldDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace lumeno::test
