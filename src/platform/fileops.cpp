#include "platform/fileops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fileio.h"

namespace lumeno {

namespace {

bool fail(std::string* error, int err, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// Copies `src` into a fresh temporary file in `dst`'s folder; returns its
// name, or "" with `error` set. The temporary file is complete and synced.
std::string copyToTemporary(const std::string& src, const std::string& dst, std::string* error) {
  // O_NONBLOCK so that a fifo named as source cannot hang the open.
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    fail(error, errno, "Cannot open \"" + src + "\"");
    return "";
  }
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(in);
    fail(error, err, "Cannot copy \"" + src + "\"");
    return "";
  }
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  std::string temp = TemporaryFilePattern(dst);
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    fail(error, err, "Cannot create a file beside \"" + dst + "\"");
    return "";
  }
  auto abandon = [&](int err) {
    ::close(in);
    ::close(out);
    ::unlink(temp.c_str());
    fail(error, err, "Cannot copy \"" + src + "\" to \"" + dst + "\"");
    return std::string();
  };
  static constexpr std::size_t kChunk = 1 << 16;
  char buffer[kChunk];
  for (;;) {
    const ssize_t n = ::read(in, buffer, kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    if (n == 0) break;
    if (!writeAll(out, buffer, std::size_t(n))) return abandon(errno);
  }
  if (::fchmod(out, st.st_mode & 07777) != 0) return abandon(errno);
  if (::fsync(out) != 0) return abandon(errno);
  ::close(in);
  if (::close(out) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    fail(error, err, "Cannot copy \"" + src + "\" to \"" + dst + "\"");
    return "";
  }
  return temp;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool CopyFileOverwrite(const std::string& src, const std::string& dst, std::string* error) {
  struct stat target {};
  if (::stat(dst.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return fail(error, EISDIR, "Cannot replace \"" + dst + "\"");
    // A file the user may not write is read-only to us too, though the
    // folder would let a rename replace it.
    if (::access(dst.c_str(), W_OK) != 0) return fail(error, errno, "Cannot replace \"" + dst + "\"");
  }
  const std::string temp = copyToTemporary(src, dst, error);
  if (temp.empty()) return false;
  if (::rename(temp.c_str(), dst.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(error, err, "Cannot replace \"" + dst + "\"");
  }
  return true;
}

namespace detail {

bool MoveByLink(const std::string& src, const std::string& dst, std::string* error) {
  if (::link(src.c_str(), dst.c_str()) != 0) {
    const int err = errno;
    if (err == EEXIST || err == EXDEV || err == ENOENT) {
      return fail(error, err, "Cannot move \"" + src + "\" to \"" + dst + "\"");
    }
    // No hard links here (or a directory): check, then rename. Not atomic,
    // but the only way left on such a file system.
    if (exists(dst)) return fail(error, EEXIST, "Cannot move \"" + src + "\" to \"" + dst + "\"");
    if (::rename(src.c_str(), dst.c_str()) != 0) {
      return fail(error, errno, "Cannot move \"" + src + "\" to \"" + dst + "\"");
    }
    return true;
  }
  if (::unlink(src.c_str()) != 0) {
    const int err = errno;
    ::unlink(dst.c_str());
    return fail(error, err, "Cannot remove \"" + src + "\"");
  }
  return true;
}

bool MoveByCopy(const std::string& src, const std::string& dst, std::string* error) {
  if (exists(dst)) return fail(error, EEXIST, "Cannot move \"" + src + "\" to \"" + dst + "\"");
  const std::string temp = copyToTemporary(src, dst, error);
  if (temp.empty()) return false;
  // Both names are now on one file system: bring the copy in without replacing.
  if (!MoveByLink(temp, dst, error)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::unlink(src.c_str()) != 0) {
    // A move that leaves two files is a copy; undo it and report the failure.
    const int err = errno;
    ::unlink(dst.c_str());
    return fail(error, err, "Cannot remove \"" + src + "\"");
  }
  return true;
}

}  // namespace detail

bool MoveFileNoReplace(const std::string& src, const std::string& dst, std::string* error) {
  if (!exists(src)) return fail(error, ENOENT, "Cannot move \"" + src + "\"");
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int err = errno;
  if (err == EINVAL || err == ENOSYS) return detail::MoveByLink(src, dst, error);
  if (err == EXDEV) return detail::MoveByCopy(src, dst, error);
  return fail(error, err, "Cannot move \"" + src + "\" to \"" + dst + "\"");
}

bool DeleteFileSimple(const std::string& path, std::string* error) {
  if (::unlink(path.c_str()) != 0) return fail(error, errno, "Cannot delete \"" + path + "\"");
  return true;
}

}  // namespace lumeno
