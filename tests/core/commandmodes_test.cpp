// The one command-line parser, against a set of modes shaped like the
// program's: one taking a value with options of its own, two switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/commandmodes.h"
#include "test_support.h"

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
  convert.options = {SwitchOption("--overwrite", "replace"), FolderOption("--output", "DIR", "into DIR")};
  convert.runHeadless = [](const TCommandLine&, std::ostream&, std::ostream&) { return 0; };
  RegisterCommandLineMode(convert);

  TCommandLineMode slideshow;
  slideshow.name = "--slideshow";
  slideshow.usage = "lumeno --slideshow [--interval S] FILE...";
  slideshow.options = {TextOption("--interval", "S", "")};
  slideshow.runInBrowser = [](TBrowserContext&, const TCommandLine&) {};
  RegisterCommandLineMode(slideshow);

  TCommandLineMode print;
  print.name = "--print";
  print.usage = "lumeno --print FILE...";
  print.options = {TextOption("--output", "DIR", "")};
  RegisterCommandLineMode(print);
}

// Makes `folder` current for the object's lifetime.
class TCurrentFolder {
 public:
  explicit TCurrentFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~TCurrentFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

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
  // "notes.txt", a file that is no folder, in the current folder.
  test::TempDir dir;
  const TCurrentFolder here(dir.path());
  test::WriteFileBytes(dir.file("notes.txt"), TBytes{'x'});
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

TEST(ParseSizeValue, TakesWxHWithinTheRange) {
  int w = 0, h = 0;
  EXPECT_TRUE(ParseSizeValue("600x400", 1, 65535, w, h));
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 400);
  EXPECT_TRUE(ParseSizeValue("1X65535", 1, 65535, w, h));
  EXPECT_EQ(h, 65535);
  for (const char* bad : {"0x5", "5x0", "65536x2", "600", "x400", "600x", "-1x5", "+5x5", "5x5x5", "5 x5", "",
                          "99999999999x5"})
    EXPECT_FALSE(ParseSizeValue(bad, 1, 65535, w, h)) << bad;
}

