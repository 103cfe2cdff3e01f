// What each stored setting selects, and the one extension table: the browser,
// quick convert and --convert all go through these.
#include <gtest/gtest.h>

#include "core/fileclass.h"
#include "core/settings.h"
#include "core/settingsoptions.h"
#include "formats/gif/gifimage.h"

namespace lumeno {
namespace {

TEST(SettingsOptions, JPEGListPositions) {
  EXPECT_EQ(JPEGColoursSetting(0), TNumOfColors::_16);
  EXPECT_EQ(JPEGColoursSetting(1), TNumOfColors::_256);
  EXPECT_EQ(JPEGColoursSetting(2), TNumOfColors::TrueColor);
  EXPECT_EQ(JPEGDitherSetting(0), TDither::Ordered);
  EXPECT_EQ(JPEGDitherSetting(1), TDither::None);
  for (int outside : {-1, 3, 100}) EXPECT_FALSE(JPEGColoursSetting(outside).has_value()) << outside;
  for (int outside : {-1, 2, 7}) EXPECT_FALSE(JPEGDitherSetting(outside).has_value()) << outside;
}

TEST(SettingsOptions, GIFPaletteIndexIsTheMethodAfterIt) {
  // Position 0 of the palette list is the first real method: "no reduction" is never offered.
  for (int i = 0; i <= 7; ++i) {
    ASSERT_TRUE(GIFReductionSetting(i).has_value()) << i;
    EXPECT_EQ(int(*GIFReductionSetting(i)), i + 1) << i;
    EXPECT_NE(*GIFReductionSetting(i), TColorReduction::rmNone);
  }
  EXPECT_EQ(GIFReductionSetting(5), TColorReduction::rmNetscape);
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(int(GIFDitherSetting(i).value()), i) << i;
  for (int outside : {-1, 8}) EXPECT_FALSE(GIFReductionSetting(outside).has_value()) << outside;
  for (int outside : {-1, 7}) EXPECT_FALSE(GIFDitherSetting(outside).has_value()) << outside;
}

TEST(SettingsOptions, DecoderOptionsSetAndOutsideValuesKeepWhatWasThere) {
  TJPEGImage jpeg;
  jpeg.SetDither(TDither::FS);
  TSettings s;
  s.jpegcolours = 0;
  s.jpeggrey = true;
  s.jpegdither = 1;
  ApplyJPEGDecodeSettings(s, jpeg);
  EXPECT_EQ(jpeg.NumOfColors(), TNumOfColors::_16);
  EXPECT_TRUE(jpeg.GrayScale());
  EXPECT_EQ(jpeg.Dither(), TDither::None);

  s.jpegcolours = 9;
  s.jpeggrey = false;
  s.jpegdither = -4;
  ApplyJPEGDecodeSettings(s, jpeg);
  EXPECT_EQ(jpeg.NumOfColors(), TNumOfColors::_16);
  EXPECT_FALSE(jpeg.GrayScale());
  EXPECT_EQ(jpeg.Dither(), TDither::None);
}

TEST(SettingsOptions, GIFWriterDefaults) {
  const auto reduction = TGIFImage::DefaultColorReduction;
  const auto dither = TGIFImage::DefaultDitherMode;
  ApplyGIFWriteSettings(0, 2);
  EXPECT_EQ(TGIFImage::DefaultColorReduction, TColorReduction(1));
  EXPECT_EQ(TGIFImage::DefaultDitherMode, TDitherMode(2));
  ApplyGIFWriteSettings(8, 7);  // outside the lists: unchanged
  EXPECT_EQ(TGIFImage::DefaultColorReduction, TColorReduction(1));
  EXPECT_EQ(TGIFImage::DefaultDitherMode, TDitherMode(2));
  TGIFImage::DefaultColorReduction = reduction;
  TGIFImage::DefaultDitherMode = dither;
}

TEST(FileClass, FormatAndClassComeFromOneTable) {
  const std::tuple<const char*, TImageFormat, TFileClass> cases[] = {
      {"a.JPG", TImageFormat::JPEG, fcJPEG},       {"a.jfif", TImageFormat::JPEG, fcJPEG},
      {"a.bmp", TImageFormat::BMP, fcRaster},      {"a.Pcx", TImageFormat::PCX, fcRaster},
      {"a.gif", TImageFormat::GIF, fcGIF},         {"a.tiff", TImageFormat::TIFF, fcTIFF},
      {"a.OCX", TImageFormat::Icons, fcIcons},     {"a.emf", TImageFormat::Metafile, fcMetafile},
      {"/d.jpg/noext", TImageFormat::None, fcUnrecognised}, {"a.png", TImageFormat::PNG, fcRaster},
      {"a.HEIF", TImageFormat::HEIF, fcRaster},    {"a.jxl", TImageFormat::JXL, fcRaster},
      {"a.psd", TImageFormat::None, fcUnrecognised},
  };
  for (const auto& [name, format, cls] : cases) {
    EXPECT_EQ(ImageFormatOfFile(name), format) << name;
    EXPECT_EQ(FileClassOf(ExtensionOf(name)), cls) << name;
  }
}

}  // namespace
}  // namespace lumeno
