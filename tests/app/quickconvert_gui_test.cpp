// Quick convert from the browser window: every sender and its tag, the
// overwrite question, the refresh and reselection, errors and the cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/mainfrm.h"
#include "core/browsercontext.h"
#include "core/settings.h"
#include "controls/messages.h"
#include "convert/imageconvert.h"
#include "platform/bitmap.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;
using test::GuiTest;
using test::ScopedXdgHome;
using test::Settle;
using test::TempDir;


TBitmap picture(int width, int height) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, RGB(std::uint8_t(x * 30), std::uint8_t(y * 50), 90));
  return b;
}

struct Asked {
  std::string text;
  TMsgDlgType type;
  int buttons;
};

class QuickConvertWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    answer_ = mrYes;
    picture(7, 5).SaveToFile(folder_.file("photo.bmp"));
    window_ = std::make_unique<Tmainfrm>();
    window_->show();
    Settle();
    select("photo.bmp");
  }
  void TearDown() override {
    window_.reset();
    GuiTest::TearDown();
  }
  int OnMessage(const std::string& text, TMsgDlgType type, int buttons) override {
    asked_.push_back({text, type, buttons});
    return answer_;
  }
  void select(const std::string& name) {
    w().FileListBox1->SetFileName(QString::fromStdString(folder_.file(name)));
    Settle();
  }
  Tmainfrm& w() { return *window_; }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path())) names.insert(e.path().filename().string());
    return names;
  }

  std::unique_ptr<Tmainfrm> window_;
  std::vector<Asked> asked_;
};

TEST_F(QuickConvertWindow, EverySenderWritesItsTagsFormatBesideTheSource) {
  struct Sender {
    QObject* sender;
    const char* extension;
  };
  const Sender senders[] = {
      {w().Bitmap1, ".bmp"}, {w().JPEG1, ".jpg"}, {w().GIF1, ".gif"}, {w().Tiff1, ".tif"},
      {w().Bitmap2, ".bmp"}, {w().JPEG2, ".jpg"}, {w().GIF2, ".gif"}, {w().Tiff2, ".tif"},
      {w().QuickConvertBitmap1, ".bmp"}, {w().QuickConvertJPEG1, ".jpg"},
      {w().QuickConvertGIF1, ".gif"},    {w().QuickConvertTiff1, ".tif"},
      {w().QCBitmapButton, ".bmp"},      {w().QCJPEGButton, ".jpg"},
      {w().QCGifButton, ".gif"},         {w().QCTiffButton, ".tif"},
  };
  for (const Sender& s : senders) {
    SCOPED_TRACE(s.sender->objectName().toStdString());
    for (const char* ext : {".jpg", ".gif", ".tif"}) fs::remove(folder_.file(std::string("photo") + ext));
    asked_.clear();
    if (auto* action = qobject_cast<QAction*>(s.sender)) {
      ASSERT_TRUE(action->isEnabled());
      action->trigger();
    } else {
      auto* button = qobject_cast<QToolButton*>(s.sender);
      ASSERT_TRUE(button && button->isEnabled());
      button->click();
    }
    Settle();
    const std::string target = folder_.file(std::string("photo") + s.extension);
    ASSERT_TRUE(fs::exists(target));
    const TBitmap back = DecodeImageFile(target);
    EXPECT_EQ(back.Width(), 7);
    EXPECT_EQ(back.Height(), 5);
    // Only the bitmap target exists beforehand: it is the source itself.
    if (std::string(s.extension) == ".bmp") {
      ASSERT_EQ(asked_.size(), 1u);
      EXPECT_EQ(asked_[0].text, "photo.bmp already exists.  Do you wish to overwrite it?");
      EXPECT_EQ(asked_[0].type, TMsgDlgType::mtWarning);
      EXPECT_EQ(asked_[0].buttons, mbYesNo);
    } else {
      EXPECT_TRUE(asked_.empty());
    }
    EXPECT_EQ(w().FileListBox1->FileName(), QString::fromStdString(folder_.file("photo.bmp")));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

TEST_F(QuickConvertWindow, NoKeepsTheTargetAndDoesNotReadTheFolderAgain) {
  const TBytes old{'o', 'l', 'd'};
  test::WriteFileBytes(folder_.file("photo.gif"), old);
  // The folder watcher reads the folder again after those writes: let it, so
  // that only the command's own reads are counted.
  for (QDeadlineTimer wait(400); !wait.hasExpired();) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Settle();
  const int reads = w().FileListBox1->FolderReads();
  answer_ = mrNo;
  w().GIF1->trigger();
  Settle();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].text, "photo.gif already exists.  Do you wish to overwrite it?");
  EXPECT_EQ(test::ReadFileBytes(folder_.file("photo.gif")), old);
  EXPECT_EQ(w().FileListBox1->FolderReads(), reads);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  answer_ = mrYes;
  w().GIF1->trigger();
  Settle();
  EXPECT_NE(test::ReadFileBytes(folder_.file("photo.gif")), old);
  EXPECT_GT(w().FileListBox1->FolderReads(), reads);
  EXPECT_TRUE(w().FileListBox1->Items().contains("photo.gif"));
  EXPECT_EQ(w().FileListBox1->FileName(), QString::fromStdString(folder_.file("photo.bmp")));
}

