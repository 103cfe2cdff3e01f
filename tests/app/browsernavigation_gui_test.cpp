// Stepping through the list from the browser's view on the offscreen
// platform: the keys (and the ones left to the search box and the file list),
// Ctrl + wheel over the view, a dropped file or folder, and the decode-ahead
// giving the very picture and status bar a normal load gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QWheelEvent>
#include <filesystem>

#include "app/browsernavigation.h"
#include "app/mainfrm.h"
#include "app/zoomlayout.h"
#include "core/settings.h"
#include "convert/imageconvert.h"
#include "formats/tiff/tiff.h"
#include "gui_fixture.h"
#include "platform/bitmap.h"
#include "platform/gui/qtbitmap.h"
#include "test_support.h"
#include "viewers/decodeahead.h"

namespace lumeno {
namespace {

using test::GuiTest;
using test::Settle;

// A picture whose every pixel differs from its neighbours, so a decode with
// other options (colours, dither) cannot come out the same.
TBitmap gradient(int width, int height, int seed) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, RGB((x * 7 + seed) & 255, (y * 5 + x * 3) & 255, (x * y + seed * 11) & 255));
  return b;
}

void writeAs(const std::string& path, TConvertFormat format, const TBitmap& bitmap) {
  EncodeImageFile(bitmap, format, path, TEncodeOptions{});
}

// What the user sees of a load: the raster view's picture and the status bar.
struct TShown {
  QString graphicClass;
  QImage pixels;
  QStringList status;
  bool operator==(const TShown&) const = default;
};

class BrowserNavigation : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    pictures_ = folder_.path() / "pictures";
    std::filesystem::create_directory(pictures_);
    writeAs(file("a.bmp"), TConvertFormat::Bitmap, gradient(64, 48, 1));
    writeAs(file("b.jpg"), TConvertFormat::JPEG, gradient(120, 90, 2));
    writeAs(file("c.tif"), TConvertFormat::TIFF, gradient(50, 40, 3));
    std::filesystem::copy_file(std::filesystem::path(LUMENO_TEST_DATA_DIR) / "pcx/corpus/256_runs.pcx",
                               file("d.pcx"));
    writeAs(file("e.jpg"), TConvertFormat::JPEG, gradient(300, 200, 4));
    window_ = std::make_unique<Tmainfrm>();
    window_->resize(800, 600);
    window_->show();
    Settle();
  }
  void TearDown() override {
    window_.reset();
    GuiTest::TearDown();
  }

  std::string file(const std::string& name) const { return (pictures_ / name).string(); }
  Tmainfrm& w() { return *window_; }
  TBrowserNavigation& navigation() {
    auto* n = w().findChild<TBrowserNavigation*>();
    EXPECT_NE(n, nullptr);
    return *n;
  }
  void select(const std::string& name) {
    w().FileListBox1->SetFileName(QString::fromStdString(file(name)));
    Settle();
  }
  QString selected() const { return QFileInfo(window_->FileListBox1->FileName()).fileName(); }
  void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
    Settle();
  }
  void wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    Settle();
  }
  TShown shown() {
    TShown s;
    const TPicture& picture = w().JPEGImage1->Picture();
    if (picture.Graphic()) s.graphicClass = QString::fromStdString(picture.Graphic()->ClassName());
    if (const TBitmap* bitmap = picture.BitmapIfAny()) s.pixels = ToQImage(*bitmap);
    for (int i = 0; i < w().StatusPanels->Count(); ++i) s.status << w().StatusPanels->Text(i);
    return s;
  }
  // The same file loaded the way the browser always loaded it.
  TShown shownByDirectLoad() {
    EXPECT_FALSE(navigation().DecodeAhead()->Ready(w().FileListBox1->FileName().toStdString()));
    w().ImageButton2Click();
    Settle();
    return shown();
  }
  void waitForNeighbours() {
    ASSERT_NE(navigation().DecodeAhead(), nullptr);
    navigation().DecodeAhead()->WaitIdle();
  }

  std::filesystem::path pictures_;
  std::unique_ptr<Tmainfrm> window_;
};

