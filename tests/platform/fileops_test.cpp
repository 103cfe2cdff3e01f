#include "platform/fileops.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;

void writeText(const std::string& path, const std::string& text) {
  test::WriteFileBytes(path, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string readText(const std::string& path) {
  const TBytes b = test::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileOps, CopyMakesOrReplacesTheTargetAndKeepsTheSource) {
  test::TempDir dir;
  const std::string big(300000, 'q');  // more than one buffer
  writeText(dir.file("a.jpg"), big);
  ::chmod(dir.file("a.jpg").c_str(), 0640);
  writeText(dir.file("old.jpg"), "previous contents, longer than none");
  fs::create_directory(dir.file("sub"));

  std::string error;
  ASSERT_TRUE(CopyFileOverwrite(dir.file("a.jpg"), dir.file("sub/new.jpg"), &error)) << error;
  EXPECT_EQ(readText(dir.file("sub/new.jpg")), big);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("sub/new.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_TRUE(CopyFileOverwrite(dir.file("a.jpg"), dir.file("old.jpg"), &error)) << error;
  EXPECT_EQ(readText(dir.file("old.jpg")), big);
  EXPECT_EQ(readText(dir.file("a.jpg")), big);

  // Onto itself: nothing is lost.
  ASSERT_TRUE(CopyFileOverwrite(dir.file("a.jpg"), dir.file("a.jpg"), &error)) << error;
  EXPECT_EQ(readText(dir.file("a.jpg")), big);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.jpg", "old.jpg", "sub"}));
  EXPECT_EQ(entries(dir.path() / "sub"), std::vector<std::string>{"new.jpg"});
}

TEST(FileOps, CopyFailuresLeaveEverythingAsItWas) {
  test::TempDir dir;
  writeText(dir.file("a.jpg"), "source");
  writeText(dir.file("keep.jpg"), "keep");
  fs::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);

  struct Case {
    const char* what;
    std::string src, dst;
  };
  const Case cases[] = {
      {"missing source", dir.file("absent"), dir.file("keep.jpg")},
      {"folder as source", dir.file("folder"), dir.file("keep.jpg")},
      {"fifo as source (must not hang)", dir.file("pipe"), dir.file("keep.jpg")},
      {"folder as target", dir.file("a.jpg"), dir.file("folder")},
      {"target in a missing folder", dir.file("a.jpg"), dir.file("nofolder/x.jpg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(CopyFileOverwrite(c.src, c.dst, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(readText(dir.file("keep.jpg")), "keep");
  EXPECT_EQ(readText(dir.file("a.jpg")), "source");
  EXPECT_TRUE(entries(dir.path() / "folder").empty());
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.jpg", "folder", "keep.jpg", "pipe"}));
}

// A write that fails part-way (a full disk; here the file-size limit) must
// leave the old target whole and no temporary file behind.
TEST(FileOps, CopyThatRunsOutOfSpaceLeavesTheOldTarget) {
  test::TempDir dir;
  writeText(dir.file("big.bin"), std::string(200000, 'b'));
  writeText(dir.file("target.bin"), "old target");
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 70000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool copied = CopyFileOverwrite(dir.file("big.bin"), dir.file("target.bin"), &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(copied);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readText(dir.file("target.bin")), "old target");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"big.bin", "target.bin"}));
}

using MoveFn = std::function<bool(const std::string&, const std::string&, std::string*)>;

struct MoveWay {
  const char* name;
  MoveFn move;
};

const MoveWay kMoveWays[] = {
    {"MoveFileNoReplace", [](auto& s, auto& d, auto* e) { return MoveFileNoReplace(s, d, e); }},
    {"by link", [](auto& s, auto& d, auto* e) { return detail::MoveByLink(s, d, e); }},
    {"by copy", [](auto& s, auto& d, auto* e) { return detail::MoveByCopy(s, d, e); }},
};

TEST(FileOps, MoveAndRenameNeverReplaceAnExistingFile) {
  for (const auto& way : kMoveWays) {
    SCOPED_TRACE(way.name);
    test::TempDir dir;
    writeText(dir.file("a.jpg"), "A");
    writeText(dir.file("b.jpg"), "B");
    std::string error;
    EXPECT_FALSE(way.move(dir.file("a.jpg"), dir.file("b.jpg"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readText(dir.file("a.jpg")), "A");
    EXPECT_EQ(readText(dir.file("b.jpg")), "B");
    // Onto itself is a move onto an existing name too.
    EXPECT_FALSE(way.move(dir.file("a.jpg"), dir.file("a.jpg"), &error));
    EXPECT_EQ(readText(dir.file("a.jpg")), "A");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  }
}

TEST(FileOps, MoveAndRenameToAFreeName) {
  for (const auto& way : kMoveWays) {
    SCOPED_TRACE(way.name);
    test::TempDir dir;
    writeText(dir.file("a.jpg"), "A");
    ::chmod(dir.file("a.jpg").c_str(), 0600);
    fs::create_directory(dir.file("sub"));
    std::string error;
    ASSERT_TRUE(way.move(dir.file("a.jpg"), dir.file("renamed.jpg"), &error)) << error;
    ASSERT_TRUE(way.move(dir.file("renamed.jpg"), dir.file("sub/moved.jpg"), &error)) << error;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"sub"});
    EXPECT_EQ(entries(dir.path() / "sub"), std::vector<std::string>{"moved.jpg"});
    EXPECT_EQ(readText(dir.file("sub/moved.jpg")), "A");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("sub/moved.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(way.move(dir.file("absent"), dir.file("x"), &error));
    EXPECT_FALSE(way.move(dir.file("sub/moved.jpg"), dir.file("nofolder/x"), &error));
    EXPECT_TRUE(fs::exists(dir.file("sub/moved.jpg")));
  }
}

// /dev/shm is usually another file system than the temporary folder.
TEST(FileOps, MoveAcrossFileSystems) {
  test::TempDir dir;
  struct stat a {}, b {};
  if (::stat(dir.path().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  const std::string other = "/dev/shm/lumeno-move-" + std::to_string(::getpid());
  fs::create_directory(other);
  writeText(dir.file("a.jpg"), "A");
  writeText(other + "/taken.jpg", "T");
  std::string error;
  EXPECT_FALSE(MoveFileNoReplace(dir.file("a.jpg"), other + "/taken.jpg", &error));
  EXPECT_EQ(readText(other + "/taken.jpg"), "T");
  EXPECT_EQ(readText(dir.file("a.jpg")), "A");
  EXPECT_TRUE(MoveFileNoReplace(dir.file("a.jpg"), other + "/a.jpg", &error)) << error;
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_EQ(readText(other + "/a.jpg"), "A");
  EXPECT_EQ(entries(other), (std::vector<std::string>{"a.jpg", "taken.jpg"}));
  fs::remove_all(other);
}

// Runs `body` as an ordinary user: in a child that gave up root's rights
// when the tests run as root. The child's exit code is the result.
int asUser(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

// A target the user may not write is not replaced, though the folder would
// let a rename do it.
TEST(FileOps, CopyDoesNotReplaceAReadOnlyTarget) {
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  writeText(dir.file("a.jpg"), "new");
  ::chmod(dir.file("a.jpg").c_str(), 0644);
  writeText(dir.file("locked.jpg"), "locked");
  ::chmod(dir.file("locked.jpg").c_str(), 0444);
  const int result = asUser([&] {
    std::string error;
    const bool copied = CopyFileOverwrite(dir.file("a.jpg"), dir.file("locked.jpg"), &error);
    return copied ? 1 : error.empty() ? 2 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readText(dir.file("locked.jpg")), "locked");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.jpg", "locked.jpg"}));
}

TEST(FileOps, DeleteRemovesFilesOnly) {
  test::TempDir dir;
  writeText(dir.file("a.jpg"), "A");
  fs::create_directory(dir.file("folder"));
  std::string error;
  EXPECT_TRUE(DeleteFileSimple(dir.file("a.jpg"), &error)) << error;
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_FALSE(DeleteFileSimple(dir.file("a.jpg"), &error));
  EXPECT_NE(error.find("a.jpg"), std::string::npos);
  EXPECT_FALSE(DeleteFileSimple(dir.file("folder"), nullptr));
  EXPECT_TRUE(fs::is_directory(dir.file("folder")));
}

}  // namespace
}  // namespace lumeno
