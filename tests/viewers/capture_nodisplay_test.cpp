// Without an X display, `--capture` says that capture needs one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/commandmodes.h"
#include "controls/loupescreen.h"
#include "test_support.h"
#include "viewers/capture.h"
#include "viewers/viewingtools.h"

namespace lumeno {
namespace {

int RunCapture(std::string& out, std::string& err) {
  TCommandLine command;
  command.mode = "--capture";
  command.modeValue = "screen";
  std::ostringstream o, e;
  const int status = RunCaptureCommand(command, o, e);
  out = o.str();
  err = e.str();
  return status;
}

TEST(CaptureWithoutDisplay, NoDisplayOrWaylandOnlyIsAClearFailure) {
  test::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  struct Case {
    const char* display;
    const char* wayland;
  } cases[] = {{nullptr, nullptr}, {nullptr, "wayland-0"}, {":97", nullptr}};  // :97 has no server
  for (const Case& c : cases) {
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    std::string out, err;
    EXPECT_EQ(RunCapture(out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, std::string("lumeno: ") + kNoScreenGrabMessage + "\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is written";
  std::filesystem::current_path(before);
}

TEST(CaptureWithoutDisplay, OnlyTheScreenModeFromTheCommandLine) {
  RegisterViewingTools();
  const TParsedCommandLine parsed = ParseCommandLine({"--capture", "window"});
  std::ostringstream o, e;
  EXPECT_EQ(AnswerCommandLine(parsed, o, e), 2);
  EXPECT_NE(e.str().find("usage: lumeno --capture screen"), std::string::npos);
}

}  // namespace
}  // namespace lumeno