TEST_F(BrowserNavigation, KeysInTheViewStepThroughTheList) {
  select("a.bmp");
  QWidget* view = w().ScrollBox1;
  struct {
    int key;
    const char* expected;
  } const steps[] = {
      {Qt::Key_Space, "b.jpg"},    {Qt::Key_PageDown, "c.tif"}, {Qt::Key_Space, "d.pcx"},
      {Qt::Key_Space, "e.jpg"},    {Qt::Key_Space, "e.jpg"},    {Qt::Key_PageDown, "e.jpg"},
      {Qt::Key_Backspace, "d.pcx"}, {Qt::Key_PageUp, "c.tif"},  {Qt::Key_Home, "a.bmp"},
      {Qt::Key_PageUp, "a.bmp"},   {Qt::Key_End, "e.jpg"},      {Qt::Key_Home, "a.bmp"},
  };
  for (const auto& s : steps) {
    press(view, s.key);
    EXPECT_EQ(selected(), s.expected) << "after key " << std::hex << s.key;
    // A step is a load: the status bar names the file shown.
    EXPECT_EQ(w().StatusPanels->Text(1), s.expected);
  }
  // Modified keys are not steps.
  press(view, Qt::Key_Space, Qt::ShiftModifier);
  press(view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(selected(), "a.bmp");
}

TEST_F(BrowserNavigation, NothingSelectedSpaceShowsTheFirstBackspaceTheLast) {
  w().FileListBox1->SetDirectory(QString::fromStdString(pictures_.string()));
  Settle();
  ASSERT_EQ(w().FileListBox1->ItemIndex(), -1);
  press(w().ScrollBox1, Qt::Key_Space);
  EXPECT_EQ(selected(), "a.bmp");
  w().FileListBox1->SetDirectory(QString::fromStdString(pictures_.string()));
  Settle();
  press(w().ScrollBox1, Qt::Key_Backspace);
  EXPECT_EQ(selected(), "e.jpg");
}

TEST_F(BrowserNavigation, TextFieldsAndTheFileListKeepTheirKeys) {
  select("b.jpg");
  // The search box types its space and deletes with Backspace.
  w().Edit2->setText("ab");
  w().Edit2->setCursorPosition(2);
  press(w().Edit2, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(w().Edit2->text(), "ab ");
  press(w().Edit2, Qt::Key_Backspace);
  press(w().Edit2, Qt::Key_Backspace);
  EXPECT_EQ(w().Edit2->text(), "a");
  press(w().Edit2, Qt::Key_Home);
  EXPECT_EQ(w().Edit2->cursorPosition(), 0);
  EXPECT_EQ(selected(), "b.jpg") << "keys typed into the search box are not steps";

  // The file list's Space is its own (selecting the current row), not a step.
  press(w().FileListBox1, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(selected(), "b.jpg");
}

TEST_F(BrowserNavigation, CtrlWheelOverTheViewStepsTheZoom) {
  select("a.bmp");  // 64 x 48: "To Fit" shows it at 100%
  ASSERT_EQ(w().ComboBox1->currentIndex(), kZoomToFit);
  // A wheel sent by the program is not passed on to the parents the way the
  // user's wheel is, so it goes to the scroll box's viewport itself.
  QWidget* view = w().ScrollBox1->viewport();
  // Without Ctrl the wheel is the view's own (scrolling).
  wheel(view, 120, Qt::NoModifier);
  EXPECT_EQ(w().ComboBox1->currentIndex(), kZoomToFit);

  wheel(view, 120, Qt::ControlModifier);
  EXPECT_EQ(w().ComboBox1->currentText(), "200%");
  EXPECT_EQ(w().JPEGImage1->size(), QSize(128, 96)) << "the zoom is laid out as choosing the entry does";
  wheel(view, 120, Qt::ControlModifier);
  EXPECT_EQ(w().ComboBox1->currentText(), "300%");
  wheel(view, -240, Qt::ControlModifier);
  EXPECT_EQ(w().ComboBox1->currentText(), "100%");
  // A fine wheel's half notches add up to one step.
  wheel(view, -60, Qt::ControlModifier);
  EXPECT_EQ(w().ComboBox1->currentText(), "100%");
  wheel(view, -60, Qt::ControlModifier);
  EXPECT_EQ(w().ComboBox1->currentText(), "75%");
  EXPECT_EQ(w().JPEGImage1->size(), QSize(48, 36));
  EXPECT_DOUBLE_EQ(w().ZoomFactor, 0.75);
}

TEST_F(BrowserNavigation, ADroppedFileOpensWithItsFolder) {
  const QString elsewhere = QString::fromStdString((folder_.path() / "other").string());
  QDir().mkpath(elsewhere);
  const std::string dropped = (folder_.path() / "other" / "z.bmp").string();
  writeAs(dropped, TConvertFormat::Bitmap, gradient(30, 20, 9));
  select("a.bmp");

  QMimeData web;
  web.setUrls({QUrl("https://example.org/x.jpg")});
  QDragEnterEvent refused(QPoint(300, 300), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w(), &refused);
  EXPECT_FALSE(refused.isAccepted()) << "only local files can be opened";
  const std::string text = (folder_.path() / "other" / "notes.txt").string();
  test::WriteFileBytes(text, TBytes(5, 'x'));
  QMimeData notAPicture;
  notAPicture.setUrls({QUrl::fromLocalFile(QString::fromStdString(text))});
  QDragEnterEvent refusedText(QPoint(300, 300), Qt::CopyAction, &notAPicture, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w(), &refusedText);
  EXPECT_FALSE(refusedText.isAccepted()) << "a file of no format the program reads";

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(&w(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "the file is opened, never moved";
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w(), &drop);
  Settle();
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(QDir(w().FileListBox1->Directory()), QDir(elsewhere));
  EXPECT_EQ(QDir(w().DirectoryListBox1->Directory()), QDir(elsewhere));
  EXPECT_EQ(selected(), "z.bmp");
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 30);
  EXPECT_EQ(w().StatusPanels->Text(1), "z.bmp");
  EXPECT_TRUE(std::filesystem::exists(dropped)) << "the dropped file stays where it is";

  // A dropped folder becomes the current one.
  QMimeData folder;
  folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(pictures_.string()))});
  QDragEnterEvent folderEnter(QPoint(300, 300), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w(), &folderEnter);
  QDropEvent folderDrop(QPointF(300, 300), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w(), &folderDrop);
  Settle();
  EXPECT_TRUE(folderDrop.isAccepted());
  EXPECT_EQ(QDir(w().FileListBox1->Directory()), QDir(QString::fromStdString(pictures_.string())));
  EXPECT_EQ(w().FileListBox1->Count(), 5);
}

