// Start-up as the saved settings shape it, and the file list's place for a
// file its mask leaves out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "app/filelists.h"
#include "app/mainfrm.h"
#include "controls/rasterview.h"
#include "core/settings.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace lumeno {
namespace {

using test::GuiTest;
using test::Settle;
using test::TempDir;

void writeBitmap(const std::string& path, int width, int height) {
  TBitmap b(width, height);
  b.SaveToFile(path);
}

class Startup : public GuiTest {
 protected:
  void TearDown() override {
    window_.reset();
    GuiTest::TearDown();
  }
  Tmainfrm& start() {
    window_ = std::make_unique<Tmainfrm>();
    window_->SelectStartupFile({});
    window_->show();
    Settle();
    return *window_;
  }
  std::unique_ptr<Tmainfrm> window_;
};

TEST_F(Startup, JpegColoursZeroDecodesWithSixteenColours) {
  TSettings stored;
  stored.jpegcolours = 0;
  WriteSettings(stored);
  Tmainfrm& b = start();
  EXPECT_EQ(b.JPEGImage1->JPEG().NumOfColors(), TNumOfColors::_16);
}

// "Remember Filename" off: the file shown at the last close stays closed,
// though its name is still stored.
TEST_F(Startup, ShowfileOffDoesNotReopenTheLastFile) {
  const std::string last = folder_.file("last.bmp");
  writeBitmap(last, 5, 4);
  TSettings stored;
  stored.filename = last;
  stored.showfile = true;
  WriteSettings(stored);
  EXPECT_EQ(start().FileListBox1->FileName().toStdString(), last) << "the stored name reopens while on";
  window_.reset();

  stored.showfile = false;
  WriteSettings(stored);
  Tmainfrm& b = start();
  EXPECT_TRUE(b.FileListBox1->FileName().isEmpty());
  EXPECT_EQ(b.RasterPicture().Width(), 0) << "nothing was loaded";
}

// A file the mask excludes, selected by name, is listed at its sorted place
// among the others (case aside), not at an end.
TEST(FileListOutsideTheMask, SitsAtItsSortedPlace) {
  TempDir folder;
  for (const char* name : {"a.bmp", "C.bmp", "e.bmp"}) writeBitmap(folder.file(name), 1, 1);
  for (const char* name : {"b.txt", "D.txt"}) test::WriteFileBytes(folder.file(name), TBytes{'x'});
  const struct {
    const char* name;
    QStringList listed;
    int row;
  } rows[] = {
      {"b.txt", {"a.bmp", "b.txt", "C.bmp", "e.bmp"}, 1},
      {"D.txt", {"a.bmp", "C.bmp", "D.txt", "e.bmp"}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TFileListBox list;
    list.SetMask("*.bmp;");
    list.SetDirectory(QString::fromStdString(folder.path().string()));
    ASSERT_EQ(list.Items(), (QStringList{"a.bmp", "C.bmp", "e.bmp"}));
    list.SetFileName(QString::fromStdString(folder.file(row.name)));
    EXPECT_EQ(list.Items(), row.listed);
    EXPECT_EQ(list.ItemIndex(), row.row);
    EXPECT_EQ(list.FileName().toStdString(), folder.file(row.name));
  }
}

}  // namespace
}  // namespace lumeno
