#pragma once
// The browser's decisions as plain functions: what loading a file of a class
// does, which view shows the picture, which commands a state enables and what
// the status bar says. The browser window's slots apply what these return, so
// the rules are tested without a window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fileclass.h"
#include "core/statustexts.h"

namespace lumeno {

// What loading a file of a class does besides reading it.
struct TLoadPlan {
  bool showProgress = false;  // the JPEG decoder reports progress
  bool showIcons = false;     // the icon list shows the container's icons
  bool layOut = false;        // the zoom step places the picture afterwards
};
TLoadPlan LoadPlanFor(TFileClass fileClass);

// A GIF of two frames or more plays in the animator.
bool PlaysAsAnimation(int imageCount);

// Which of the image area's views the zoom step shows.
enum class TBrowserView {
  Raster,     // the raster view, at its zoom
  Metafile,   // the metafile view, at its zoom
  Fit,        // the fit view ("To Fit"), holding a copy of the picture
  Tile,       // the tiled view (tile mode)
  Animation,  // the animator alone, at the animation's natural size
};
TBrowserView ViewFor(bool tileMode, bool animationPlaying, TFileClass fileClass, bool fitZoom);

// What the commands' enabling depends on.
struct TBrowserState {
  bool viewHoldsBitmap = false;   // the raster or metafile view holds a bitmap of width 1 or more
  bool animationShown = false;    // an animated GIF is shown and the animator holds a frame
  bool animatorHasFrame = false;  // the animator holds a frame, shown or not
  bool metafile = false;          // the current file is a metafile
  bool pictureShown = false;      // the picture just laid out has a height
};

// What one step changes; an unset member leaves its commands as they are.
// Applied in member order: the image buttons before the edit and reload
// buttons among them, the image commands before "R&eload Image" among them.
struct TCommandChanges {
  std::optional<bool> imageButtons;   // the nine image buttons
  std::optional<bool> editButton;     // "Edit" (ImageButton1)
  std::optional<bool> reloadButton;   // "Refresh" (ImageButton2)
  std::optional<bool> imageCommands;  // print, copy, reload, quick convert, wallpaper
  std::optional<bool> reloadCommand;  // "R&eload Image"
  std::optional<bool> fileCommands;   // rename, delete, copy, move, properties, execute

  friend bool operator==(const TCommandChanges&, const TCommandChanges&) = default;
};

// Disablemenu: the image commands go unless a view holds a bitmap; the file commands go.
TCommandChanges DisableMenuChanges(const TBrowserState& state);
// Enablemenu: the image commands come when a view holds a bitmap or an
// animation plays; the file commands come.
TCommandChanges EnableMenuChanges(const TBrowserState& state);
// No file selected.
TCommandChanges ChangesWithoutFile(const TBrowserState& state);
// After the zoom step laid out the picture (not in tile mode).
TCommandChanges ChangesAfterLayout(const TBrowserState& state);
// After "Clear" emptied the views and laid them out again.
TCommandChanges ChangesAfterClear(const TBrowserState& state);

// The toolbar's buttons from the left, the zoom box at the right edge. With
// room for all of them they show their captions at kToolbarButtonWidth each
// (widths as given); otherwise they show their glyphs alone, narrower by
// kToolbarCaptionSpace, and those that still find no room before the zoom
// box are left out of view. Nothing ever overlaps.
inline constexpr int kToolbarButtonWidth = 44;
inline constexpr int kToolbarCaptionSpace = 16;
struct TToolbarSlot {
  int x = 0;
  int width = 0;
  bool fits = true;
};
struct TToolbarLayout {
  bool captions = true;
  std::vector<TToolbarSlot> buttons;
};
TToolbarLayout LayoutToolbarButtons(const std::vector<int>& captionWidths, int room);

// The status bar's panels 1 to 5 for a file: name, size, dimensions, type,
// attributes. Unset panels keep their text. A failed load names the file and
// empties the size, dimensions and type.
struct TStatusFacts {
  std::string fileName;
  bool loaded = true;  // false: the load failed; size, dimensions and type are emptied
  bool empty = false;  // a 0-byte file: nothing to load, the size says why
  std::int64_t size = 0;
  int width = 0, height = 0;
  bool listed = true;   // the file is the list's selection (else "File Folder")
  std::string typeDescription;
  std::optional<std::string> attributes;  // unset for words the panel does not show
};
using TStatusTexts = std::array<std::optional<std::string>, 6>;  // index = panel
TStatusTexts StatusTextsFor(const TStatusFacts& facts, const TNumberFormat& numbers);
// No file (a folder change, the shown file gone): panels 1 to 5 emptied.
TStatusTexts NoFileStatusTexts();

}  // namespace lumeno
