// The one command-line parser, against a set of modes shaped like the
// program's: one taking a value with options of its own, two switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/commandmodes.h"

using namespace lumeno;

namespace {

void registerModes() {
  TCommandLineMode convert;
  convert.name = "--convert";
  convert.takesValue = true;
  convert.usage = "lumeno --convert FMT [options] FILE...";
  convert.summary = "converts";
  convert.checkValue = [](const std::string& v) {
    return v == "bmp" || v == "gif" ? std::string() : "unknown format '" + v + "'";
  };
  convert.check = [](const TCommandLine& line) {
    return line.files.empty() ? std::string("--convert needs at least one FILE") : std::string();
  };
  convert.options = {{"--overwrite", false, {}, "--overwrite  replace"},
                     {"--output", true,
                      [](const std::string& v) { return v == "notes.txt" ? v + " is not a folder" : std::string(); },
                      "--output DIR  into DIR"}};
  convert.runHeadless = [](const TCommandLine&, std::ostream&, std::ostream&) { return 0; };
  RegisterCommandLineMode(convert);

  TCommandLineMode slideshow;
  slideshow.name = "--slideshow";
  slideshow.usage = "lumeno --slideshow [--interval S] FILE...";
  slideshow.options = {{"--interval", true, {}, ""}};
  slideshow.runInBrowser = [](TBrowserContext&, const TCommandLine&) {};
  RegisterCommandLineMode(slideshow);

  TCommandLineMode print;
  print.name = "--print";
  print.usage = "lumeno --print FILE...";
  print.options = {{"--output", true, {}, ""}};
  RegisterCommandLineMode(print);
}

struct Row {
  std::vector<std::string> args;
  TCommandLineAction action;
  std::string mode;       // for Mode
  std::string modeValue;  // for Mode
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> options;
  std::string error;  // for Error: the whole complaint
};

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

}  // namespace

