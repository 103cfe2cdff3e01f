#include "convert/commandline.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <sstream>

#include "core/settings.h"
#include "core/settingsoptions.h"
#include "core/wordlists.h"
#include "convert/batchengine.h"
#include "convert/transforms.h"

namespace lumeno {

namespace {

namespace fs = std::filesystem;

// One printed line per file, whatever the text holds: the readers' messages
// may run over several lines, and a file name may hold control characters.
std::string oneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  bool lastWasBreak = false;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      if (!lastWasBreak && !line.empty() && line.back() != ' ') line += ' ';
      lastWasBreak = true;
      continue;
    }
    lastWasBreak = false;
    const auto u = static_cast<unsigned char>(c);
    line += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  while (!line.empty() && line.back() == ' ' && lastWasBreak) line.pop_back();  // a break at the very end
  return line;
}

// "12/50 files, 3.1 s" on a terminal, rewritten in place and erased before
// every printed line so that the lines stay whole.
class TProgressLine {
 public:
  TProgressLine(std::ostream& terminal, std::size_t total, bool shown)
      : terminal_(terminal), total_(total), shown_(shown), start_(std::chrono::steady_clock::now()) {}
  void Erase() {
    if (shown_ && drawn_) terminal_ << "\r\033[K" << std::flush;
    drawn_ = false;
  }
  void Draw(std::size_t done) {
    if (!shown_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char text[96];
    std::snprintf(text, sizeof text, "\r\033[K%zu/%zu files, %.1f s", done, total_, seconds);
    terminal_ << text << std::flush;
    drawn_ = true;
  }

 private:
  std::ostream& terminal_;
  std::size_t total_;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

TConvertDefaults ConvertDefaultsFromSettings(const TSettings& saved) {
  TConvertDefaults defaults;
  defaults.jpegQuality = saved.jpegquality;
  defaults.gifColours = saved.gifcolours;
  defaults.gifDither = saved.gifdither;
  defaults.webpQuality = saved.webpquality;
  defaults.webpLossless = saved.webplossless;
  defaults.decode = DecodeOptionsFor(saved);
  return defaults;
}

int RunConvertCommand(const TCommandLine& line, const TConvertDefaults& defaults, std::ostream& out,
                      std::ostream& err, bool progress) {
  TBatchOptions options;
  ParseConvertFormat(line.modeValue, options.format);
  options.decode = defaults.decode;
  options.jobs = line.Integer("--jobs", DefaultJobCount());
  const int gifColours = line.Integer("--gif-palette", defaults.gifColours);
  const int gifDither = line.Integer("--gif-dither", defaults.gifDither);
  options.encode.jpegQuality = line.Integer("--jpeg-quality", defaults.jpegQuality);
  options.encode.webpQuality = line.Integer("--webp-quality", defaults.webpQuality);
  options.encode.webpLossless = line.Has("--webp-lossless") || defaults.webpLossless;
  // Resize, turn and invert, in that order, through the editor's own functions.
  line.Size("--resize", options.transforms.width, options.transforms.height);
  if (line.Has("--filter")) options.transforms.filter = FindResampleFilter(line.Value("--filter"));
  options.transforms.rotateDegrees = line.Integer("--rotate", 0);
  options.transforms.invert = line.Has("--invert");
  // Like the browser's raster view, a grey-scale reader writes grey JPEGs.
  options.encode.jpegGray = defaults.decode.jpegGray;
  // The settings hold list positions; the reduction methods count from 1. A
  // saved value outside the lists keeps the writer's own default there (as
  // quick convert does) rather than name a method that does not exist.
  if (const auto reduction = GIFReductionSetting(gifColours)) options.encode.gifReduction = *reduction;
  if (const auto dither = GIFDitherSetting(gifDither)) options.encode.gifDither = *dither;

  std::string folder = line.Value("--output");
  std::string folderProblem;
  if (!folder.empty()) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) folderProblem = "output folder '" + folder + "' does not exist";
    if (folder.back() != '/') folder += '/';
  }
  const std::vector<std::string> targets = BatchTargetNames(line.files, folder, options.format);

  // Kept targets are decided before the run: no row of it writes another's name.
  const bool overwrite = line.Has("--overwrite");
  std::vector<TBatchItem> work;
  std::vector<std::size_t> rowOf;  // work index -> file index
  for (std::size_t i = 0; i < line.files.size(); ++i) {
    std::error_code ec;
    if (folderProblem.empty() && !overwrite && fs::exists(targets[i], ec)) continue;
    if (folderProblem.empty()) {
      work.push_back({line.files[i], targets[i]});
      rowOf.push_back(i);
    }
  }

