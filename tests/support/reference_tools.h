#pragma once
// Runs the third-party tools the tests compare against (ImageMagick, libtiff-tools,
// the HEIF and JPEG XL tools).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/types.h"

namespace lumeno::test {

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command, or nothing when it fails.
inline std::optional<TBytes> RunCommand(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  TBytes out;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The image as 8-bit R, G, B triples decoded by ImageMagick.
inline std::optional<TBytes> MagickRgb(const std::string& file) {
  return RunCommand("convert " + ShellQuote(file) + " -depth 8 rgb:-");
}
// The same with alpha: R, G, B, A quadruples (straight alpha).
inline std::optional<TBytes> MagickRgba(const std::string& file) {
  return RunCommand("convert " + ShellQuote(file) + " -depth 8 rgba:-");
}
// Runs a command for its effect; true when it exits with 0.
inline bool RunQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace lumeno::test
