// The search page's matching, listing and opening, on folders built here.
#include "app/filesearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <filesystem>

#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

QStringList L(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* n : names) list << QString::fromUtf8(n);
  return list;
}

struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(MatchesSearchPattern, WildcardsLiteralsAndCase) {
  const MatchCase cases[] = {
      {"abc", "a*c", true},          {"abc", "a?c", true},
      {"ac", "a?c", false},          {"abcbc", "a*bc", true},
      {"abcbd", "a*bc", false},      {"", "*", true},
      {"a", "", false},              {"", "", true},
      {"ABC.JPG", "abc.jpg", true},  {"a.b", "*.*", true},
      {"ab", "*.*", false},          {"[x].gif", "[x].gif", true},
      {"x.gif", "[x].gif", false},   {"aXbXc", "*X*X*", true},
      {"mississippi", "m*iss*ppi", true}, {"mississippi", "m*iss*ppx", false},
      {".hidden.bmp", "*", true},    {"holiday.jpg", "holi*", true},
      {"xholiday.jpg", "holi*", false}, {"photo.jpg", "photo", false},
      {"Ärger.jpg", "ärger.jpg", true},  {"abc", "abc*", true},
      {"abc", "abcd*", false},       {"a.jpeg", "*.jpg", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesSearchPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
        << c.name << " against " << c.pattern;
}

TEST(MatchesSearchPattern, ManyStarsAgainstALongNameStillAnswer) {
  // A backtracking matcher that recurses per star would not come back from this.
  const QString name = QString(4000, QLatin1Char('a')) + QStringLiteral(".gif");
  QString pattern;
  for (int i = 0; i < 30; ++i) pattern += QStringLiteral("*a");
  pattern += QStringLiteral("b");
  EXPECT_FALSE(MatchesSearchPattern(name, pattern));
  EXPECT_TRUE(MatchesSearchPattern(name, QStringLiteral("*a*a*a*a*a*a*a*a*.gif")));
}

TEST(IsSearchableName, AcceptedExtensionsCompareLowerCased) {
  const std::pair<const char*, bool> cases[] = {
      {"a.pcx", true},  {"a.ico", true},   {"a.icl", true},     {"a.jfif", true},  {"a.jpeg", true},
      {"a.jpg", true},  {"a.gif", true},   {"a.bmp", true},     {"a.tif", true},   {"a.tiff", true},
      {"A.JPG", true},  {"B.TiFf", true},  {"a.wmf", false},    {"a.emf", false},  {"a.png", true},
      {"a.WEBP", true}, {"a.heic", true},  {"a.heif", true},    {"a.avif", true},  {"a.jxl", true},
      {"a.psd", false},
      {"a.tif.txt", false}, {"a.txt.tif", true}, {"noext", false}, {"a.", false},  {"a.tiffx", false},
  };
  for (const auto& [name, accepted] : cases)
    EXPECT_EQ(IsSearchableName(QString::fromUtf8(name)), accepted) << name;
}

class SearchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Holiday.jpg", "holiday2.gif", "HOLI.JPG", ".hidden.bmp", "notes.txt", "draw.wmf",
                             "draw.emf", "a.pcx", "b.tif", "photo.tiff", "c.jfif", "d.jpeg", "e.ico", "f.icl",
                             "noext", "weird[1].jpg", "zeta.BMP"})
      touch(dir.file(name));
    fs::create_directory(dir.path() / "x.jpg");  // a folder with an image's name
    fs::create_directory(dir.path() / "other");
    touch(dir.file("other/far.gif"));
    touch(dir.file("other/far.txt"));
    fs::create_directory_symlink(dir.path() / "other", dir.path() / "dirlink.gif");
    fs::create_symlink(dir.path() / "a.pcx", dir.path() / "filelink.pcx");
    ASSERT_EQ(::mkfifo(dir.file("pipe.gif").c_str(), 0600), 0);  // a special file, never opened
    folder = QString::fromStdString(dir.path().string());
  }
  static void touch(const std::string& path) { test::WriteFileBytes(path, TBytes{1, 2, 3}); }
  QStringList search(const char* pattern) const { return SearchFileNames(folder, QString::fromUtf8(pattern)); }

  TempDir dir;
  QString folder;
};

