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

// Anything but a regular file is refused at once with its own reason: a
// FIFO would block the open until a writer came.
TEST(ReadWholeFile, FifosAndDevicesAreRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.file("f.jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, std::string("/dev/zero")}) {
    try {
      ReadWholeFile(name);
      ADD_FAILURE() << name << " was read";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + name + "\". Not a regular file");
    }
  }
  try {
    ReadWholeFile(dir.path().string());
    ADD_FAILURE() << "a folder was read";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
}

// A link as target is replaced by a new file (the link's own target is left
// alone), which gets a new file's mode rather than the mode of what the
// link led to; a link leading nowhere is replaced the same way.
TEST(WriteFileAtomically, ALinkIsReplacedByANewFileWithTheUmasksMode) {
  TempDir dir;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string kept = dir.file("kept.bmp");
  lumeno::test::WriteFileBytes(kept, TBytes{9});
  ::chmod(kept.c_str(), 0600);
  ASSERT_EQ(::symlink("kept.bmp", dir.file("link.bmp").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.bmp", dir.file("dangling.bmp").c_str()), 0);
  for (const char* name : {"link.bmp", "dangling.bmp"}) {
    WriteFileAtomically(dir.file(name), TBytes{1, 2});
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
  }
  EXPECT_EQ(ReadWholeFile(kept), TBytes{9});
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.bmp"));
}

// The longest names a folder takes can be written: the temporary name's
// stem is shortened, between characters, to leave room for its 8 bytes.
TEST(WriteFileAtomically, NamesUpToTheLimitAreWritten) {
  TempDir dir;
  for (const std::string& name : {std::string(255, 'x'), std::string(248, 'y'), std::string(252, 'z') + "\xC3\xA9",
                                  std::string(247, 'w') + "\xE2\x82\xAC"}) {
    SCOPED_TRACE(name.size());
    WriteFileAtomically(dir.file(name), TBytes{5});
    EXPECT_EQ(ReadWholeFile(dir.file(name)), TBytes{5});
    const std::string pattern = fs::path(TemporaryFilePattern(dir.file(name))).filename().string();
    EXPECT_LE(pattern.size(), 255u);
    EXPECT_EQ(pattern.substr(pattern.size() - 7), ".XXXXXX");
    // The stem is the name's beginning, whole characters only.
    const std::string stem = pattern.substr(1, pattern.size() - 8);
    EXPECT_EQ(name.compare(0, stem.size(), stem), 0);
    EXPECT_TRUE(stem.empty() || (std::uint8_t(stem.back()) & 0xC0) != 0xC0) << "cut inside a character";
    EXPECT_TRUE(stem.size() == name.size() || (std::uint8_t(name[stem.size()]) & 0xC0) != 0x80);
  }
  EXPECT_EQ(entriesIn(dir.path()), 4u);
}
