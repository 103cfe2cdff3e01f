#include "core/browserrules.h"

namespace lumeno {

TLoadPlan LoadPlanFor(TFileClass fileClass) {
  TLoadPlan plan;
  plan.showProgress = fileClass == fcJPEG;
  plan.showIcons = fileClass == fcIcons;
  // Icons are shown by the icon list, which lays itself out.
  plan.layOut = fileClass != fcUnrecognised && fileClass != fcIcons;
  return plan;
}

bool PlaysAsAnimation(int imageCount) { return imageCount >= 2; }

TBrowserView ViewFor(bool tileMode, bool animationPlaying, TFileClass fileClass, bool fitZoom) {
  if (tileMode) return TBrowserView::Tile;
  // The animator draws every frame itself: a still copy of the first frame
  // beneath it would show through as a second picture.
  if (animationPlaying) return TBrowserView::Animation;
  if (fitZoom) return TBrowserView::Fit;
  return fileClass == fcMetafile ? TBrowserView::Metafile : TBrowserView::Raster;
}

TCommandChanges DisableMenuChanges(const TBrowserState& state) {
  TCommandChanges c;
  if (!state.viewHoldsBitmap) c.imageCommands = false;
  c.fileCommands = false;
  return c;
}

TCommandChanges EnableMenuChanges(const TBrowserState& state) {
  TCommandChanges c;
  if (state.viewHoldsBitmap || state.animationShown) c.imageCommands = true;
  c.fileCommands = true;
  return c;
}

TCommandChanges ChangesWithoutFile(const TBrowserState& state) {
  TCommandChanges c = DisableMenuChanges(state);
  c.imageButtons = false;
  return c;
}

TCommandChanges ChangesAfterLayout(const TBrowserState& state) {
  TCommandChanges c;
  // The editor takes raster pictures only.
  c.editButton = !state.metafile;
  if (state.pictureShown) {
    c.imageButtons = true;
    if (state.metafile) {
      // The menu's image commands work on the raster picture, which is empty
      // beside a metafile: off, but "R&eload Image".
      c.imageCommands = state.viewHoldsBitmap || state.animationShown;
      c.reloadCommand = true;
    } else {
      c.imageCommands = EnableMenuChanges(state).imageCommands;
    }
    c.fileCommands = true;
  }
  if (state.animatorHasFrame) {
    if (const auto on = EnableMenuChanges(state).imageCommands) c.imageCommands = on;
    c.fileCommands = true;
  }
  return c;
}

TCommandChanges ChangesAfterClear(const TBrowserState& state) {
  TCommandChanges c = DisableMenuChanges(state);
  c.imageButtons = false;
  // Reloading brings the cleared picture back.
  c.reloadButton = true;
  c.reloadCommand = true;
  return c;
}

TToolbarLayout LayoutToolbarButtons(const std::vector<int>& captionWidths, int room) {
  TToolbarLayout layout;
  int total = 0;
  for (int w : captionWidths) total += w;
  layout.captions = total <= room;
  int x = 0;
  bool overflow = false;
  for (int w : captionWidths) {
    TToolbarSlot slot;
    slot.width = layout.captions ? w : w - kToolbarCaptionSpace;
    // Once one button has no room, the rest wait too, keeping their order.
    overflow = overflow || x + slot.width > room;
    slot.fits = !overflow;
    slot.x = slot.fits ? x : 0;
    if (slot.fits) x += slot.width;
    layout.buttons.push_back(slot);
  }
  return layout;
}

TStatusTexts StatusTextsFor(const TStatusFacts& facts, const TNumberFormat& numbers) {
  TStatusTexts texts;
  texts[1] = facts.fileName;
  if (facts.empty) {
    texts[2] = FormatSizePanel(0, numbers);
    texts[3] = std::string();
    texts[4] = facts.listed ? facts.typeDescription : std::string("File Folder");
  } else if (!facts.loaded) {
    // A file that could not be shown has no size, dimensions or type to
    // show beside a blank view; its name and attributes are still true.
    texts[2] = std::string();
    texts[3] = std::string();
    texts[4] = std::string();
  } else {
    texts[2] = FormatSizePanel(facts.size, numbers);
    texts[3] = std::to_string(facts.width) + " x " + std::to_string(facts.height);
    texts[4] = facts.listed ? facts.typeDescription : std::string("File Folder");
  }
  if (facts.attributes) texts[5] = *facts.attributes;
  return texts;
}

TStatusTexts NoFileStatusTexts() {
  TStatusTexts texts;
  for (std::size_t i = 1; i < texts.size(); ++i) texts[i] = std::string();
  return texts;
}

}  // namespace lumeno
