// Saving the browser's current image by the file name's extension.
#include "editing/savethefile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "convert/formatfunctions.h"
#include "convert/imageconvert.h"
#include "fake_context.h"
#include "formats/gif/gifimage.h"
#include "platform/gui/metafile.h"
#include "test_support.h"

namespace lumeno {
namespace {

namespace fs = std::filesystem;

TBitmap pattern(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, (x / 4 + y / 4) % 2 ? RGB(200, 30, 40) : RGB(20, 90, 220));
  return b;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

class SaveTheFile : public ::testing::Test {
 protected:
  void SetUp() override {
    browser.currentFile = QString::fromStdString(dir.file("shown.bmp"));
    browser.SetPicture(pattern(24, 16));
  }
  test::TempDir dir;
  test::TFakeBrowserContext browser;
};

TEST_F(SaveTheFile, BitmapNamesWriteTheBitmapExactly) {
  for (const char* name : {"a.bmp", "b.BMP"}) {
    savethefile(browser, dir.file(name));
    TBitmap back;
    back.LoadFromFile(dir.file(name));
    EXPECT_EQ(back, browser.jpeg.Picture().Bitmap()) << name;
  }
}

TEST_F(SaveTheFile, JpegNamesUseTheHoldersQualityAndReadBackWithDjpeg) {
  if (!haveTool("djpeg")) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
  browser.jpeg.SetQuality(95);
  for (const char* name : {"a.jpg", "b.jpeg", "c.JPG"}) {
    savethefile(browser, dir.file(name));
    const std::string header = run("djpeg -pnm '" + dir.file(name) + "' | head -c 15");
    EXPECT_EQ(header.substr(0, 9), "P6\n24 16\n") << name;
    if (haveTool("identify")) {
      EXPECT_EQ(run("identify -format %Q '" + dir.file(name) + "'"), "95") << name;
    }
  }
  // A 4-bit picture, which the encoder cannot take itself, goes through a copy.
  TBitmap indexed = pattern(8, 8);
  indexed.SetPixelFormat(TPixelFormat::pf4bit);
  browser.SetPicture(indexed);
  savethefile(browser, dir.file("d.jpg"));
  EXPECT_EQ(run("djpeg -pnm '" + dir.file("d.jpg") + "' | head -c 9"), "P6\n8 8\n25");
  EXPECT_EQ(browser.jpeg.Picture().Bitmap().PixelFormat(), TPixelFormat::pf4bit);
}

TEST_F(SaveTheFile, TiffNamesReadBackWithTiffinfoAndOurReader) {
  for (const char* name : {"a.tif", "b.tiff"}) {
    savethefile(browser, dir.file(name));
    if (haveTool("tiffinfo")) {
      const std::string info = run("tiffinfo '" + dir.file(name) + "' 2>/dev/null");
      EXPECT_NE(info.find("Image Width: 24 Image Length: 16"), std::string::npos) << info;
    }
    EXPECT_EQ(DecodeImageFile(dir.file(name)), browser.jpeg.Picture().Bitmap()) << name;
  }
}

TEST_F(SaveTheFile, PNGAndWebPNamesAreWrittenInTheirFormats) {
  // Lossless WebP as the settings ask: both read back pixel for pixel.
  browser.settings.webplossless = true;
  for (const char* name : {"a.png", "b.webp"}) {
    savethefile(browser, dir.file(name));
    const TBytes file = test::ReadFileBytes(dir.file(name));
    ASSERT_GE(file.size(), 12u) << name;
    const std::string head(file.begin(), file.begin() + 12);
    EXPECT_TRUE(head.starts_with("\x89PNG") || (head.starts_with("RIFF") && head.ends_with("WEBP"))) << name;
    EXPECT_EQ(DecodeImageFile(dir.file(name)), browser.jpeg.Picture().Bitmap()) << name;
  }
}

TEST_F(SaveTheFile, StillGifUsesTheSavedReductionAndDither) {
  browser.settings.gifcolours = 0;  // "20 Colour Windows"
  browser.settings.gifdither = 0;   // nearest colour
  savethefile(browser, dir.file("still.gif"));
  EXPECT_EQ(TGIFImage::DefaultColorReduction, TColorReduction(1));
  EXPECT_EQ(TGIFImage::DefaultDitherMode, TDitherMode(0));
  TGIFImage back;
  back.LoadFromFile(dir.file("still.gif"));
  ASSERT_EQ(back.ImageCount(), 1);
  EXPECT_EQ(back.Width(), 24);
  // Both colours map to the nearest of the 20 stock colours.
  const TBitmap& frame = back.Bitmap();
  for (TColor c : {frame.GetPixel(0, 0), frame.GetPixel(4, 0)}) {
    bool stock = false;
    for (const TRGBQuad& q : DefaultPalette20()) stock = stock || c == RGB(q.Red, q.Green, q.Blue);
    EXPECT_TRUE(stock) << std::hex << c;
  }
  if (haveTool("giftext")) {
    EXPECT_NE(run("giftext '" + dir.file("still.gif") + "'").find("Width = 24, Height = 16"), std::string::npos);
  }
}

TEST_F(SaveTheFile, AnimatedGifIsWrittenAgainWithAllItsFrames) {
  auto animation = std::make_unique<TGIFImage>();
  animation->LoadFromFile(test::TestDataPath("gif/three-frames-delays.gif"));
  ASSERT_EQ(animation->ImageCount(), 3);
  browser.animated = std::move(animation);
  // As the browser shows it: the first frame in the raster view.
  TBitmap first;
  browser.animated->AssignTo(first);
  browser.SetPicture(first);
  savethefile(browser, dir.file("again.gif"));
  TGIFImage back;
  back.LoadFromFile(dir.file("again.gif"));
  ASSERT_EQ(back.ImageCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.Images(i).Data, browser.animated->Images(i).Data) << i;
    const TGIFColorMap& ours = back.ActiveColorMap(back.Images(i));
    const TGIFColorMap& theirs = browser.animated->ActiveColorMap(browser.animated->Images(i));
    EXPECT_EQ(ours.Colors, theirs.Colors) << i;
  }
  if (haveTool("giftext")) {
    const std::string text = run("giftext '" + dir.file("again.gif") + "'");
    int frames = 0;
    for (std::size_t at = text.find("Image #"); at != std::string::npos; at = text.find("Image #", at + 1)) ++frames;
    EXPECT_EQ(frames, 3) << text;
  }
}

TEST_F(SaveTheFile, AnEditedAnimatedGifKeepsTheEditAsOneFrame) {
  auto animation = std::make_unique<TGIFImage>();
  animation->LoadFromFile(test::TestDataPath("gif/three-frames-delays.gif"));
  ASSERT_EQ(animation->ImageCount(), 3);
  browser.animated = std::move(animation);
  TBitmap edited;
  browser.animated->AssignTo(edited);
  edited.SetPixelFormat(TPixelFormat::pf24bit);
  edited.SetPixel(0, 0, RGB(255, 0, 0));
  browser.SetPicture(edited);
  savethefile(browser, dir.file("edited.gif"));
  TGIFImage back;
  back.LoadFromFile(dir.file("edited.gif"));
  ASSERT_EQ(back.ImageCount(), 1);
  EXPECT_EQ(back.Bitmap().GetPixel(0, 0), RGB(255, 0, 0));
}

TEST_F(SaveTheFile, OtherNamesAreRefusedAndWriteNothing) {
  for (const char* name : {"a.heic", "b.ico", "noextension", "c.wmf", "d.emf", "e.jxl"}) {
    EXPECT_THROW(savethefile(browser, dir.file(name)), Exception) << name;
    EXPECT_FALSE(fs::exists(dir.file(name))) << name;
  }
  browser.jpeg.Picture().Clear();
  EXPECT_THROW(savethefile(browser, dir.file("empty.bmp")), Exception);
  EXPECT_FALSE(fs::exists(dir.file("empty.bmp")));
}

TEST_F(SaveTheFile, ShownMetafileIsWrittenAsItselfOrDrawnForRasterNames) {
  LUMENO_REQUIRE_FIXTURE(wmf, "wmf/libwmf-arrow01.wmf");
  const std::string shown = dir.file("shown.wmf");
  fs::copy_file(wmf, shown);
  browser.currentFile = QString::fromStdString(shown);
  browser.jpeg.Picture().Clear();
  const TFormatRow& metafiles = *FormatRowOf(TImageFormat::Metafile);
  LoadPicture(browser.metafile, metafiles, shown, {});
  savethefile(browser, dir.file("copy.wmf"));
  TPicture back;
  LoadPicture(back, metafiles, dir.file("copy.wmf"), {});
  EXPECT_EQ(back.Width(), browser.metafile.Width());
  EXPECT_EQ(back.Height(), browser.metafile.Height());
  savethefile(browser, dir.file("drawn.bmp"));
  TBitmap drawn;
  drawn.LoadFromFile(dir.file("drawn.bmp"));
  EXPECT_EQ(drawn.Width(), browser.metafile.Width());
  EXPECT_EQ(drawn, DecodeImageFile(shown));
}

TEST_F(SaveTheFile, OverwritesAnExistingFileInPlaceOfIt) {
  const std::string target = dir.file("over.bmp");
  test::WriteFileBytes(target, TBytes{1, 2, 3});
  savethefile(browser, target);
  TBitmap back;
  back.LoadFromFile(target);
  EXPECT_EQ(back.Width(), 24);
  // Only the target is left: the temporary file was renamed over it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace lumeno