TEST_F(QuickConvertWindow, ABitmapOverItselfIsRewrittenFromTheShownPicture) {
  // The file changes on disk after it was shown: the conversion writes what is shown.
  picture(3, 3).SaveToFile(folder_.file("photo.bmp"));
  w().Bitmap1->trigger();
  Settle();
  ASSERT_EQ(asked_.size(), 1u);
  TBitmap back;
  back.LoadFromFile(folder_.file("photo.bmp"));
  EXPECT_EQ(back.Width(), 7);
  EXPECT_EQ(back.Height(), 5);
  EXPECT_EQ(entries(), (std::set<std::string>{"photo.bmp"}));
  // Reselected and loaded again.
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 7);
}

TEST_F(QuickConvertWindow, AfterAGIFConvertTheSharedImageIsANewOneWithTheSettings) {
  Settings().gifcolours = 3;  // monochrome
  Settings().gifdither = 1;
  w().SharedGIF->ColorReduction = TColorReduction::rmPalette;  // no default gives this
  w().GIF1->trigger();
  Settle();
  ASSERT_NE(w().SharedGIF, nullptr);
  EXPECT_EQ(w().SharedGIF->ColorReduction, TColorReduction::rmMonochrome);
  EXPECT_EQ(w().SharedGIF->DitherMode, TDitherMode::dmFloydSteinberg);
  // The next GIF selected is read into it.
  select("photo.gif");
  EXPECT_EQ(w().SharedGIF->ImageCount(), 1);
  EXPECT_EQ(w().JPEGImage1->Picture().Width(), 7);
}

TEST_F(QuickConvertWindow, AWriterErrorIsShownAndTheCursorComesBack) {
  fs::create_directory(folder_.path() / "photo.tif");  // the writer cannot replace a folder
  w().Tiff1->trigger();
  Settle();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(asked_[0].buttons, mbOK);
  EXPECT_FALSE(asked_[0].text.empty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(fs::is_directory(folder_.path() / "photo.tif"));
  EXPECT_EQ(entries(), (std::set<std::string>{"photo.bmp", "photo.tif"}));
}

TEST_F(QuickConvertWindow, NothingShownNothingWritten) {
  w().ImageButton3Click();  // Clear
  Settle();
  ASSERT_TRUE(w().QCJPEGButton->isEnabled()) << "the info window's buttons are not touched by the enabling";
  w().QCJPEGButton->click();
  Settle();
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(entries(), (std::set<std::string>{"photo.bmp"}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QuickConvertWindow, ASenderWithoutATagConvertsNothing) {
  // An untagged sender must not be taken for tag 0 (which would rewrite photo.bmp).
  QAction untagged;
  QToolButton untaggedButton;
  QObject::connect(&untagged, &QAction::triggered, &w(), &Tmainfrm::Tiff1Click);
  QObject::connect(&untaggedButton, &QToolButton::clicked, &w(), &Tmainfrm::Tiff1Click);
  untagged.trigger();
  untaggedButton.click();
  w().Tiff1Click();  // no sender at all
  Settle();
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(entries(), (std::set<std::string>{"photo.bmp"}));
}

// What is written is the picture as the window holds it: an animated GIF's
// first frame, a grey-scale JPEG as grey, and a ".tiff" gets a ".tif" beside it.
TEST_F(QuickConvertWindow, AnAnimatedGIFContributesItsFirstFrame) {
  LUMENO_REQUIRE_FIXTURE(fixture, "gif/pillow-dispose_none.gif");
  fs::copy_file(fixture, folder_.file("anim.gif"));
  select("anim.gif");
  w().Bitmap1->trigger();
  Settle();
  ASSERT_TRUE(asked_.empty());
  const TBitmap written = DecodeImageFile(folder_.file("anim.bmp"));
  ASSERT_EQ(written.Width(), 100);
  ASSERT_EQ(written.Height(), 100);
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick absent";
  // A third-party decoder's first and last frames: the written picture is
  // the first, and the last is different enough to tell them apart.
  auto frame = [&](const std::string& which) {
    std::string bytes;
    const std::string command = "convert '" + fixture + "' -coalesce miff:- | convert 'miff:-[" + which +
                                "]' -depth 8 rgb:- 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
      pclose(pipe);
    }
    return bytes;
  };
  std::string ours;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const TColor c = written.GetPixel(x, y);
      ours += char(GetRValue(c));
      ours += char(GetGValue(c));
      ours += char(GetBValue(c));
    }
  EXPECT_EQ(frame("0"), ours);
  EXPECT_NE(frame("-1"), ours);
}

TEST_F(QuickConvertWindow, ATiffNamedTiffGetsASeparateTif) {
  LUMENO_REQUIRE_FIXTURE(fixture, "tiff/pillow-hopper.tif");
  fs::copy_file(fixture, folder_.file("scan.tiff"));
  const TBytes before = test::ReadFileBytes(folder_.file("scan.tiff"));
  select("scan.tiff");
  w().Tiff1->trigger();
  Settle();
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(test::ReadFileBytes(folder_.file("scan.tiff")), before);
  EXPECT_EQ(DecodeImageFile(folder_.file("scan.tif")), DecodeImageFile(folder_.file("scan.tiff")));
  EXPECT_EQ(w().FileListBox1->FileName(), QString::fromStdString(folder_.file("scan.tiff")));
}

TEST_F(QuickConvertWindow, AGreyScaleJPEGIsConvertedAsShown) {
  LUMENO_REQUIRE_FIXTURE(fixture, "jpeg/pillow-hopper.jpg");
  fs::copy_file(fixture, folder_.file("colour.jpg"));
  w().JPEGImage1->JPEG().SetGrayScale(true);
  select("colour.jpg");
  w().Bitmap1->trigger();
  Settle();
  const TBitmap written = DecodeImageFile(folder_.file("colour.bmp"));
  ASSERT_EQ(written.Width(), 128);
  int coloured = 0;
  for (int y = 0; y < written.Height(); ++y)
    for (int x = 0; x < written.Width(); ++x) {
      const TColor c = written.GetPixel(x, y);
      coloured += GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c);
    }
  EXPECT_EQ(coloured, 0);
}

