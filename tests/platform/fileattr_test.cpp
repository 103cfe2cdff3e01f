#include "platform/fileattr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;

void makeFile(const std::string& path, std::size_t size) {
  const TBytes data(size, 0x5A);
  test::WriteFileBytes(path, data);
}

// The attribute word as an ordinary user sees it. Root may write anything,
// so under root the word is taken in a child that gave up its rights.
int attrAsUser(const std::string& path) {
  if (::geteuid() != 0) return FileGetAttr(path);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(FileGetAttr(path));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileAttr, AttributeWords) {
  test::TempDir dir;
  // Other users must be able to reach the entries for the unprivileged child.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  makeFile(dir.file("plain.jpg"), 10);
  makeFile(dir.file("readonly.jpg"), 10);
  ::chmod(dir.file("readonly.jpg").c_str(), 0444);
  makeFile(dir.file(".hidden.jpg"), 10);
  ::chmod(dir.file(".hidden.jpg").c_str(), 0666);
  makeFile(dir.file(".hidden-readonly"), 10);
  ::chmod(dir.file(".hidden-readonly").c_str(), 0444);
  makeFile(dir.file("mine"), 10);
  ::chmod(dir.file("mine").c_str(), 0666);  // writable by everyone
  fs::create_directory(dir.file("folder"));
  ::chmod(dir.file("folder").c_str(), 0777);
  fs::create_directory(dir.file(".config"));
  ::chmod(dir.file(".config").c_str(), 0777);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
  ::chmod(dir.file("pipe").c_str(), 0666);
  fs::create_symlink(dir.file("mine"), dir.file("link-to-file"));
  fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));

  struct Case {
    const char* name;
    int attr;
  };
  const Case cases[] = {
      {"mine", faArchive},
      {"readonly.jpg", faReadOnly | faArchive},
      {".hidden.jpg", faHidden | faArchive},
      {".hidden-readonly", faHidden | faReadOnly | faArchive},
      {"folder", faDirectory},
      {".config", faHidden | faDirectory},
      {"pipe", faSysFile},
      {"link-to-file", faArchive},
      {"dangling", faSysFile | faReadOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(attrAsUser(dir.file(c.name)), c.attr);
  }
  // The owner may write its own 0644 file.
  EXPECT_EQ(FileGetAttr(dir.file("plain.jpg")), faArchive);
  EXPECT_EQ(FileGetAttr(dir.file("absent")), 0);
}

TEST(FileAttr, FindFileInfoFillsNameSizeAndTime) {
  test::TempDir dir;
  makeFile(dir.file("photo.tif"), 12345);
  fs::create_directory(dir.file("sub"));
  fs::create_symlink(dir.file("photo.tif"), dir.file("alias"));
  ::mkfifo(dir.file("pipe").c_str(), 0600);

  TSearchRec rec;
  ASSERT_TRUE(FindFileInfo(dir.file("photo.tif"), rec));
  EXPECT_EQ(rec.Name, "photo.tif");
  EXPECT_EQ(rec.Size, 12345);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("photo.tif").c_str(), &st), 0);
  EXPECT_EQ(rec.Time, std::int64_t(st.st_mtime));

  ASSERT_TRUE(FindFileInfo(dir.file("alias"), rec));
  EXPECT_EQ(rec.Name, "alias");  // the link's own name, the target's facts
  EXPECT_EQ(rec.Size, 12345);

  ASSERT_TRUE(FindFileInfo(dir.file("sub") + "/", rec));
  EXPECT_EQ(rec.Name, "sub");
  EXPECT_EQ(rec.Size, 0);
  EXPECT_TRUE(rec.Attr & faDirectory);

  ASSERT_TRUE(FindFileInfo(dir.file("pipe"), rec));
  EXPECT_EQ(rec.Size, 0);

  rec.Name = "unchanged";
  EXPECT_FALSE(FindFileInfo(dir.file("absent"), rec));
  EXPECT_EQ(rec.Name, "unchanged");
}

TEST(FileAttr, StatusPanelTextOfEveryWord) {
  const std::pair<int, const char*> table[] = {
      {0, "(none)"}, {1, "R"},      {2, "H"},       {3, "R H"},      {4, "S"},      {5, "R S"},
      {6, "H S"},    {7, "R H S"},  {16, "D"},      {32, "A"},       {33, "R A"},   {34, "H A"},
      {35, "R H A"}, {36, "S A"},   {37, "R S A"},  {38, "H S A"},   {39, "R H S A"},
  };
  for (int word = 0; word < 256; ++word) {
    SCOPED_TRACE(word);
    std::string expected;
    for (const auto& [w, text] : table) {
      if (w == word) expected = text;
    }
    EXPECT_EQ(AttributeWordText(word), expected);  // "" = leave the panel as it was
  }
  EXPECT_EQ(AttributeWordText(128), "");
}

}  // namespace
}  // namespace lumeno