TEST(CommandLine, ParsesEveryShapeOfLineAgainstTheModes) {
  registerModes();
  using A = TCommandLineAction;
  const Row rows[] = {
      // The plain browser.
      {{}, A::Browse, "", "", {}, {}, ""},
      {{"photo.jpg"}, A::Browse, "", "", {"photo.jpg"}, {}, ""},
      {{"-"}, A::Browse, "", "", {"-"}, {}, ""},
      {{"--", "--convert", "-x.jpg"}, A::Browse, "", "", {"--convert", "-x.jpg"}, {}, ""},
      // A mode anywhere; options and files in any order.
      {{"--convert", "bmp", "a.jpg"}, A::Mode, "--convert", "bmp", {"a.jpg"}, {}, ""},
      {{"a.jpg", "--convert", "bmp"}, A::Mode, "--convert", "bmp", {"a.jpg"}, {}, ""},
      {{"--overwrite", "a.jpg", "--output", "out", "--convert=gif", "b.jpg"}, A::Mode, "--convert", "gif",
       {"a.jpg", "b.jpg"}, {{"--overwrite", ""}, {"--output", "out"}}, ""},
      {{"--convert", "bmp", "--output=out", "--", "--overwrite"}, A::Mode, "--convert", "bmp",
       {"--overwrite"}, {{"--output", "out"}}, ""},
      // A value that looks like an option is still the value.
      {{"--convert", "bmp", "--output", "--weird", "a.jpg"}, A::Mode, "--convert", "bmp", {"a.jpg"},
       {{"--output", "--weird"}}, ""},
      {{"--slideshow", "a.jpg", "--interval", "5"}, A::Mode, "--slideshow", "", {"a.jpg"}, {{"--interval", "5"}}, ""},
      // Help and version win over anything else on the line.
      {{"a.jpg", "-h"}, A::Help, "", "", {}, {}, ""},
      {{"--convert", "png", "--help"}, A::Help, "", "", {}, {}, ""},
      {{"--bogus", "--version"}, A::Version, "", "", {}, {}, ""},
      {{"--", "--help"}, A::Browse, "", "", {"--help"}, {}, ""},
      // Malformed lines: one complaint, the first in argument order.
      {{"--convert", "bmp", "--slideshow", "a.jpg"}, A::Error, "", "", {}, {},
       "--convert and --slideshow cannot be used together"},
      {{"--convert", "bmp", "a.jpg", "--convert", "gif"}, A::Error, "", "", {}, {}, "--convert is given twice"},
      {{"--bogus", "a.jpg"}, A::Error, "", "", {}, {}, "unknown option '--bogus'"},
      {{"-x", "a.jpg"}, A::Error, "", "", {}, {}, "unknown option '-x'"},
      {{"--overwrite", "a.jpg"}, A::Error, "", "", {}, {}, "--overwrite needs --convert"},
      {{"--output", "o", "a.jpg"}, A::Error, "", "", {}, {}, "--output needs --convert or --print"},
      {{"--slideshow", "--overwrite", "a.jpg"}, A::Error, "", "", {}, {}, "--overwrite is not an option of --slideshow"},
      {{"--convert", "png", "a.jpg"}, A::Error, "", "", {}, {}, "unknown format 'png'"},
      {{"a.jpg", "--convert"}, A::Error, "", "", {}, {}, "--convert needs a value"},
      {{"--convert", "bmp", "a.jpg", "--output"}, A::Error, "", "", {}, {}, "--output needs a value"},
      {{"--convert", "bmp", "--overwrite=yes", "a.jpg"}, A::Error, "", "", {}, {}, "--overwrite takes no value"},
      {{"--slideshow=fast", "a.jpg"}, A::Error, "", "", {}, {}, "--slideshow takes no value"},
      {{"--convert", "bmp", "--output", "notes.txt", "a.jpg"}, A::Error, "", "", {}, {}, "notes.txt is not a folder"},
      {{"--convert", "bmp"}, A::Error, "", "", {}, {}, "--convert needs at least one FILE"},
      {{"--convert", "bmp", "--", "--"}, A::Mode, "--convert", "bmp", {"--"}, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(joined(row.args));
    const TParsedCommandLine parsed = ParseCommandLine(row.args);
    EXPECT_EQ(parsed.action, row.action);
    EXPECT_EQ(parsed.error, row.error);
    if (row.action == A::Mode) {
      ASSERT_NE(parsed.mode, nullptr);
      EXPECT_EQ(parsed.mode->name, row.mode);
      EXPECT_EQ(parsed.line.mode, row.mode);
      EXPECT_EQ(parsed.line.modeValue, row.modeValue);
    } else {
      EXPECT_EQ(parsed.mode, nullptr);
    }
    if (row.action == A::Mode || row.action == A::Browse) {
      EXPECT_EQ(parsed.line.files, row.files);
      EXPECT_EQ(parsed.line.options, row.options);
    }
  }
}

TEST(CommandLine, TheLastValueOfAnOptionCounts) {
  registerModes();
  const TParsedCommandLine parsed =
      ParseCommandLine({"--convert", "bmp", "--output", "one", "a.jpg", "--output", "two"});
  ASSERT_EQ(parsed.action, TCommandLineAction::Mode);
  EXPECT_EQ(parsed.line.Value("--output"), "two");
  EXPECT_TRUE(parsed.line.Has("--output"));
  EXPECT_FALSE(parsed.line.Has("--overwrite"));
  EXPECT_EQ(parsed.line.Value("--overwrite", "no"), "no");
}

TEST(CommandLine, UsageIsAssembledFromTheModes) {
  registerModes();
  const std::string usage = CommandLineUsage();
  EXPECT_EQ(usage.rfind("usage: lumeno [FILE | FOLDER]\n", 0), 0u) << usage;
  for (const char* line : {"       lumeno --convert FMT [options] FILE...\n",
                           "       lumeno --slideshow [--interval S] FILE...\n", "       lumeno --print FILE...\n",
                           "       lumeno --help | --version\n", "--convert: converts\n", "  --output DIR  into DIR\n"})
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  EXPECT_EQ(usage.back(), '\n');
}
