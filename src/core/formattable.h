#pragma once
// The table of formats: one row per format the program reads, with its
// extensions, the first bytes that tell its files, its file class, how it is
// read and written, and the place of each extension in every list the windows
// spell out (the file list's mask, the search, the dialogs' filters). Every
// such list and every check by extension is derived from here; the functions
// that read, write and walk each format are kept in the same row order in
// src/convert/formatfunctions.h. Adding a format means one row here, one row
// there and its picture class.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileclass.h"
#include "platform/types.h"

namespace lumeno {

// The written formats, numbered as the quick-convert tags and the batch
// target list count them.
enum class TConvertFormat { Bitmap = 0, JPEG = 1, GIF = 2, TIFF = 3, PNG = 4, WebP = 5 };

// One extension of a format. Each list column gives the extension's place in
// that list (1 = first); 0 leaves it out.
struct TExtensionRow {
  std::string_view text;  // with the dot, lower case: ".jpg"
  int mask = 0;           // the browser's file mask
  // The mask's pattern where it is not "*" + text ("*.tif*" also lists ".tif2").
  std::string_view maskPattern = {};
  int search = 0;        // the names the search page lists
  int saveAs = 0;        // the editor's "Save as" filter
  int slideShowAdd = 0;  // the slide show's "Add" filter
  int batchAdd = 0;      // the batch dialog's "Add" filter
  bool batchRead = false;  // the batch dialog reads files of this extension
  bool written = false;    // saving under this name writes the row's format
};

enum class TWriting {
  None,
  AnyPicture,  // any bitmap is written in the format (a quick-convert and batch target)
  OwnKind,     // only a picture of the format itself is written again (metafiles)
};

struct TFormatRow {
  TImageFormat format = TImageFormat::None;
  std::string_view name;  // "JPEG"
  TFileClass fileClass = fcUnrecognised;
  // The first is the one written. A format may have none yet: it is then
  // known by its first bytes alone, and no file is read as one by its name.
  std::vector<TExtensionRow> extensions;
  // Whether a file's first bytes are this format's (its magic numbers).
  bool (*looksLike)(ByteSpan head) = nullptr;
  // Read by drawing it (icons, metafiles), which needs the window libraries;
  // every other format is decoded by the engine alone.
  bool drawn = false;
  TWriting writing = TWriting::None;
  // For AnyPicture: the tag and target index, and the batch target's caption.
  TConvertFormat target = TConvertFormat::Bitmap;
  std::string_view targetCaption = {};

  // The extension written for the format (the first).
  std::string_view WrittenExtension() const { return extensions.front().text; }
};

// Every row, in the order the structure reader tries their first bytes.
const std::vector<TFormatRow>& FormatTable();

const TFormatRow* FormatRowOf(TImageFormat format);
// The row and the extension entry of `extension` (with its dot, any case).
const TFormatRow* FormatRowOfExtension(std::string_view extension);
const TExtensionRow* ExtensionRowOf(std::string_view extension);
const TFormatRow* FormatRowOfFile(std::string_view fileName);
// The row whose first bytes `head` begins with; nullptr for none.
const TFormatRow* FormatRowOfContents(ByteSpan head);

// ---- The lists the windows spell out

// The browser's file list mask: "*.pcx;*.jpg;...;*.icl;".
std::string BrowserFileMask();
// The extensions the search lists, in the search's order.
std::vector<std::string> SearchExtensions();
// The open dialog's filter: "All Supported Files|" and the mask.
std::string OpenDialogFilter(const std::string& mask);
// The editor's "Save as" filter: "All supported Files|*.bmp;*.gif;...;".
std::string SaveAsFilter();
// The slide show's and the batch dialog's "Add" filters:
// "All Supported Images|*.jpg; *.bmp; *.gif; *.tif;".
std::string SlideShowAddFilter();
std::string BatchAddFilter();

// ---- Reading and writing by name

// Whether reading the file draws it (icons, metafiles): the GUI application
// must be there first.
bool DecodingNeedsGui(const std::string& fileName);
// Whether the batch dialog's reading takes the file.
bool IsBatchSource(const std::string& fileName);
// The row a name is saved as when the program saves by extension; nullptr
// for a name no writer takes.
const TFormatRow* SavedFormatOf(const std::string& fileName);
// The written extensions offered when a name is refused: ".bmp, .gif, .jpg, .tif, .png or .webp".
std::string SavedExtensionsText();

// The row of a written format; ".bmp", ".jpg", ".gif", ".tif", ".png", ".webp".
const TFormatRow& ConvertTargetRow(TConvertFormat format);
const char* ConvertExtension(TConvertFormat format);
// Every written format in tag order.
std::vector<TConvertFormat> ConvertTargets();
// The written formats' names in tag order, as --convert takes them: "bmp",
// "jpg", "gif", "tif", "png", "webp".
std::vector<std::string> ConvertFormatNames();
// "bmp", "jpg"/"jpeg", "gif", "tif"/"tiff", "png", "webp" (any case): a written extension of
// a format any picture is written in; false for anything else.
bool ParseConvertFormat(const std::string& text, TConvertFormat& format);

}  // namespace lumeno
