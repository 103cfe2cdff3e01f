// The program's --print mode run as a separate process, without a display:
// the parsed command line reaches the same layout as the print dialog's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bitmap.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string output;
};

Result runLumeno(const std::string& home, const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" + home +
                              "' '" LUMENO_EXECUTABLE "' " + arguments + " 2>&1";
  Result result{-1, ""};
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

TEST(PrintProcess, WritesThePdfWithoutADisplay) {
  lumeno::test::TempDir dir;
  lumeno::TBitmap picture(64, 48);
  picture.SaveToFile((dir.path() / "picture.bmp").string());
  const fs::path pdf = dir.path() / "page.pdf";
  // Options and the file in any order.
  const Result r = runLumeno(dir.file("config"), quoted(dir.path() / "picture.bmp") + " --print --landscape --pdf " +
                                                     quoted(pdf) + " --paper Letter --scale original");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("printed "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 passed, 0 failed"), std::string::npos) << r.output;
  std::ifstream in(pdf, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
}

// A metafile prints as --convert reads it: no picture format has to be
// made known to the mode first.
TEST(PrintProcess, AMetafilePrintsAsItConverts) {
  lumeno::test::TempDir dir;
  const fs::path pdf = dir.path() / "drawing.pdf";
  const Result r = runLumeno(dir.file("config"), "--print " + quoted(LUMENO_TEST_DATA_DIR "/../../samples/drawing.wmf") +
                                                     " --pdf " + quoted(pdf));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1 passed, 0 failed"), std::string::npos) << r.output;
  std::ifstream in(pdf, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
}

struct StatusCase {
  const char* arguments;  // after the program name; %s is the folder
  int status;
};

TEST(PrintProcess, ExitStatus) {
  lumeno::test::TempDir dir;
  lumeno::TBitmap picture(8, 8);
  picture.SaveToFile(dir.file("p.bmp"));
  std::ofstream(dir.file("bad.bmp")) << "BM no picture";
  const std::string d = dir.path().string();
  const StatusCase cases[] = {
      {"--print '%s/p.bmp' --pdf '%s/o.pdf' --scale huge", 2},
      {"--print '%s/p.bmp' --pdf '%s/o.pdf' --paper A99", 2},
      {"--print '%s/p.bmp' --pdf '%s/o.pdf' --colour red", 2},  // an option the mode does not take
      {"--print '%s/bad.bmp' --pdf '%s/o.pdf'", 1},
      {"--print '%s/none.bmp' --pdf '%s/o.pdf'", 1},
  };
  for (const auto& c : cases) {
    std::string arguments = c.arguments;
    for (std::size_t at; (at = arguments.find("%s")) != std::string::npos;) arguments.replace(at, 2, d);
    const Result r = runLumeno(dir.file("config"), arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "o.pdf"));
}
