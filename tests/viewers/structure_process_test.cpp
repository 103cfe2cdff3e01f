// `lumeno --structure` and `lumeno --capture` through the program's own
// command line: what goes to standard output and error, and the exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture_xvfb.h"
#include "test_support.h"

namespace lumeno {
namespace {

struct TRun {
  int status = -1;
  std::string out, err;
};

TRun RunLumeno(const std::string& arguments, const std::string& environment = "") {
  test::TempDir dir;
  const std::string errFile = dir.file("err.txt");
  const std::string command = environment + " '" LUMENO_EXECUTABLE "' " + arguments + " 2>'" + errFile + "'";
  TRun run;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream err(errFile);
  std::stringstream text;
  text << err.rdbuf();
  run.err = text.str();
  return run;
}

TEST(StructureProcess, TreeOnStandardOutputErrorsOnStandardError) {
  test::TempDir dir;
  // A 1 x 1 GIF without a colour table.
  const TBytes gif = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                      2, 2, 0x4C, 0x01, 0, 0x3B};
  test::WriteFileBytes(dir.file("dot.gif"), gif);
  // No display is needed.
  TRun run = RunLumeno("--structure '" + dir.file("dot.gif") + "'", "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("00000000: 6 Header: GIF87a\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\n0000001C: 1 Trailer\n"), std::string::npos) << run.out;

  TBytes cut(gif.begin(), gif.begin() + 26);
  test::WriteFileBytes(dir.file("cut.gif"), cut);
  run = RunLumeno("--structure '" + dir.file("cut.gif") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Image descriptor"), std::string::npos);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

  test::WriteFileBytes(dir.file("plain.txt"), TBytes{'a', 'b', '\n'});
  run = RunLumeno("--structure '" + dir.file("plain.txt") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("not a file of a format the program reads"), std::string::npos) << run.err;
}

TEST(CaptureProcess, WithoutADisplayOneClearLine) {
  test::TempDir dir;
  const TRun run = RunLumeno("--capture screen --output '" + dir.path().string() + "'", "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("display"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CaptureProcess, OnXvfbWritesTheNumberedFile) {
  test::TXvfbServer server("320x200x24");
  if (!server.Running()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  test::TempDir dir;
  const std::string env = "env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=" + server.Display();
  TRun run = RunLumeno("--capture screen --output '" + dir.path().string() + "' --prefix grab", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir.file("grab1.bmp") + "\n");
  run = RunLumeno("--capture screen --output '" + dir.path().string() + "' --prefix grab", env);
  // A new run starts its counter at 0, finds no grab0.bmp and takes the first free number.
  EXPECT_EQ(run.out, dir.file("grab2.bmp") + "\n");
  const TBytes bmp = test::ReadFileBytes(dir.file("grab1.bmp"));
  ASSERT_GE(bmp.size(), 54u + 320u * 200u * 3u);
  EXPECT_EQ(bmp[18] | (bmp[19] << 8), 320);
  EXPECT_EQ(bmp[22] | (bmp[23] << 8), 200);
}

}  // namespace
}  // namespace lumeno