TEST_F(QuickConvertWindow, GifColoursZeroWritesTheTwentyColourPalette) {
  Settings().gifcolours = 0;
  Settings().gifdither = 0;
  w().GIF1->trigger();
  Settle();
  const TBitmap written = DecodeImageFile(folder_.file("photo.gif"));
  ASSERT_EQ(written.Width(), 7);
  const TPalette& twenty = DefaultPalette20();
  std::set<TColor> allowed;
  for (const TRGBQuad& q : twenty) allowed.insert(RGB(q.Red, q.Green, q.Blue));
  for (int y = 0; y < written.Height(); ++y)
    for (int x = 0; x < written.Width(); ++x)
      EXPECT_TRUE(allowed.count(written.GetPixel(x, y))) << x << "," << y << " " << std::hex << written.GetPixel(x, y);
}

TEST_F(QuickConvertWindow, CaptionsHintsAndTheOptionsCommands) {
  const std::tuple<QToolButton*, const char*, const char*> buttons[] = {
      {w().QCBitmapButton, "Bitmap", "Convert the current image into a Bitmap Image"},
      {w().QCJPEGButton, "JPEG", "Convert the current image into a JPEG Image"},
      {w().QCGifButton, "Gif", "Convert the current image into a GIF Image"},
      {w().QCTiffButton, "Tiff", "Convert the current image into a Tiff Image"},
      {w().QCOptionsButton, "Options", "Conversion Options"},
  };
  for (const auto& [button, caption, hint] : buttons) {
    EXPECT_EQ(button->text(), caption);
    EXPECT_EQ(button->statusTip(), hint);
  }
  const std::tuple<QAction*, const char*, const char*> items[] = {
      {w().Bitmap1, "Bitmap", "Convert this image into a Bitmap Image"},
      {w().JPEG1, "JPEG", "Convert this image into a JPEG Image"},
      {w().GIF1, "GIF", "Convert this image into a GIF Image"},
      {w().Tiff1, "Tiff", "Convert this image into a Tiff Image"},
  };
  for (const auto& [item, caption, hint] : items) {
    EXPECT_EQ(item->text(), caption);
    EXPECT_EQ(item->statusTip(), hint);
  }
  QStringList dropDown;
  for (const QAction* a : w().PopupMenu3->actions()) dropDown << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(dropDown, (QStringList{"Quick Convert - Bitmap", "Quick Convert - GIF", "Quick Convert - JPEG",
                                   "Quick Convert - Tiff", "-", "Conversion Options..."}));
  // The Convert button's menu is reachable, whatever its face does.
  EXPECT_TRUE(w().ConvertButton->isEnabled());
  EXPECT_EQ(w().ConvertButton->menu(), w().PopupMenu3);
  // The window was made without the preferences' command.
  EXPECT_FALSE(w().QCOptionsButton->isEnabled());
  EXPECT_FALSE(w().ConversionOptions1->isEnabled());
}

}  // namespace
}  // namespace lumeno
