#pragma once
// The current image: the one way the commands (the editor, printing, the
// wallpaper, the clipboard) take the picture the browser shows as a bitmap.
//
// The rule every command relies on: the current image is the picture at full
// size, in its stored colours, upright. A reduced decode, a colour transform
// for the screen or a copy prepared at the screen's size lives only in a
// view's paint cache, never in what the commands take.
#include "platform/bitmap.h"

namespace lumeno {

class TBrowserContext;

// The raster view's bitmap, or, while a metafile is shown instead, the
// metafile drawn at its natural size over white. A metafile over the
// settings' decoded-size limit, or whose drawing stops at its work budget, is
// refused with EConvertError before anything is allocated. Empty when
// nothing is shown (or an icon container, whose icons are no picture).
TBitmap CurrentImageBitmap(TBrowserContext& browser);

// The raster form alone, for the commands that write or copy what the raster
// view holds and refuse a metafile (quick convert, copying to the
// clipboard): the raster view's bitmap, or null when it holds none of width 1
// or more.
const TBitmap* CurrentRasterBitmap(TBrowserContext& browser);

// Whether the picture on show is a metafile (the metafile view holds one and
// the raster view nothing).
bool MetafileShown(TBrowserContext& browser);

}  // namespace lumeno
