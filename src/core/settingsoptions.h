#pragma once
// What the stored settings select: the list positions the preferences save,
// turned into the decoder's and writer's options. The browser, quick convert
// and --convert all read the settings through these, so a stored value means
// the same wherever it is used. A value outside its list selects nothing
// (std::nullopt): the caller keeps the option it already has.
#include <array>
#include <cstdint>
#include <optional>

#include "formats/gif/colorreduction.h"
#include "formats/jpeg/jpegimage.h"

namespace lumeno {

struct TSettings;

// "jpegcolours": 0 sixteen colours, 1 256 colours, 2 true colour.
std::optional<TNumOfColors> JPEGColoursSetting(std::int32_t jpegcolours);
// "jpegdither": 0 ordered, 1 none.
std::optional<TDither> JPEGDitherSetting(std::int32_t jpegdither);
// The preferences' GIF lists: "gifcolours" and "gifdither" store a position
// in them. Each row is what the list shows and what it selects; the
// preferences, the writers' defaults and --convert's options read them here.
struct TGIFPaletteSetting {
  const char* name;
  TColorReduction reduction;
};
inline constexpr std::array<TGIFPaletteSetting, 8> kGIFPaletteSettings = {{
    {"20 Colour Windows", TColorReduction::rmWindows20},
    {"256 Colour Windows", TColorReduction::rmWindows256},
    {"256 Greyscale Windows", TColorReduction::rmWindowsGray},
    {"Monochrome", TColorReduction::rmMonochrome},
    {"Optimized GrayScale", TColorReduction::rmGrayScale},
    {"Netscape 216 Colour", TColorReduction::rmNetscape},
    {"Optimized Pallette", TColorReduction::rmQuantize},
    {"Optimized Windows Pallette", TColorReduction::rmQuantizeWindows},
}};
struct TGIFDitherSetting {
  const char* name;
  TDitherMode dither;
};
inline constexpr std::array<TGIFDitherSetting, 7> kGIFDitherSettings = {{
    {"Nearest color", TDitherMode::dmNearest},
    {"Floyd Steinberg", TDitherMode::dmFloydSteinberg},
    {"Stucki", TDitherMode::dmStucki},
    {"Sierra", TDitherMode::dmSierra},
    {"Jarvis, Judice & Ninke", TDitherMode::dmJaJuNI},
    {"Stevenson & Arche ", TDitherMode::dmSteveArche},
    {"Burkes", TDitherMode::dmBurkes},
}};

// "gifcolours": the palette row at that position.
std::optional<TColorReduction> GIFReductionSetting(std::int32_t gifcolours);
// "gifdither": the ditherer row at that position.
std::optional<TDitherMode> GIFDitherSetting(std::int32_t gifdither);

// The JPEG decoder options of the settings, set on `jpeg` (colours, grey
// scale, dither; a value outside its list leaves that option as it was).
// Does not decode: call between SetLoading(true) and SetLoading(false), or on
// an empty image, to set them at once.
void ApplyJPEGDecodeSettings(const TSettings& settings, TJPEGImage& jpeg);

// The GIF writer's defaults for new images from "gifcolours" and "gifdither".
void ApplyGIFWriteSettings(std::int32_t gifcolours, std::int32_t gifdither);

}  // namespace lumeno