TEST_F(SearchFolder, PatternsListTheAcceptedFilesSortedWithoutRegardToCase) {
  const QStringList everything =
      L({".hidden.bmp", "a.pcx", "b.tif", "c.jfif", "d.jpeg", "e.ico", "f.icl", "filelink.pcx", "HOLI.JPG",
         "Holiday.jpg", "holiday2.gif", "photo.tiff", "pipe.gif", "weird[1].jpg", "zeta.BMP"});
  const std::pair<const char*, QStringList> cases[] = {
      {"Holiday.jpg", L({"Holiday.jpg"})},
      {"holiday.jpg", L({"Holiday.jpg"})},
      // A plain word finds the names that hold it, in any case.
      {"Holiday", L({"Holiday.jpg", "holiday2.gif"})},
      {"oli", L({"HOLI.JPG", "Holiday.jpg", "holiday2.gif"})},
      {".JP", L({"d.jpeg", "HOLI.JPG", "Holiday.jpg", "weird[1].jpg"})},
      {"[1]", L({"weird[1].jpg"})},
      {"far", L({})},  // in the other folder only
      {"notes.txt", L({})},
      {"holi*", L({"HOLI.JPG", "Holiday.jpg", "holiday2.gif"})},
      {"*.*", everything},
      {"*", everything},
      {"*.jpg", L({"HOLI.JPG", "Holiday.jpg", "weird[1].jpg"})},
      {"?.pcx", L({"a.pcx"})},
      {"weird[1].jpg", L({"weird[1].jpg"})},
      {"x.jpg", L({})},        // the folder
      {"dirlink.gif", L({})},  // a link to a folder is a folder
      {"*.wmf", L({})},
      {"", L({})},
      {"nothing*", L({})},
  };
  for (const auto& [pattern, expected] : cases)
    EXPECT_EQ(search(pattern), expected) << "pattern \"" << pattern << "\"";
}

TEST_F(SearchFolder, APathInThePatternSearchesThatFolder) {
  EXPECT_EQ(search("other/*"), L({"far.gif"}));
  EXPECT_EQ(search("./other/f*.gif"), L({"far.gif"}));
  EXPECT_EQ(search("other/ar"), L({"far.gif"})) << "a word after a path: names there that hold it";
  const QString absolute = folder + QStringLiteral("/other/*.*");
  EXPECT_EQ(SearchFileNames(QStringLiteral("/"), absolute), L({"far.gif"}));
  EXPECT_EQ(SearchFileNames(folder + QStringLiteral("/other"), QStringLiteral("../holi*")),
            L({"HOLI.JPG", "Holiday.jpg", "holiday2.gif"}));
}

TEST_F(SearchFolder, MalformedPatternsListNothing) {
  for (const char* pattern : {"other/", "*/far.gif", "oth?r/*", "missing/*", "/no/such/folder/*.gif"})
    EXPECT_TRUE(search(pattern).isEmpty()) << pattern;
  EXPECT_TRUE(SearchFileNames(folder, QStringLiteral("a") + QChar(0) + QStringLiteral("*")).isEmpty());
}

TEST_F(SearchFolder, AClickedResultOpensOnlyAFileOfThatNameInTheFolderShown) {
  EXPECT_EQ(SearchResultPath(folder, QStringLiteral("Holiday.jpg")), QDir(folder).filePath("Holiday.jpg"));
  EXPECT_EQ(SearchResultPath(folder, QStringLiteral("gone.jpg")), QString());
  EXPECT_EQ(SearchResultPath(folder, QStringLiteral("x.jpg")), QString());  // a folder is no file
  EXPECT_EQ(SearchResultPath(folder, QString()), QString());

  // Listed from another folder, opened from this one only when it is here too.
  ASSERT_EQ(search("other/*"), L({"far.gif"}));
  EXPECT_EQ(SearchResultPath(folder, QStringLiteral("far.gif")), QString());
  touch(dir.file("far.gif"));
  EXPECT_EQ(SearchResultPath(folder, QStringLiteral("far.gif")), QDir(folder).filePath("far.gif"));
}

}  // namespace
}  // namespace lumeno
