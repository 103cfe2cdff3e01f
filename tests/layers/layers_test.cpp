// The folders of src/ are layers: a file includes headers of its own folder
// and of the folders below it, never above or beside it. Reads every
// #include of src/ as text, so a wrong arrow fails here before it is built on.
// Each rule is written once, too: no function or object may be defined in two
// of the libraries, where the linker would take whichever it meets first.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reference_tools.h"

namespace {

namespace fs = std::filesystem;
namespace test = lumeno::test;

const fs::path kSource = LUMENO_SOURCE_DIR;

// platform < formats < core < controls < convert < {viewers, editing, printing, shell} < app.
// The four windows' folders share a rank and never include each other: they
// meet through the browser context.
const std::map<std::string, int> kRank = {
    {"platform", 0}, {"formats", 1}, {"core", 2},    {"controls", 3}, {"convert", 4},
    {"viewers", 5},  {"editing", 5}, {"printing", 5}, {"shell", 5},    {"app", 6},
};

struct TInclude {
  std::string file;  // relative to src/
  int line;
  std::string target;  // as written between the quotes
  bool angled;
};

std::vector<TInclude> includesOf(const fs::path& path) {
  static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<TInclude> found;
  std::ifstream in(path);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    std::smatch m;
    if (std::regex_search(text, m, directive))
      found.push_back({fs::relative(path, kSource).generic_string(), number, m[2].str(), m[1].str() == "<"});
  }
  return found;
}

std::vector<TInclude> everyInclude() {
  std::vector<TInclude> all;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    for (TInclude& include : includesOf(entry.path())) all.push_back(std::move(include));
  }
  return all;
}

std::string topFolder(const std::string& relative) { return relative.substr(0, relative.find('/')); }

// The layer a quoted include names: its first folder when that is a layer,
// else a header beside the including file (its own layer).
std::string layerOf(const TInclude& include) {
  const std::string first = topFolder(include.target);
  if (include.target.find('/') != std::string::npos && kRank.count(first)) return first;
  return topFolder(include.file);
}

// Why `include` breaks the layers, or "" when it does not.
std::string violation(const TInclude& include) {
  const std::string from = topFolder(include.file);
  const std::string to = layerOf(include);
  if (!kRank.count(from)) return {};
  if (from == to) return {};
  const int a = kRank.at(from), b = kRank.at(to);
  if (b > a) return from + " includes " + to + ", a layer above it";
  if (b == a) return from + " includes " + to + ", a layer beside it";
  return {};
}

std::string where(const TInclude& include) {
  return include.file + ":" + std::to_string(include.line) + " \"" + include.target + "\"";
}

TEST(Layers, TheRuleItselfCatchesUpAndSidewaysArrows) {
  struct Case {
    const char* file;
    const char* target;
    bool allowed;
  };
  const Case cases[] = {
      {"app/mainfrm.cpp", "core/settings.h", true},
      {"app/window/windowmain.cpp", "app/mainfrm.h", true},
      {"viewers/loupe.cpp", "convert/imageconvert.h", true},
      {"formats/gif/gifimage.cpp", "gifreader.h", true},      // beside it
      {"convert/imageconvert.cpp", "platform/bitmap.h", true},
      {"controls/settings.cpp", "app/mainfrm.h", false},       // up
      {"platform/bitmap.cpp", "formats/gif/gifimage.h", false},
      {"viewers/loupe.cpp", "editing/crop.h", false},          // sideways
      {"shell/favourites.cpp", "printing/printdlg.h", false},
      {"convert/commandline.cpp", "viewers/slideshow.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(violation({c.file, 1, c.target, false}).empty(), c.allowed) << c.file << " -> " << c.target;
}

TEST(Layers, EveryQuotedIncludeOfTheSourcePointsDown) {
  const std::vector<TInclude> all = everyInclude();
  ASSERT_GT(all.size(), 100u) << "the source folder was read: " << kSource;
  std::ostringstream wrong;
  int count = 0;
  for (const TInclude& include : all) {
    if (include.angled) continue;
    const std::string why = violation(include);
    if (!why.empty()) {
      wrong << "  " << where(include) << ": " << why << "\n";
      ++count;
    }
  }
  EXPECT_EQ(count, 0) << wrong.str();
}

TEST(Layers, EveryQuotedIncludeNamesAFileThatExists) {
  // A header named by its layer must be there: a typo would slip past the
  // arrows above by resolving to the including folder.
  std::ostringstream missing;
  for (const TInclude& include : everyInclude()) {
    if (include.angled) continue;
    const fs::path besides = kSource / fs::path(include.file).parent_path() / include.target;
    if (!fs::exists(kSource / include.target) && !fs::exists(besides)) missing << "  " << where(include) << "\n";
  }
  EXPECT_TRUE(missing.str().empty()) << missing.str();
}

TEST(Layers, CodecsUseNoQtAndThePlatformNoWidgets) {
  // The codecs and the core build and fuzz without a display; the platform's drawing
  // stand-ins use Qt's painting, never its widgets.
  static const std::set<std::string> widgets = {
      "QApplication", "QWidget",   "QDialog",   "QMainWindow", "QMessageBox", "QLabel",    "QPushButton",
      "QToolButton",  "QLineEdit", "QComboBox", "QMenu",       "QAction",     "QLayout",   "QBoxLayout",
      "QVBoxLayout",  "QHBoxLayout", "QGridLayout", "QScrollArea", "QFileDialog", "QStyle", "QtWidgets"};
  std::ostringstream wrong;
  for (const TInclude& include : everyInclude()) {
    if (!include.angled) continue;
    const std::string folder = topFolder(include.file);
    const std::string name = include.target.substr(0, include.target.find('/'));
    const bool qt = name.size() > 1 && name[0] == 'Q';
    const bool inPlatformGui = include.file.rfind("platform/gui/", 0) == 0;
    if (folder == "formats" && qt) wrong << "  " << where(include) << ": a codec includes Qt\n";
    if (folder == "core" && qt) wrong << "  " << where(include) << ": the core includes Qt\n";
    if (folder == "platform" && !inPlatformGui && qt)
      wrong << "  " << where(include) << ": the platform core includes Qt\n";
    if (inPlatformGui && widgets.count(name)) wrong << "  " << where(include) << ": a widget header\n";
  }
  EXPECT_TRUE(wrong.str().empty()) << wrong.str();
}

// ---------------------------------------------------------------- one definition

// Where a symbol is defined: "library (object file)".
using TDefinitions = std::map<std::string, std::set<std::string>>;

// Adds the strong global definitions of nm's listing of one archive
// (`nm --defined-only --extern-only`): code (T), data (D), zeroed data (B) and
// read-only data (R). Inline functions and template instances are weak (W, V)
// or unique (u) and may stand in every object that uses them.
void addStrongDefinitions(const std::string& library, const std::string& listing, TDefinitions& definitions) {
  std::istringstream lines(listing);
  std::string line, object;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == ':' && line.find(' ') == std::string::npos) {
      object = line.substr(0, line.size() - 1);
      continue;
    }
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name) || type.size() != 1) continue;
    if (std::string("TDBR").find(type[0]) == std::string::npos) continue;
    definitions[name].insert(library + " (" + object + ")");
  }
}

