#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/errors.h"

namespace lumeno {

namespace {

std::string openError(const std::string& fileName, int err) {
  return "Cannot open file \"" + fileName + "\". " + std::strerror(err);
}

}  // namespace

TBytes ReadWholeFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(openError(fileName, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw EFOpenError(openError(fileName, err ? err : EINVAL));
  }
  TBytes data;
  data.reserve(std::size_t(st.st_size));
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw EInOutError("Error reading \"" + fileName + "\". " + std::strerror(err));
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return data;
}

void WriteFileAtomically(const std::string& fileName, ByteSpan data) {
  namespace fs = std::filesystem;
  const fs::path target(fileName);
  // Renaming over a file succeeds whatever its permissions, so refuse a
  // target the user may not write, as writing it in place would.
  {
    struct stat existing {};
    if (::stat(fileName.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) &&
        ::access(fileName.c_str(), W_OK) != 0)
      throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  auto fail = [&](const char* what) {
    const int err = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    throw EInOutError(std::string(what) + " \"" + fileName + "\". " + std::strerror(err));
  };
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Error writing");
    }
    done += std::size_t(n);
  }
  // Keep the permissions an existing target had; new files get the usual 0666 & ~umask.
  struct stat st {};
  mode_t mode;
  const bool replacing = ::stat(fileName.c_str(), &st) == 0;
  if (replacing) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) fail("Error writing");
  // Flush before the rename only when it replaces a file: then a crash between
  // the two must not leave the old content gone and the new one unwritten.
  // A new name has nothing to lose, and a flush per file halves the speed of a
  // batch into an empty folder.
  if (replacing && ::fsync(fd) != 0) fail("Error writing");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    throw EInOutError("Error writing \"" + fileName + "\". " + std::strerror(err));
  }
  if (::rename(pattern.c_str(), fileName.c_str()) != 0) {
    const int err = errno;
    ::unlink(pattern.c_str());
    throw EInOutError("Error writing \"" + fileName + "\". " + std::strerror(err));
  }
}

}  // namespace lumeno
