#include "convert/commandline.h"

#include <charconv>
#include <filesystem>
#include <ostream>

#include "controls/settingsoptions.h"

namespace lumeno {

namespace {

bool parseInt(const std::string& text, int low, int high, int& value) {
  int v = 0;
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, v);
  if (result.ec != std::errc() || result.ptr != end || v < low || v > high) return false;
  value = v;
  return true;
}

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

}  // namespace

std::string ConvertUsage() {
  return "usage: lumeno --convert bmp|jpg|gif|tif [--overwrite] [--output DIR]\n"
         "                [--gif-palette 0-7] [--gif-dither 0-6] [--jpeg-quality 0-100] FILE...\n";
}

int RunConvertCommand(const std::vector<std::string>& args, const TConvertDefaults& defaults,
                      std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  TConvertFormat format{};
  bool overwrite = false;
  std::string outputFolder;
  int jpegQuality = defaults.jpegQuality;
  int gifColours = defaults.gifColours;
  int gifDither = defaults.gifDither;
  std::vector<std::string> files;

  auto usageError = [&](const std::string& message) {
    err << "lumeno: " << message << "\n" << ConvertUsage();
    return 2;
  };

  if (args.size() < 2 || args[0] != "--convert") return usageError("--convert needs a format");
  if (!ParseConvertFormat(args[1], format)) return usageError("unknown format '" + args[1] + "'");
  bool optionsEnded = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (optionsEnded || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--overwrite") {
      overwrite = true;
    } else if (a == "--output") {
      const std::string* v = value();
      if (!v || v->empty()) return usageError("--output needs a folder");
      outputFolder = *v;
    } else if (a == "--gif-palette") {
      const std::string* v = value();
      if (!v || !parseInt(*v, 0, 7, gifColours)) return usageError("--gif-palette needs 0 to 7");
    } else if (a == "--gif-dither") {
      const std::string* v = value();
      if (!v || !parseInt(*v, 0, 6, gifDither)) return usageError("--gif-dither needs 0 to 6");
    } else if (a == "--jpeg-quality") {
      const std::string* v = value();
      if (!v || !parseInt(*v, 0, 100, jpegQuality)) return usageError("--jpeg-quality needs 0 to 100");
    } else {
      return usageError("unknown option '" + a + "'");
    }
  }
  if (files.empty()) return usageError("no files to convert");

  if (!outputFolder.empty()) {
    std::error_code ec;
    if (!fs::is_directory(outputFolder, ec)) {
      err << "lumeno: output folder '" << outputFolder << "' does not exist\n";
      return 2;
    }
  }

  TEncodeOptions encode;
  encode.jpegQuality = jpegQuality;
  // Like the browser's raster view, a grey-scale reader writes grey JPEGs.
  encode.jpegGray = defaults.decode.jpegGray;
  // The settings hold list positions; the reduction methods count from 1. A
  // saved value outside the lists keeps the writer's own default there (as
  // quick convert does) rather than name a method that does not exist.
  if (const auto reduction = GIFReductionSetting(gifColours)) encode.gifReduction = *reduction;
  if (const auto dither = GIFDitherSetting(gifDither)) encode.gifDither = *dither;

  int passed = 0, failed = 0;
  for (const std::string& source : files) {
    std::string target = ReplaceExtension(source, ConvertExtension(format));
    if (!outputFolder.empty())
      target = (fs::path(outputFolder) / fs::path(target).filename()).string();
    std::error_code ec;
    if (!overwrite && fs::exists(target, ec)) {
      out << oneLine("skipped " + source + ": " + target + " already exists (use --overwrite)") << "\n";
      continue;
    }
    try {
      const TBitmap bitmap = DecodeImageFile(source, defaults.decode);
      EncodeImageFile(bitmap, format, target, encode);
      out << oneLine("converted " + source + " -> " + target) << "\n";
      ++passed;
    } catch (const std::exception& e) {
      out << oneLine("failed " + source + ": " + e.what()) << "\n";
      ++failed;
    }
  }
  // Kept targets are reported on their own lines; the closing line keeps its
  // fixed form for scripts that read it.
  out << passed << " passed, " << failed << " failed\n";
  return failed ? 1 : 0;
}

}  // namespace lumeno
