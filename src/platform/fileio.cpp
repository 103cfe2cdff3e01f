#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/errors.h"

namespace lumeno {

namespace {

// The umask as the kernel reports it, which reading through umask() cannot
// do without setting it for a moment for every thread.
mode_t readUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return mode_t(mask & 0777);
  }
  // No /proc: this runs while the library loads, before any thread of ours.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

const mode_t kStartUmask = readUmask();

}  // namespace

mode_t NewFileMode() { return 0666 & ~kStartUmask; }

int OpenRegularFile(const std::string& fileName, std::string& error) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int cause = 0;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    cause = errno;
  } else if (S_ISDIR(st.st_mode)) {
    cause = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    cause = EINVAL;
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  if (fd >= 0) ::close(fd);
  error = "Cannot open file \"" + fileName + "\". " + (cause == EINVAL ? "Not a regular file" : std::strerror(cause));
  errno = cause;
  return -1;
}

TBytes ReadWholeFile(const std::string& fileName) {
  std::string error;
  const int fd = OpenRegularFile(fileName, error);
  if (fd < 0) throw EFOpenError(error);
  struct stat st {};
  ::fstat(fd, &st);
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

std::string TemporaryFilePattern(const std::string& fileName) {
  namespace fs = std::filesystem;
  const fs::path target(fileName);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string stem = target.filename().string();
  // "." before and ".XXXXXX" after: 8 bytes more than the name, which a long
  // name has no room for; cut between characters, not inside one.
  constexpr std::size_t kRoom = NAME_MAX - 8;
  if (stem.size() > kRoom) {
    std::size_t cut = kRoom;
    while (cut > 0 && (std::uint8_t(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  return (folder / ("." + stem + ".XXXXXX")).string();
}

void WriteFileAtomically(const std::string& fileName, ByteSpan data) {
  // Renaming over a file succeeds whatever its permissions, so refuse a
  // target the user may not write, as writing it in place would.
  {
    struct stat existing {};
    if (::stat(fileName.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) &&
        ::access(fileName.c_str(), W_OK) != 0)
      throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  }
  std::string pattern = TemporaryFilePattern(fileName);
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
  // Keep the permissions an existing file had. A new file, and one that
  // takes the place of a link (the rename replaces the link, not what it
  // leads to), gets the usual 0666 less the umask.
  struct stat st {};
  const bool replacing = ::lstat(fileName.c_str(), &st) == 0;
  const mode_t mode = replacing && S_ISREG(st.st_mode) ? st.st_mode & 07777 : NewFileMode();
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
