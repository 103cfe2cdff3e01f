#pragma once
// Helpers every test program shares: where the fixtures are, temporary folders.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/types.h"

namespace lumeno::test {

// ../shared/fixtures/<relative>, or "" when the shared folder is absent.
std::string FixturePath(const std::string& relative);
// Skips the current test with a clear message when the fixture is absent.
#define LUMENO_REQUIRE_FIXTURE(var, relative)                                             \
  const std::string var = ::lumeno::test::FixturePath(relative);                          \
  if (var.empty()) GTEST_SKIP() << "shared fixture " << (relative)                        \
                                << " not found (../shared/fixtures is absent)"

// tests/data/<relative> in the repository.
std::string TestDataPath(const std::string& relative);
// The regular files of tests/data/<folder>, sorted, as full paths.
std::vector<std::string> TestDataFiles(const std::string& folder);

TBytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, ByteSpan data);

// Little-endian fields for files built in a test.
inline TBytes Le16(unsigned v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
inline TBytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
inline TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline void Put16(TBytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(TBytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Set16(TBytes& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void Set32(TBytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
inline std::uint32_t Get32(const TBytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// A fresh folder removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh folder for the lifetime
// of the object, so tests never touch the real settings.
class ScopedXdgHome {
 public:
  ScopedXdgHome();
  ~ScopedXdgHome();
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string oldConfig_, oldData_;
  bool hadConfig_ = false, hadData_ = false;
};

// Sets (or, given nullptr, unsets) one environment variable for the lifetime
// of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace lumeno::test
