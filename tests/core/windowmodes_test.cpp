// The window modes as the program declares them: what each one takes, and
// the one complaint a malformed line gets, before any window exists.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/commandmodes.h"
#include "core/windowmodes.h"
#include "test_support.h"

using namespace lumeno;

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

class WindowModes : public ::testing::Test {
 protected:
  void SetUp() override { RegisterWindowModeDeclarations(); }
};

TEST_F(WindowModes, UsageLinesShowWhatEachModeTakes) {
  const std::string usage = CommandLineUsage();
  for (const char* line :
       {"       lumeno --print FILE [--pdf OUT.pdf] [--paper NAME] [--scale stretch|fit|original] [--landscape]\n",
        "       lumeno --edit FILE\n", "       lumeno --slideshow LIST.ssf\n", "       lumeno --fullscreen FILE\n",
        "       lumeno --structure FILE\n", "       lumeno --capture screen [--output DIR] [--prefix P]\n"})
    EXPECT_NE(usage.find(line), std::string::npos) << line << "in:\n" << usage;
  std::vector<std::string> names;
  for (const TCommandLineMode& mode : WindowModeDeclarations()) {
    names.push_back(mode.name);
    EXPECT_FALSE(mode.summary.empty()) << mode.name;
    EXPECT_FALSE(mode.runHeadless || mode.runInBrowser) << mode.name << ": the windows attach the runners";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"--print", "--edit", "--slideshow", "--fullscreen", "--structure",
                                             "--capture"}));
  EXPECT_TRUE(DeclaredWindowMode("--capture").needsDisplay);
  EXPECT_THROW(DeclaredWindowMode("--convert"), std::logic_error);
}

TEST_F(WindowModes, MalformedLinesAreRefusedBeforeAnyWindow) {
  test::TempDir dir;
  test::WriteFileBytes(dir.file("notes.txt"), TBytes{'x'});
  struct Row {
    std::vector<std::string> args;
    std::string error;  // "" when the line is taken; else the start of the complaint
  } rows[] = {
      {{"--print", "a.bmp", "--pdf", "o.pdf", "--paper", "letter", "--scale", "original", "--landscape"}, ""},
      {{"--print", "a.bmp", "--paper", "b5"}, ""},
      {{"--print", "a.bmp", "--paper", "A99"}, "--paper needs A0, A1,"},
      {{"--print", "a.bmp", "--scale", "huge"}, "--scale needs stretch, fit or original, not 'huge'"},
      {{"--print", "a.bmp", "--pdf="}, "--pdf needs a file name"},
      {{"--print"}, "--print takes one FILE; usage: lumeno --print FILE [--pdf OUT.pdf]"},
      {{"--print", "a.bmp", "b.bmp"}, "--print takes one FILE"},
      {{"--edit", "a.bmp"}, ""},
      {{"--edit"}, "--edit takes one FILE; usage: lumeno --edit FILE"},
      {{"--slideshow", "show.ssf"}, ""},
      {{"--slideshow=", "show.ssf"}, "--slideshow needs a slide show list; usage: lumeno --slideshow LIST.ssf"},
      {{"--slideshow", "show.ssf", "a.bmp"}, "--slideshow takes no FILE"},
      {{"--fullscreen", "a.bmp"}, ""},
      {{"--fullscreen"}, "--fullscreen takes one FILE; usage: lumeno --fullscreen FILE"},
      {{"--structure", "a.bmp"}, ""},
      {{"--structure", "a.bmp", "b.bmp"}, "--structure takes one FILE; usage: lumeno --structure FILE"},
      {{"--capture", "screen", "--output", dir.path().string(), "--prefix", "shot"}, ""},
      {{"--capture", "window"},
       "--capture takes only screen, not 'window'; usage: lumeno --capture screen [--output DIR] [--prefix P]"},
      {{"--capture", "screen", "a.bmp"}, "--capture takes no FILE"},
      {{"--capture", "screen", "--output", dir.file("notes.txt")}, dir.file("notes.txt") + " is not a folder"},
      {{"--capture", "screen", "--landscape"}, "--landscape is not an option of --capture"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(joined(row.args));
    const TParsedCommandLine parsed = ParseCommandLine(row.args);
    if (row.error.empty()) {
      EXPECT_EQ(parsed.action, TCommandLineAction::Mode) << parsed.error;
      ASSERT_NE(parsed.mode, nullptr);
      EXPECT_EQ(parsed.mode->name, row.args.front().substr(0, row.args.front().find('=')));
    } else {
      EXPECT_EQ(parsed.action, TCommandLineAction::Error);
      EXPECT_EQ(parsed.error.substr(0, row.error.size()), row.error) << parsed.error;
      EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
  }
}

TEST_F(WindowModes, PaperAndScaleAreStoredAsDeclared) {
  const TParsedCommandLine parsed =
      ParseCommandLine({"--print", "a.bmp", "--paper=LETTER", "--scale=Stretch"});
  ASSERT_EQ(parsed.action, TCommandLineAction::Mode) << parsed.error;
  EXPECT_EQ(parsed.line.Value("--paper"), "Letter");
  EXPECT_EQ(parsed.line.Value("--scale"), "stretch");
}

}  // namespace
