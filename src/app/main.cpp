// Program entry. The command line is parsed here, against every mode; help,
// the version, a malformed line and a conversion of photos (--convert with no
// icon or metafile among its files) are answered here on the engine alone.
// Everything else is the program with its windows, in a library loaded only
// then, so that a small job does not pay for loading and starting the window
// libraries.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "convert/batchengine.h"
#include "convert/commandline.h"
#include "core/commandmodes.h"
#include "core/windowmodes.h"

namespace {

// The folder of the running program, from /proc/self/exe; empty if unknown.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string exe(path, std::size_t(n));
  const auto slash = exe.find_last_of('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

int runWithWindows(int argc, char** argv) {
  const std::string folder = programFolder();
  // Beside the program in a build, under lib/lumeno in an installation.
  const std::vector<std::string> candidates = {folder + "/liblumeno_window.so",
                                               folder + "/../lib/lumeno/liblumeno_window.so"};
  std::string errors;
  for (const std::string& candidate : candidates) {
    if (::access(candidate.c_str(), F_OK) != 0) continue;
    void* library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      errors = ::dlerror();
      break;
    }
    using TWindowMain = int (*)(int, char**);
    const auto windowMain = reinterpret_cast<TWindowMain>(::dlsym(library, "LumenoWindowMain"));
    if (!windowMain) {
      errors = candidate + " has no program in it";
      break;
    }
    return windowMain(argc, argv);
  }
  std::fprintf(stderr, "lumeno: cannot load the program's window library%s%s\n", errors.empty() ? "" : ": ",
               errors.empty() ? " (liblumeno_window.so is missing beside the program)" : errors.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumeno;
  // Every mode is declared here, so that help, the version and a malformed
  // line are answered without loading the windows; only the conversion's
  // runner is in the program itself, the others come with the windows.
  RegisterConvertCommandLine();
  RegisterWindowModeDeclarations();
  const TParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto answered = AnswerCommandLine(parsed, std::cout, std::cerr)) return *answered;
  const bool drawsNothing =
      parsed.action == TCommandLineAction::Mode && parsed.mode->runHeadless && parsed.mode->name == "--convert" &&
      std::none_of(parsed.line.files.begin(), parsed.line.files.end(),
                   [](const std::string& file) { return DecodingNeedsGui(file); });
  if (!drawsNothing) return runWithWindows(argc, argv);
  return parsed.mode->runHeadless(parsed.line, std::cout, std::cerr);
}