std::string demangled(const std::string& name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  const std::string result = status == 0 && text ? text : name;
  std::free(text);
  return result;
}

// One line per symbol defined more than once, naming every place.
std::string definedTwice(const TDefinitions& definitions) {
  std::ostringstream out;
  for (const auto& [name, places] : definitions) {
    if (places.size() < 2) continue;
    out << "  " << demangled(name) << " in";
    for (const std::string& place : places) out << " " << place;
    out << "\n";
  }
  return out.str();
}

TEST(Layers, TheDefinitionCheckCountsStrongDefinitionsOnly) {
  const std::string first =
      "\na.cpp.o:\n"
      "0000000000000010 T _ZN6lumeno14CentreOnScreenEP7QWidget\n"
      "0000000000000020 W _ZN6lumeno6inlineEv\n"
      "0000000000000000 V _ZTVN6lumeno5TBaseE\n"
      "0000000000000000 u _ZZN6lumeno5countEvE1n\n"
      "0000000000000000 D kTable\n"
      "0000000000000030 T _ZN6lumeno4onlyEv\n";
  const std::string second =
      "\nb.cpp.o:\n"
      "0000000000000040 T _ZN6lumeno14CentreOnScreenEP7QWidget\n"
      "0000000000000050 W _ZN6lumeno6inlineEv\n"
      "0000000000000000 V _ZTVN6lumeno5TBaseE\n"
      "0000000000000000 u _ZZN6lumeno5countEvE1n\n"
      "0000000000000008 B kTable\n"
      "\nc.cpp.o:\n"
      "0000000000000000 R _ZN6lumeno8kLimitsE\n"
      "0000000000000010 R _ZN6lumeno8kLimitsE\n";  // the same object listed twice: one place
  TDefinitions definitions;
  addStrongDefinitions("liba", first, definitions);
  addStrongDefinitions("libb", second, definitions);
  EXPECT_EQ(definedTwice(definitions),
            "  lumeno::CentreOnScreen(QWidget*) in liba (a.cpp.o) libb (b.cpp.o)\n"
            "  kTable in liba (a.cpp.o) libb (b.cpp.o)\n");
}

TEST(Layers, NoFunctionIsDefinedInTwoOfTheLibraries) {
  std::ifstream list(LUMENO_STATIC_LIBRARIES);
  ASSERT_TRUE(list) << "the list of libraries was written: " << LUMENO_STATIC_LIBRARIES;
  TDefinitions definitions;
  int libraries = 0;
  std::string name, path;
  while (list >> name >> path) {
    const auto listing =
        test::RunCommand(test::ShellQuote(LUMENO_NM) + " --defined-only --extern-only " + test::ShellQuote(path));
    ASSERT_TRUE(listing && !listing->empty()) << "nm read " << path;
    addStrongDefinitions(name, std::string(listing->begin(), listing->end()), definitions);
    ++libraries;
  }
  ASSERT_GT(libraries, 10) << "every library of src/ was listed";
  EXPECT_EQ(definedTwice(definitions), "");
}

}  // namespace
