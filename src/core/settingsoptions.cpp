#include "core/settingsoptions.h"

#include "core/settings.h"
#include "formats/gif/gifimage.h"

namespace lumeno {

std::optional<TNumOfColors> JPEGColoursSetting(std::int32_t jpegcolours) {
  switch (jpegcolours) {
    case 0: return TNumOfColors::_16;
    case 1: return TNumOfColors::_256;
    case 2: return TNumOfColors::TrueColor;
    default: return std::nullopt;
  }
}

std::optional<TDither> JPEGDitherSetting(std::int32_t jpegdither) {
  switch (jpegdither) {
    case 0: return TDither::Ordered;
    case 1: return TDither::None;
    default: return std::nullopt;
  }
}

std::optional<TColorReduction> GIFReductionSetting(std::int32_t gifcolours) {
  if (gifcolours < 0 || std::size_t(gifcolours) >= kGIFPaletteSettings.size()) return std::nullopt;
  return kGIFPaletteSettings[std::size_t(gifcolours)].reduction;
}

std::optional<TDitherMode> GIFDitherSetting(std::int32_t gifdither) {
  if (gifdither < 0 || std::size_t(gifdither) >= kGIFDitherSettings.size()) return std::nullopt;
  return kGIFDitherSettings[std::size_t(gifdither)].dither;
}

void ApplyJPEGDecodeSettings(const TSettings& settings, TJPEGImage& jpeg) {
  if (const auto colours = JPEGColoursSetting(settings.jpegcolours)) jpeg.SetNumOfColors(*colours);
  jpeg.SetGrayScale(settings.jpeggrey);
  if (const auto dither = JPEGDitherSetting(settings.jpegdither)) jpeg.SetDither(*dither);
}

void ApplyGIFWriteSettings(std::int32_t gifcolours, std::int32_t gifdither) {
  if (const auto reduction = GIFReductionSetting(gifcolours)) TGIFImage::DefaultColorReduction = *reduction;
  if (const auto dither = GIFDitherSetting(gifdither)) TGIFImage::DefaultDitherMode = *dither;
}

}  // namespace lumeno
