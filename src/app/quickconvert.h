#pragma once
// Quick convert without the window: the shown picture written beside its
// source file as BMP, JPEG, GIF or TIFF. The browser's Tiff1Click hands in
// what it holds and shows what comes back.
#include <functional>
#include <memory>
#include <string>

#include "formats/gif/gifimage.h"
#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"

namespace lumeno {

struct TSettings;

enum class TQuickConvertStatus {
  NoPicture,  // no raster picture or no current file: nothing happened
  Declined,   // the target exists and the user said No: nothing written
  Written,    // the target holds the new file; the file list was refreshed
  Failed      // the writer raised; the old target (or none) is left as it was
};

struct TQuickConvertResult {
  TQuickConvertStatus status = TQuickConvertStatus::NoPicture;
  std::string target;  // the file written or asked about
  std::string error;   // the writer's message when Failed
};

struct TQuickConvertHooks {
  // The overwrite question; true for Yes. Unset means the warning box.
  std::function<bool(const std::string& question)> askOverwrite;
  // Re-reads the file list and reselects the source (run before the busy
  // cursor goes, only after a successful write).
  std::function<void()> refresh;
};

// The question asked when `target` exists: its name without the folder, then
// " already exists.  Do you wish to overwrite it?".
std::string OverwriteQuestion(const std::string& target);

// The target of a quick convert of `currentFile` by `tag` (0 bitmap, 1 JPEG,
// 2 GIF, 3 TIFF): the name with its extension replaced; "" for another tag.
std::string QuickConvertTarget(const std::string& currentFile, int tag);

// The GIF writer's defaults from "gifcolours" (method index + 1) and
// "gifdither"; a stored value outside the lists keeps the default there.
void ApplyGIFSettings(const TSettings& settings);

// Runs quick convert under the busy cursor. `raster` is the raster view's
// JPEG adaptor: its picture's bitmap is what gets written (no bitmap, or one
// of width 0: nothing happens), and a JPEG target is encoded by it, with its
// quality and switches (a bitmap of a depth other than 8 or 24 bits, which the
// encoder refuses, goes through a 24-bit copy with the same options). A TIFF
// target of a 1- or 4-bit bitmap is written as an 8-bit palette image. For GIF, `sharedGIF` is replaced by a new image made after the
// writer's defaults were set from the settings; that image writes the file.
// Every write goes to a temporary file renamed into place, so converting a
// ".bmp" to bitmap over itself keeps the original until the new file is
// complete; a target the user may not write fails, as a direct write to it
// would, though the rename could replace it. Writer errors come back as Failed
// with their message; nothing here shows them.
TQuickConvertResult QuickConvert(const std::string& currentFile, TJPEGImage& raster, int tag,
                                 const TSettings& settings, std::unique_ptr<TGIFImage>& sharedGIF,
                                 const TQuickConvertHooks& hooks);

}  // namespace lumeno
