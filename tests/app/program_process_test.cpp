// The program entry on its own: a copy of the program in a folder without its
// window library still answers help, the version and every mode's malformed
// line, since all of them are declared in the program itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using lumeno::test::TempDir;

namespace {

struct Result {
  int status = -1;
  std::string output;  // standard output and error
};

Result run(const std::string& program, const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program + "' " + arguments +
                              " 2>&1";
  Result result;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

TEST(ProgramWithoutWindows, AnswersHelpVersionAndMalformedLines) {
  TempDir dir;
  const std::string alone = dir.file("lumeno");
  fs::copy_file(LUMENO_EXECUTABLE, alone);
  const std::string picture = dir.file("p.bmp");  // never read: no line here gets that far
  lumeno::test::WriteFileBytes(picture, lumeno::TBytes{'B', 'M'});

  // The copy cannot load the windows: a well-formed window mode says so.
  Result r = run(alone, "--structure '" + picture + "'");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot load the program's window library"), std::string::npos) << r.output;

  r = run(alone, "'" + picture + "' --help");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("usage: lumeno [FILE | FOLDER]\n", 0), 0u) << r.output;
  for (const char* usage : {"lumeno --convert bmp|jpg|gif|tif", "lumeno --print FILE [--pdf OUT.pdf]",
                            "lumeno --edit FILE", "lumeno --slideshow LIST.ssf", "lumeno --fullscreen FILE",
                            "lumeno --structure FILE", "lumeno --capture screen [--output DIR] [--prefix P]"})
    EXPECT_NE(r.output.find(usage), std::string::npos) << usage;
  EXPECT_EQ(r.output, run(LUMENO_EXECUTABLE, "--help").output) << "the same help as the whole program's";

  r = run(alone, "--version");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("Lumeno ", 0), 0u) << r.output;

  for (const std::string& bad : std::vector<std::string>{
           "--print '" + picture + "' --paper A99", "--print '" + picture + "' --scale huge", "--print",
        "--capture window", "--capture screen '" + picture + "'", "--structure", "--fullscreen",
        "--slideshow list.ssf '" + picture + "'", "--edit", "--print '" + picture + "' --jobs 2",
        "--convert bmp --rotate 45 '" + picture + "'"}) {
    SCOPED_TRACE(bad);
    r = run(alone, bad);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(r.output.rfind("lumeno: ", 0), 0u) << r.output;
    EXPECT_EQ(r.output.find("window library"), std::string::npos) << r.output;
  }
}

}  // namespace
