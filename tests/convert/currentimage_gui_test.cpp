// The current image every command takes: the raster view's bitmap as it
// is, a metafile on show drawn at its natural size within the settings'
// size limit, nothing for icons; the raster form refuses metafiles.
#include <gtest/gtest.h>

#include <string>

#include "../data/hostile_files.h"
#include "convert/currentimage.h"
#include "convert/formatfunctions.h"
#include "fake_context.h"
#include "test_support.h"

namespace lumeno {
namespace {

TBitmap stripes(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, x % 3 ? RGB(250, 10, 20) : RGB(5, 6, 7));
  return b;
}

class CurrentImage : public ::testing::Test {
 protected:
  // Shows a metafile file as the browser does: in the metafile view, the raster view empty.
  void showMetafile(const std::string& file) {
    browser.currentFile = QString::fromStdString(file);
    browser.jpeg.Picture().Clear();
    LoadPicture(browser.metafile, *FormatRowOf(TImageFormat::Metafile), file, {});
  }
  test::TempDir dir;
  test::TFakeBrowserContext browser;
};

TEST_F(CurrentImage, TheRasterPictureAtFullSizeAsStored) {
  const TBitmap shown = stripes(300, 7);
  browser.currentFile = "/photos/wide.bmp";
  browser.SetPicture(shown);
  EXPECT_EQ(CurrentImageBitmap(browser), shown);
  ASSERT_NE(CurrentRasterBitmap(browser), nullptr);
  EXPECT_EQ(*CurrentRasterBitmap(browser), shown);
  EXPECT_FALSE(MetafileShown(browser));
}

TEST_F(CurrentImage, AShownMetafileIsDrawnAsItsFileConverts) {
  const std::string wmf = std::string(LUMENO_TEST_DATA_DIR "/../../samples/drawing.wmf");
  showMetafile(wmf);
  ASSERT_TRUE(MetafileShown(browser));
  const TBitmap drawn = CurrentImageBitmap(browser);
  EXPECT_EQ(drawn.Width(), browser.metafile.Width());
  EXPECT_EQ(drawn.Height(), browser.metafile.Height());
  EXPECT_EQ(drawn, DecodeImageFile(wmf));
  EXPECT_EQ(CurrentRasterBitmap(browser), nullptr) << "quick convert and the clipboard take no metafile";
}

TEST_F(CurrentImage, AMetafileOverTheSettingsLimitIsRefusedBeforeItIsDrawn) {
  const std::string wmf = dir.file("big.wmf");
  test::WriteFileBytes(wmf, hostile::WmfClaimingHugeSize(2000, 1000));
  showMetafile(wmf);
  browser.settings.maxmegapixels = 1;
  TDecodeLimits one;
  one.MaxMegapixels = 1;
  try {
    CurrentImageBitmap(browser);
    ADD_FAILURE() << "a 2-megapixel metafile passed a 1-megapixel limit";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), PictureTooLargeMessage(2000, 1000, one));
  }
  browser.settings.maxmegapixels = 2;
  EXPECT_EQ(CurrentImageBitmap(browser).Width(), 2000);

  // One side longer than any page needs, whatever the limit.
  test::WriteFileBytes(wmf, hostile::WmfClaimingHugeSize(20000, 20000));
  showMetafile(wmf);
  browser.settings.maxmegapixels = 100000;
  EXPECT_THROW(CurrentImageBitmap(browser), EConvertError);
}

TEST_F(CurrentImage, NothingForIconsOrAnEmptyBrowser) {
  EXPECT_TRUE(CurrentImageBitmap(browser).Empty());
  EXPECT_EQ(CurrentRasterBitmap(browser), nullptr);
  browser.currentFile = "/icons/shell32.dll";  // the icon list shows them, no view holds a picture
  EXPECT_TRUE(CurrentImageBitmap(browser).Empty());
}

}  // namespace
}  // namespace lumeno