// Each kind of value, checked as its declaration says; the complaint names
// the option and what it takes.
TEST(OptionSpec, EachKindChecksItsValue) {
  test::TempDir dir;
  test::WriteFileBytes(dir.file("notes.txt"), TBytes{'x'});
  const std::string notes = dir.file("notes.txt");
  struct Row {
    TOptionSpec spec;
    std::string value;
    std::string complaint;  // "" when the value is taken
  };
  const Row rows[] = {
      {IntegerOption("--jobs", 1, 256, ""), "1", ""},
      {IntegerOption("--jobs", 1, 256, ""), "256", ""},
      {IntegerOption("--jobs", 1, 256, ""), "0", "--jobs needs 1 to 256, not '0'"},
      {IntegerOption("--jobs", 1, 256, ""), "257", "--jobs needs 1 to 256, not '257'"},
      {IntegerOption("--jobs", 1, 256, ""), "4.5", "--jobs needs 1 to 256, not '4.5'"},
      {IntegerOption("--jobs", 1, 256, ""), "", "--jobs needs 1 to 256, not ''"},
      {IntegerOption("--q", 0, 100, ""), "-1", "--q needs 0 to 100, not '-1'"},
      {IntegerOption("--q", 0, 100, ""), "99999999999", "--q needs 0 to 100, not '99999999999'"},
      {ChoiceOption("--rotate", {"90", "180", "270"}, ""), "180", ""},
      {ChoiceOption("--rotate", {"90", "180", "270"}, ""), "45", "--rotate needs 90, 180 or 270, not '45'"},
      {ChoiceOption("--paper", {"A4", "Letter"}, "", "NAME"), "letter", ""},
      {ChoiceOption("--paper", {"A4", "Letter"}, "", "NAME"), "A99", "--paper needs A4 or Letter, not 'A99'"},
      {FolderOption("--output", "DIR", ""), dir.path().string(), ""},
      {FolderOption("--output", "DIR", ""), dir.file("not-yet"), ""},  // a missing folder is the runner's to report
      {FolderOption("--output", "DIR", ""), notes, notes + " is not a folder"},
      {FolderOption("--output", "DIR", ""), "", "--output needs a folder"},
      {FileOption("--pdf", "OUT.pdf", ""), "o.pdf", ""},
      {FileOption("--pdf", "OUT.pdf", ""), "", "--pdf needs a file name"},
      {SizeOption("--resize", 1, 65535, ""), "10x20", ""},
      {SizeOption("--resize", 1, 65535, ""), "big", "--resize needs WxH, each 1 to 65535, not 'big'"},
      {TextOption("--prefix", "P", ""), "", ""},
      {TextOption("--prefix", "P", ""), "any thing", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(row.spec.Check(row.value), row.complaint) << row.spec.name << " " << row.value;
}

// The help lines and the parsed values come from the declarations.
TEST(OptionSpec, HelpAndParsedValuesFollowTheKind) {
  TCommandLineMode mode;
  mode.name = "--draw";
  mode.usage = "lumeno --draw FILE";
  mode.summary = "draws";
  TOptionSpec filter = ChoiceOption("--filter", {"box", "b-spline", "mitchell"}, "smooth with NAME", "NAME");
  filter.needs = "--resize";
  mode.options = {IntegerOption("--quality", 0, 100, "how good"), SizeOption("--resize", 1, 9999, "to W x H"),
                  filter, ChoiceOption("--turn", {"90", "270"}, "turn"), SwitchOption("--invert", "invert")};
  RegisterCommandLineMode(mode);

  const std::string usage = CommandLineUsage();
  for (const char* line : {"\n--draw: draws\n", "  --quality 0-100  how good\n", "  --resize WxH     to W x H\n",
                           "  --filter NAME    smooth with NAME: box, b-spline or mitchell\n",
                           "  --turn 90|270    turn\n", "  --invert         invert\n"})
    EXPECT_NE(usage.find(line), std::string::npos) << line << "\nin:\n" << usage;

  TParsedCommandLine parsed = ParseCommandLine(
      {"--draw", "a.bmp", "--quality=7", "--resize", "30X40", "--filter", "B-Spline", "--turn", "270", "--invert"});
  ASSERT_EQ(parsed.action, TCommandLineAction::Mode) << parsed.error;
  EXPECT_EQ(parsed.line.Integer("--quality", 50), 7);
  int w = 0, h = 0;
  EXPECT_TRUE(parsed.line.Size("--resize", w, h));
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 40);
  EXPECT_EQ(parsed.line.Value("--filter"), "b-spline") << "a choice as the declaration spells it";
  EXPECT_EQ(parsed.line.Integer("--turn", 0), 270);
  EXPECT_TRUE(parsed.line.Has("--invert"));

  parsed = ParseCommandLine({"--draw", "a.bmp"});
  EXPECT_EQ(parsed.line.Integer("--quality", 50), 50);
  EXPECT_FALSE(parsed.line.Size("--resize", w, h));

  parsed = ParseCommandLine({"--draw", "a.bmp", "--filter", "box"});
  EXPECT_EQ(parsed.action, TCommandLineAction::Error);
  EXPECT_EQ(parsed.error, "--filter needs --resize");
  parsed = ParseCommandLine({"--draw", "a.bmp", "--filter", "box", "--resize", "2x2"});
  EXPECT_EQ(parsed.action, TCommandLineAction::Mode) << "the option it needs may come after it";
}

TEST(CommandLineUsage, LongHelpWrapsUnderItsColumn) {
  TCommandLineMode mode;
  mode.name = "--paint";
  mode.summary = "paints";
  std::vector<std::string> papers;
  for (int i = 0; i <= 40; ++i) papers.push_back("Paper" + std::to_string(i));
  mode.options = {ChoiceOption("--paper", papers, "the paper", "NAME"), SwitchOption("--x", "x")};
  RegisterCommandLineMode(mode);
  const std::string usage = CommandLineUsage();
  std::size_t start = 0;
  std::string text;  // the --paper help, its lines joined again
  bool inPaper = false;
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    const std::string line = usage.substr(start, end - start);
    EXPECT_LE(line.size(), 79u) << line;
    if (line.rfind("  --paper NAME  ", 0) == 0) {
      inPaper = true;
      text = line.substr(16);
    } else if (inPaper && line.rfind(std::string(16, ' '), 0) == 0) {
      text += " " + line.substr(16);
    } else {
      inPaper = false;
    }
    start = end + 1;
  }
  std::string expected = "the paper: ";
  for (int i = 0; i <= 40; ++i) expected += "Paper" + std::to_string(i) + (i == 39 ? " or " : i == 40 ? "" : ", ");
  EXPECT_EQ(text, expected);
}

// Help, the version and usage errors are answered without running anything.
TEST(AnswerCommandLine, HelpVersionAndErrors) {
  registerModes();
  struct Row {
    std::vector<std::string> args;
    std::optional<int> status;
    std::string out, err;  // err: the whole text; out: its start
  } rows[] = {
      {{"--help"}, 0, "usage: lumeno [FILE | FOLDER]\n", ""},
      {{"--version"}, 0, "Lumeno ", ""},
      {{"--bogus"}, 2, "", "lumeno: unknown option '--bogus' (see lumeno --help)\n"},
      {{"a.jpg"}, std::nullopt, "", ""},
      {{"--convert", "bmp", "a.jpg"}, std::nullopt, "", ""},
  };
  for (const Row& row : rows) {
    std::ostringstream out, err;
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine(row.args), out, err), row.status) << joined(row.args);
    EXPECT_EQ(out.str().substr(0, row.out.size()), row.out) << joined(row.args);
    if (row.out.empty()) EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), row.err);
  }
}
