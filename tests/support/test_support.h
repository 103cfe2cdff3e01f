#pragma once
// Helpers every test program shares: where the fixtures are, temporary folders.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "byte_builder.h"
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
