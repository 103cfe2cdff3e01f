// Slide-show list files: line splitting, the written layout, round trips, and
// the dialog's lists with the enabling each operation leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "test_support.h"
#include "viewers/slideshow.h"
#include "viewers/ssf.h"
#include "controls/textlines.h"

namespace lumeno {
namespace {

using test::TempDir;

TBytes bytesOf(const std::string& text) { return TBytes(text.begin(), text.end()); }
std::string textOf(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(SlideShowFile, AnyLineEndIsRead) {
  struct Case {
    std::string data;
    QStringList lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},            // last line without an end
      {"a\n\r\nb\r\r\n", {"a", "", "b", ""}},  // LF, CR LF, lone CR then CR LF
      {"\r\n\r\n", {"", ""}},
      {"/p/\xc3\xa9t\xc3\xa9.jpg\n", {QString::fromUtf8("/p/\xc3\xa9t\xc3\xa9.jpg")}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(bytesOf(c.data)), c.lines) << c.data;
}

// A line longer than any path (a 100 MB line once took 1.6 GB) reads as its
// first 4,096 bytes, cut between characters, and "…": an entry that no file
// has the name of. Lines at the bound read as they are.
TEST(SlideShowFile, LinesLongerThanAnyPathAreCut) {
  const std::string atBound(kMaxListLineBytes, 'p');
  // "é" across the bound: the cut falls before it.
  const std::string across = std::string(kMaxListLineBytes - 1, 'q') + "\xc3\xa9" + std::string(100000, 'r');
  const QStringList lines = SplitTextLines(bytesOf(atBound + "\r\n" + across + "\nnext\n"));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QString::fromStdString(atBound));
  EXPECT_EQ(lines[1], QString(int(kMaxListLineBytes - 1), 'q') + QChar(0x2026));
  EXPECT_EQ(lines[2], "next");

  TempDir dir;
  const std::string list = dir.file("long.ssf");
  const std::string text = "/a.jpg\r\nfirst\r\n" + std::string(10u << 20, '/') + "\r\n \r\n";
  test::WriteFileBytes(list, bytesOf(text));
  const QStringList read = ReadSlideShowFile(list);
  ASSERT_EQ(read.size(), 4);
  EXPECT_EQ(read[2].size(), int(kMaxListLineBytes) + 1);
}

TEST(SlideShowFile, WrittenAsPairsOfCrLfLinesWithASpaceForAMissingDescription) {
  EXPECT_EQ(textOf(FormatSlideShowFile({"/a/one.jpg", "/a/two.bmp", "/a/three.gif"}, {"First", ""})),
            "/a/one.jpg\r\nFirst\r\n/a/two.bmp\r\n\r\n/a/three.gif\r\n \r\n");
  EXPECT_EQ(textOf(FormatSlideShowFile({}, {})), "");
}

TEST(SlideShowFile, RoundTripsThroughTheDialogLists) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string data;
    QStringList paths, descriptions;
    std::string savedAgain;
  };
  const Case cases[] = {
      {"even.ssf", "/x/a.jpg\r\nA beach\r\n/x/b.jpg\r\n\r\n", {"/x/a.jpg", "/x/b.jpg"}, {"A beach", ""},
       "/x/a.jpg\r\nA beach\r\n/x/b.jpg\r\n\r\n"},
      // An odd line count: the last entry has no description and gets " " when saved.
      {"odd.ssf", "/x/a.jpg\r\nA\r\n/x/b.jpg\r\n", {"/x/a.jpg", "/x/b.jpg"}, {"A"},
       "/x/a.jpg\r\nA\r\n/x/b.jpg\r\n \r\n"},
      {"lf.ssf", "/x/a.jpg\nA\n/x/b.jpg\nB", {"/x/a.jpg", "/x/b.jpg"}, {"A", "B"},
       "/x/a.jpg\r\nA\r\n/x/b.jpg\r\nB\r\n"},
  };
  for (const Case& c : cases) {
    const std::string file = dir.file(c.name);
    test::WriteFileBytes(file, bytesOf(c.data));
    TSlideShowList list;
    list.Open(ReadSlideShowFile(file));
    EXPECT_EQ(list.paths, c.paths) << c.name;
    EXPECT_EQ(list.names, QStringList({"a.jpg", "b.jpg"})) << c.name;
    EXPECT_EQ(list.descriptions, c.descriptions) << c.name;
    WriteSlideShowFile(file, list.paths, list.descriptions);
    EXPECT_EQ(textOf(test::ReadFileBytes(file)), c.savedAgain) << c.name;
  }
}

