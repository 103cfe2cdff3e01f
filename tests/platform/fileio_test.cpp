// Whole-file reads and the temporary-file writes every save goes through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/fileio.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace lumeno;
using lumeno::test::TempDir;

namespace {

std::size_t entriesIn(const fs::path& folder) {
  return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(WriteFileAtomically, WritesNewAndReplacesOldKeepingItsPermissions) {
  TempDir dir;
  const std::string file = dir.file("picture.bmp");
  WriteFileAtomically(file, TBytes{1, 2, 3});
  EXPECT_EQ(ReadWholeFile(file), (TBytes{1, 2, 3}));
  ::chmod(file.c_str(), 0640);
  WriteFileAtomically(file, TBytes{4, 5});
  EXPECT_EQ(ReadWholeFile(file), (TBytes{4, 5}));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file is left";
}

TEST(WriteFileAtomically, MissingFolderAndFolderInTheWayFail) {
  TempDir dir;
  EXPECT_THROW(WriteFileAtomically(dir.file("missing/x.bmp"), TBytes{1}), EFOpenError);
  fs::create_directory(dir.path() / "taken.bmp");
  EXPECT_THROW(WriteFileAtomically(dir.file("taken.bmp"), TBytes{1}), Exception);
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken.bmp"));
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// A file the user may not write stays as it is, although the folder would
// let a rename replace it. Root may write anything, so the check runs as an
// unprivileged user in a child process.
TEST(WriteFileAtomically, ReadOnlyTargetIsRefusedAndKept) {
  TempDir dir;
  const std::string file = dir.file("keep.bmp");
  lumeno::test::WriteFileBytes(file, TBytes{7, 7, 7});
  ::chmod(file.c_str(), 0444);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(20);
    try {
      WriteFileAtomically(file, TBytes{1});
    } catch (const EFOpenError&) {
      _exit(0);
    } catch (...) {
      _exit(11);
    }
    _exit(10);  // replaced
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lumeno::test::ReadFileBytes(file), (TBytes{7, 7, 7}));
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(ReadWholeFile, MissingFileAndFolderRaiseTheOpenError) {
  TempDir dir;
  EXPECT_THROW(ReadWholeFile(dir.file("absent")), EFOpenError);
  EXPECT_THROW(ReadWholeFile(dir.path().string()), EFOpenError);
  lumeno::test::WriteFileBytes(dir.file("empty"), TBytes{});
  EXPECT_TRUE(ReadWholeFile(dir.file("empty")).empty());
}
