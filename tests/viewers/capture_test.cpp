// Screen capture's rules: the file numbering, the output folder text, the
// dragged selection and the preview layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "test_support.h"
#include "viewers/capture.h"

namespace lumeno {
namespace {

struct NumberCase {
  const char* what;
  std::set<int> present;  // capture<N>.bmp files in the folder
  int counter;
  int expected;
};

TEST(NextCaptureNumber, FollowsTheCounterOrRestartsAtOne) {
  const NumberCase cases[] = {
      {"first capture into an empty folder", {}, 0, 1},
      {"second capture", {1}, 1, 2},
      {"third capture", {1, 2}, 2, 3},
      {"file 1 deleted, counter's file present: upward", {2}, 2, 3},
      {"counter's file gone: restart at 1", {1, 3}, 2, 2},
      {"counter's file gone, 1 free", {3}, 2, 1},
      {"restart skips present files", {1, 2, 4}, 5, 3},
      {"folder already full from an earlier run", {1, 2, 3}, 0, 4},
      {"counter 0 with a capture0 file", {0, 1}, 0, 2},
  };
  for (const NumberCase& c : cases) {
    std::vector<std::string> asked;
    const auto exists = [&](const std::string& path) {
      asked.push_back(path);
      for (int n : c.present)
        if (path == "out/capture" + std::to_string(n) + ".bmp") return true;
      return false;
    };
    EXPECT_EQ(NextCaptureNumber("out/", "capture", c.counter, exists), c.expected) << c.what;
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "out/capture" + std::to_string(c.counter) + ".bmp") << c.what;
  }
}

TEST(NextCaptureNumber, OnRealFilesAndTheRunCounter) {
  test::TempDir dir;
  const std::string folder = CaptureFolderText(dir.path().string());
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  CaptureCounter() = 0;
  EXPECT_EQ(WriteCaptureFile(image, folder, "shot"), folder + "shot1.bmp");
  EXPECT_EQ(WriteCaptureFile(image, folder, "shot"), folder + "shot2.bmp");
  EXPECT_EQ(CaptureCounter(), 2);
  std::filesystem::remove(folder + "shot1.bmp");
  EXPECT_EQ(WriteCaptureFile(image, folder, "shot"), folder + "shot3.bmp");
  std::filesystem::remove(folder + "shot3.bmp");
  EXPECT_EQ(WriteCaptureFile(image, folder, "shot"), folder + "shot1.bmp");
  const TBytes bmp = test::ReadFileBytes(folder + "shot1.bmp");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[18], 3);  // width
  EXPECT_EQ(bmp[22], 2);  // height
  EXPECT_EQ(bmp[28], 24);  // bits per pixel
  EXPECT_EQ(bmp[54], 30);  // blue of the first pixel
  CaptureCounter() = 0;
}

TEST(CaptureFileName, FolderPrefixNumberAndExtension) {
  EXPECT_EQ(CaptureFileName("", "capture", 1), "capture1.bmp");
  EXPECT_EQ(CaptureFileName("/tmp/shots/", "p", 12), "/tmp/shots/p12.bmp");
}

TEST(CaptureFolderText, OneSlashAppended) {
  EXPECT_EQ(CaptureFolderText("/home/ann/shots"), "/home/ann/shots/");
  EXPECT_EQ(CaptureFolderText("/home/ann/shots/"), "/home/ann/shots/");
  EXPECT_EQ(CaptureFolderText("/"), "/");
  EXPECT_EQ(CaptureFolderText(""), "");
}

TEST(CaptureSelection, EitherDragDirectionGivesTheSameRectangle) {
  const QRect forward = CaptureSelection(QPoint(10, 20), QPoint(110, 70));
  const QRect backward = CaptureSelection(QPoint(110, 70), QPoint(10, 20));
  EXPECT_EQ(forward, QRect(10, 20, 100, 50));
  EXPECT_EQ(backward, forward);
  EXPECT_EQ(CaptureSelection(QPoint(110, 20), QPoint(10, 70)), forward);
  EXPECT_TRUE(CaptureSelectionValid(forward));
  EXPECT_FALSE(CaptureSelectionValid(CaptureSelection(QPoint(5, 5), QPoint(5, 40))));  // no width
  EXPECT_FALSE(CaptureSelectionValid(CaptureSelection(QPoint(5, 5), QPoint(40, 5))));  // no height
  EXPECT_FALSE(CaptureSelectionValid(CaptureSelection(QPoint(5, 5), QPoint(5, 5))));
}

struct LayoutCase {
  int zoom;
  QSize picture, area;
  TCapturePreviewLayout expected;
};

TEST(CapturePreviewLayout, ZoomsFitAndStretch) {
  const QSize area(400, 300);
  const LayoutCase cases[] = {
      {0, {101, 53}, area, {false, true, false, {505, 265}}},  // 500%
      {3, {101, 53}, area, {false, true, false, {202, 106}}},  // 200%
      {4, {101, 53}, area, {false, true, false, {101, 53}}},   // 100%
      {5, {101, 53}, area, {false, true, false, {75, 39}}},    // 75%: (W div 4) x 3
      {6, {101, 53}, area, {false, true, false, {50, 26}}},    // 50%
      {7, {101, 53}, area, {false, true, false, {25, 13}}},    // 25%
      {8, {101, 53}, area, {false, true, false, {10, 5}}},     // 10%
      // To Fit: smaller than the area less 4 pixels stays natural...
      {9, {396, 296}, area, {false, false, false, {396, 296}}},
      // ...one pixel more goes to the aspect-fitting image.
      {9, {397, 296}, area, {true, false, false, {397, 296}}},
      {9, {1280, 1024}, area, {true, false, false, {1280, 1024}}},
      {10, {101, 53}, area, {false, false, true, {400, 300}}},  // Stretch
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(CapturePreviewLayoutFor(c.zoom, c.picture, c.area), c.expected) << kCaptureZooms[c.zoom];
  }
}

}  // namespace
}  // namespace lumeno