TEST_F(BrowserNavigation, StepsAreServedAheadWithTheSamePictureAndStatusBar) {
  select("a.bmp");
  // Every class decoded ahead: JPEG, TIFF, PCX and (stepping back) BMP.
  const char* const forward[] = {"b.jpg", "c.tif", "d.pcx", "e.jpg"};
  for (const char* name : forward) {
    waitForNeighbours();
    ASSERT_TRUE(navigation().DecodeAhead()->Ready(file(name))) << name;
    const int hits = navigation().DecodeAhead()->Hits();
    press(w().ScrollBox1, Qt::Key_Space);
    ASSERT_EQ(selected(), name);
    EXPECT_EQ(navigation().DecodeAhead()->Hits(), hits + 1) << name << " was decoded on the worker";
    const TShown ahead = shown();
    EXPECT_FALSE(ahead.pixels.isNull()) << name;
    EXPECT_TRUE(ahead == shownByDirectLoad()) << name << ": the step shows what a normal load shows";
  }
  waitForNeighbours();
  EXPECT_LE(navigation().DecodeAhead()->Held(), 2) << "the shown picture and two neighbours at most";
  press(w().ScrollBox1, Qt::Key_Home);
  waitForNeighbours();
  ASSERT_TRUE(navigation().DecodeAhead()->Ready(file("b.jpg")));
  press(w().ScrollBox1, Qt::Key_Space);
  const TShown ahead = shown();
  // The view keeps the file's bytes, so its own options can decode them again.
  EXPECT_EQ(w().JPEGImage1->JPEG().Source().size(), std::filesystem::file_size(file("b.jpg")));
  EXPECT_TRUE(ahead == shownByDirectLoad());
}

