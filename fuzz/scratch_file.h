#pragma once
// A per-process scratch file for fuzz targets whose code under test reads
// a file by name.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumeno::fuzz {

inline std::string ScratchFile(const char* suffix) { return "/tmp/lumeno-fuzz-" + std::to_string(::getpid()) + suffix; }

// Writes the input to the scratch file; false when it cannot.
inline bool WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data, size) == ssize_t(size);
  ::close(fd);
  return ok;
}

}  // namespace lumeno::fuzz
