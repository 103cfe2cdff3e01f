#pragma once
// A private X server for the tests that read the screen: Xvfb on a display
// number of its own choosing, with DISPLAY pointing at it while it runs.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace lumeno::test {

class TXvfbServer {
 public:
  // `screen` as Xvfb takes it ("640x480x24").
  explicit TXvfbServer(const std::string& screen = "640x480x24") {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    // The server picks a free display number itself and writes it to the
    // pipe, so parallel tests never race for one.
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string writeFd = std::to_string(fds[1]);
    // -retro: the stippled root, so that a screen grab has something to compare.
    const char* argv[] = {"Xvfb", "-displayfd", writeFd.c_str(), "-screen", "0", screen.c_str(),
                          "-nolisten", "tcp", "-retro", nullptr};
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0;
    close(fds[1]);
    std::string number;
    if (started) {
      pollfd wait{fds[0], POLLIN, 0};
      char c;
      while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    }
    close(fds[0]);
    if (!started) return;
    if (number.empty()) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return;
    }
    pid_ = pid;
    display_ = ":" + number;
    const char* old = std::getenv("DISPLAY");
    if (old) oldDisplay_ = old, hadDisplay_ = true;
    setenv("DISPLAY", display_.c_str(), 1);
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