TEST_F(BrowserNavigation, NewDecoderSettingsAreNotServedFromStaleDecodes) {
  select("a.bmp");
  waitForNeighbours();
  ASSERT_TRUE(navigation().DecodeAhead()->Ready(file("b.jpg")));
  // 256 colours, dithered: other pixels than the true-colour decode held.
  w().Settings().jpegcolours = 1;
  w().ApplyDecoderSettings();
  press(w().ScrollBox1, Qt::Key_Space);
  ASSERT_EQ(selected(), "b.jpg");
  EXPECT_EQ(w().JPEGImage1->JPEG().NumOfColors(), TNumOfColors::_256);
  const TShown stepped = shown();
  EXPECT_TRUE(stepped == shownByDirectLoad());
  // Held again, with the new options, and served.
  press(w().ScrollBox1, Qt::Key_Home);
  waitForNeighbours();
  const int hits = navigation().DecodeAhead()->Hits();
  press(w().ScrollBox1, Qt::Key_Space);
  EXPECT_EQ(navigation().DecodeAhead()->Hits(), hits + 1);
  EXPECT_TRUE(shown() == stepped);
}

TEST_F(BrowserNavigation, AFileChangedAfterItsDecodeIsReadAgain) {
  select("a.bmp");
  waitForNeighbours();
  ASSERT_TRUE(navigation().DecodeAhead()->Ready(file("b.jpg")));
  writeAs(file("b.jpg"), TConvertFormat::JPEG, gradient(70, 33, 5));
  press(w().ScrollBox1, Qt::Key_Space);
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 70);
  EXPECT_EQ(w().JPEGImage1->Picture().Height(), 33);
  EXPECT_TRUE(shown() == shownByDirectLoad());
}

TEST_F(BrowserNavigation, FilesTheLoadReportsOnAreLeftToTheLoad) {
  // A damaged JPEG and an unreadable TIFF between good files: the steps show
  // them exactly as a normal load does (the TIFF reader's messages included).
  std::filesystem::resize_file(file("b.jpg"), 300);
  const TBytes garbage(64, 0x49);
  test::WriteFileBytes(file("c.tif"), garbage);
  select("a.bmp");
  waitForNeighbours();
  press(w().ScrollBox1, Qt::Key_Space);
  ASSERT_EQ(selected(), "b.jpg");
  const TShown damaged = shown();
  EXPECT_TRUE(damaged == shownByDirectLoad());

  waitForNeighbours();
  shown_.clear();
  press(w().ScrollBox1, Qt::Key_Space);
  ASSERT_EQ(selected(), "c.tif");
  const auto steppedMessages = shown_;
  const TShown tiff = shown();
  shown_.clear();
  EXPECT_TRUE(tiff == shownByDirectLoad());
  ASSERT_FALSE(shown_.empty()) << "the TIFF reader reports the bad file";
  ASSERT_EQ(steppedMessages.size(), shown_.size());
  for (std::size_t i = 0; i < shown_.size(); ++i) EXPECT_EQ(steppedMessages[i].text, shown_[i].text);
}

}  // namespace
}  // namespace lumeno