TEST(SlideShowFile, FailuresAreRaisedAndLeaveTheOldFile) {
  TempDir dir;
  EXPECT_THROW(ReadSlideShowFile(dir.file("missing.ssf")), EFOpenError);
  // Written over an existing list in one piece; a folder that does not exist fails cleanly.
  const std::string file = dir.file("list.ssf");
  test::WriteFileBytes(file, bytesOf("old\r\n"));
  EXPECT_ANY_THROW(WriteSlideShowFile(dir.file("no/such/folder/list.ssf"), {"a"}, {}));
  WriteSlideShowFile(file, {"/n.jpg"}, {"N"});
  EXPECT_EQ(textOf(test::ReadFileBytes(file)), "/n.jpg\r\nN\r\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file left behind";
}

TSlideButtons buttons(bool remove, bool clear, bool preview, bool start, bool save, bool description) {
  TSlideButtons b;
  b.remove = remove;
  b.clear = clear;
  b.preview = preview;
  b.start = start;
  b.save = save;
  b.description = description;
  return b;
}

TEST(SlideShowList, AddSortsOnlyIntoAnEmptyList) {
  TSlideShowList list;
  list.Add({"/p/b.jpg", "/p/C.jpg", "/P/a.jpg", "/p/a.bmp"});
  EXPECT_EQ(list.paths, QStringList({"/p/a.bmp", "/P/a.jpg", "/p/b.jpg", "/p/C.jpg"}));
  EXPECT_EQ(list.names, QStringList({"a.bmp", "a.jpg", "b.jpg", "C.jpg"}));
  EXPECT_EQ(list.descriptions, QStringList({"", "", "", ""}));
  list.Add({"/z/z.jpg", "/a/a.jpg"});
  EXPECT_EQ(list.paths, QStringList({"/p/a.bmp", "/P/a.jpg", "/p/b.jpg", "/p/C.jpg", "/z/z.jpg", "/a/a.jpg"}));
}

TEST(SlideShowList, EnablingAfterEachOperation) {
  const TSlideButtons none = buttons(false, false, false, false, false, false);
  const TSlideButtons allButStart = buttons(true, true, true, false, true, true);
  const TSlideButtons all = buttons(true, true, true, true, true, true);

  TSlideShowList list;
  EXPECT_EQ(list.buttons, none);
  list.Add({});  // the file dialog was cancelled
  EXPECT_EQ(list.buttons, none);
  list.Add({"/a.jpg"});
  EXPECT_EQ(list.buttons, allButStart) << "one entry added: Start needs two";
  list.Add({"/b.jpg", "/c.jpg"});
  EXPECT_EQ(list.buttons, all);
  list.Remove(0);
  EXPECT_EQ(list.buttons, all);
  EXPECT_EQ(list.paths, QStringList({"/b.jpg", "/c.jpg"}));
  list.Remove(1);
  EXPECT_EQ(list.buttons, allButStart);
  list.Remove(5);  // nothing there
  EXPECT_EQ(list.Count(), 1);
  list.Remove(0);
  EXPECT_EQ(list.buttons, none);

  // A list file of two lines holds one entry, yet Start is enabled.
  list.Open({"/only.jpg", "Only"});
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.buttons, all);
  list.Open({"/only.jpg"});
  EXPECT_EQ(list.buttons, allButStart);
  EXPECT_TRUE(list.descriptions.isEmpty());
  list.Open({});
  EXPECT_EQ(list.buttons, none);
  list.Add({"/a.jpg", "/b.jpg"});
  list.Clear();
  EXPECT_EQ(list.buttons, none);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.names.isEmpty() && list.descriptions.isEmpty());
}

TEST(SlideShowList, RemovingAnEntryWithoutDescriptionKeepsTheOthersInStep) {
  TSlideShowList list;
  list.Open({"/a.jpg", "A", "/b.jpg", "B", "/c.jpg"});
  list.Remove(2);
  EXPECT_EQ(list.descriptions, QStringList({"A", "B"}));
  list.Remove(0);
  EXPECT_EQ(list.paths, QStringList({"/b.jpg"}));
  EXPECT_EQ(list.descriptions, QStringList({"B"}));
}

}  // namespace
}  // namespace lumeno
