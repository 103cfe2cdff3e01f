#pragma once
// What the stored settings select: the list positions the preferences save,
// turned into the decoder's and writer's options. The browser, quick convert
// and --convert all read the settings through these, so a stored value means
// the same wherever it is used. A value outside its list selects nothing
// (std::nullopt): the caller keeps the option it already has.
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
// "gifcolours": list position i is reduction method i + 1 (0, no reduction,
// is never offered).
std::optional<TColorReduction> GIFReductionSetting(std::int32_t gifcolours);
// "gifdither": list position i is dither mode i.
std::optional<TDitherMode> GIFDitherSetting(std::int32_t gifdither);

// The JPEG decoder options of the settings, set on `jpeg` (colours, grey
// scale, dither; a value outside its list leaves that option as it was).
// Does not decode: call between SetLoading(true) and SetLoading(false), or on
// an empty image, to set them at once.
void ApplyJPEGDecodeSettings(const TSettings& settings, TJPEGImage& jpeg);

// The GIF writer's defaults for new images from "gifcolours" and "gifdither".
void ApplyGIFWriteSettings(std::int32_t gifcolours, std::int32_t gifdither);

}  // namespace lumeno