  int passed = 0, failed = 0;
  std::size_t printed = 0;  // files reported so far, in the order given
  TProgressLine progressLine(err, line.files.size(), progress);
  auto reportUpTo = [&](std::size_t end) {  // the rows before `end` that did not run
    for (; printed < end; ++printed) {
      if (!folderProblem.empty()) {
        err << oneLine("failed " + line.files[printed] + ": " + folderProblem) << "\n";
        ++failed;
      } else {
        out << oneLine("skipped " + line.files[printed] + ": " + targets[printed] +
                       " already exists (use --overwrite)")
            << "\n";
      }
    }
  };
  TBatchCallbacks callbacks;
  callbacks.finished = [&](std::size_t index, const TBatchOutcome& outcome) {
    progressLine.Erase();
    const std::size_t row = rowOf[index];
    reportUpTo(row);
    if (outcome.converted) {
      out << oneLine("converted " + line.files[row] + " -> " + targets[row]) << "\n";
      ++passed;
    } else {
      err << oneLine("failed " + line.files[row] + ": " + outcome.error) << "\n";
      ++failed;
    }
    printed = row + 1;
    out.flush();
    err.flush();
    progressLine.Draw(printed);
  };
  callbacks.idle = [&] { progressLine.Draw(printed); };
  // The GUI application is made here, on the main thread, and only when a
  // file is drawn to be read.
  if (std::any_of(work.begin(), work.end(), [](const TBatchItem& item) { return DecodingNeedsGui(item.source); }))
    EnsureGuiApplication();
  RunBatch(work, options, callbacks);
  progressLine.Erase();
  reportUpTo(line.files.size());
  // The closing line keeps its fixed form for scripts that read it.
  out << passed << " passed, " << failed << " failed\n";
  out.flush();
  return failed ? 1 : 0;
}

int RunConvertCommand(const std::vector<std::string>& args, const TConvertDefaults& defaults,
                      std::ostream& out, std::ostream& err) {
  RegisterConvertCommandLine();
  const TParsedCommandLine parsed = ParseCommandLine(args);
  if (parsed.action != TCommandLineAction::Mode || parsed.line.mode != "--convert") {
    err << "lumeno: " << (parsed.error.empty() ? std::string("not a --convert command line") : parsed.error)
        << "\n";
    return kUsageErrorStatus;
  }
  return RunConvertCommand(parsed.line, defaults, out, err);
}

namespace {
std::function<void()>& applicationMaker() {
  static std::function<void()> maker;
  return maker;
}
}  // namespace

void SetGuiApplicationMaker(std::function<void()> maker) { applicationMaker() = std::move(maker); }

void EnsureGuiApplication() {
  if (applicationMaker()) applicationMaker()();
}

void RegisterConvertCommandLine() {
  TCommandLineMode mode;
  mode.name = "--convert";
  mode.takesValue = true;
  std::string formats;
  for (const std::string& name : ConvertFormatNames()) formats += (formats.empty() ? "" : "|") + name;
  mode.usage = "lumeno --convert " + formats + " [options] FILE...";
  mode.summary = "writes each FILE in the format, beside it or into --output, without a window";
  mode.checkValue = [](const std::string& value) {
    TConvertFormat format{};
    return ParseConvertFormat(value, format) ? std::string()
                                             : "unknown format '" + value + "' (" + OrList(ConvertFormatNames()) + ")";
  };
  mode.check = [](const TCommandLine& line) {
    return line.files.empty() ? std::string("--convert needs at least one FILE") : std::string();
  };
  std::vector<std::string> filters;
  for (const TResampleFilter& filter : ResampleFilters) {
    std::string name = filter.Name;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    filters.push_back(name);
  }
  TOptionSpec filter = ChoiceOption("--filter", filters, "resample the --resize with NAME", "NAME");
  filter.needs = "--resize";
  mode.options = {
      SwitchOption("--overwrite", "replace targets that exist (else they are kept)"),
      FolderOption("--output", "DIR", "write into DIR instead of beside each FILE"),
      IntegerOption("--jobs", 1, kMaxJobs, "convert so many files at once (default: the number of cores)"),
      IntegerOption("--gif-palette", 0, int(kGIFPaletteSettings.size()) - 1,
                    "GIF palette, as listed in the preferences (default: saved)"),
      IntegerOption("--gif-dither", 0, int(kGIFDitherSettings.size()) - 1,
                    "GIF ditherer, as listed in the preferences (default: saved)"),
      IntegerOption("--jpeg-quality", 0, 100, "JPEG quality (default: saved)"),
      IntegerOption("--webp-quality", 0, 100, "WebP quality, or effort when lossless (default: saved)"),
      SwitchOption("--webp-lossless", "write lossless WebP (default: saved)"),
      SizeOption("--resize", 1, kMaxResizeSide, "resize each picture to W x H pixels before writing"),
      filter,
      ChoiceOption("--rotate", {"90", "180", "270"}, "turn each picture clockwise by so many degrees"),
      SwitchOption("--invert", "invert each picture's colours"),
  };
  mode.lazyApplication = true;
  mode.runHeadless = [](const TCommandLine& line, std::ostream& out, std::ostream& err) {
    // Headless: the saved settings give the defaults, no window is made.
    TSettings saved;
    ReadSettings(saved);
    const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
    return RunConvertCommand(line, ConvertDefaultsFromSettings(saved), out, err, terminal);
  };
  RegisterCommandLineMode(std::move(mode));
}

}  // namespace lumeno
