#include "core/formattable.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/wordlists.h"
#include "formats/gif/gifstructure.h"
#include "formats/heif/heifstructure.h"
#include "formats/jpeg/jpegstructure.h"
#include "formats/jxl/jxlstructure.h"
#include "formats/pcx/pcxstructure.h"
#include "formats/png/pngstructure.h"
#include "formats/tiff/tiffstructure.h"
#include "formats/webp/webpstructure.h"
#include "platform/bmpstructure.h"
#include "platform/iconstructure.h"
#include "platform/metafilemagic.h"

namespace lumeno {

namespace {

bool looksLikeIcons(ByteSpan head) { return LooksLikeIco(head) || LooksLikeExecutable(head); }
bool looksLikeMetafile(ByteSpan head) { return LooksLikeEmf(head) || LooksLikeWmf(head); }

// Rows in the order their first bytes are tried, which is also the order the
// structure reader names them in when a file is of none. No two formats begin
// alike; the order keeps the weakest test (PCX: one byte and two small
// fields) behind the others.
std::vector<TFormatRow> makeTable() {
  std::vector<TFormatRow> rows;
  rows.push_back({.format = TImageFormat::BMP,
                  .name = "BMP",
                  .fileClass = fcRaster,
                  .extensions = {{.text = ".bmp", .mask = 5, .search = 8, .saveAs = 1, .slideShowAdd = 2,
                                  .batchAdd = 2, .batchRead = true, .written = true}},
                  .looksLike = LooksLikeBmp,
                  .writing = TWriting::AnyPicture,
                  .target = TConvertFormat::Bitmap,
                  .targetCaption = "Windows Bitmap (*.bmp)"});
  rows.push_back({.format = TImageFormat::GIF,
                  .name = "GIF",
                  .fileClass = fcGIF,
                  .extensions = {{.text = ".gif", .mask = 6, .search = 7, .saveAs = 2, .slideShowAdd = 3,
                                  .batchAdd = 3, .batchRead = true, .written = true}},
                  .looksLike = LooksLikeGif,
                  .writing = TWriting::AnyPicture,
                  .target = TConvertFormat::GIF,
                  .targetCaption = "Compuserve Bitmap (*.gif)"});
  rows.push_back({.format = TImageFormat::JPEG,
                  .name = "JPEG",
                  .fileClass = fcJPEG,
                  .extensions = {{.text = ".jpg", .mask = 2, .search = 6, .saveAs = 3, .slideShowAdd = 1,
                                  .batchAdd = 1, .batchRead = true, .written = true},
                                 {.text = ".jpeg", .mask = 3, .search = 5, .saveAs = 5, .batchRead = true,
                                  .written = true},
                                 {.text = ".jfif", .mask = 4, .search = 4}},
                  .looksLike = LooksLikeJpeg,
                  .writing = TWriting::AnyPicture,
                  .target = TConvertFormat::JPEG,
                  .targetCaption = "Joint Pictures Expert Group (*.jpeg)"});
  rows.push_back({.format = TImageFormat::PNG,
                  .name = "PNG",
                  .fileClass = fcRaster,
                  .extensions = {{.text = ".png", .mask = 13, .search = 11, .saveAs = 7, .slideShowAdd = 5,
                                  .batchAdd = 5, .batchRead = true, .written = true}},
                  .looksLike = LooksLikePng,
                  .writing = TWriting::AnyPicture,
                  .target = TConvertFormat::PNG,
                  .targetCaption = "Portable Network Graphics (*.png)"});
  rows.push_back({.format = TImageFormat::WebP,
                  .name = "WebP",
                  .fileClass = fcRaster,
                  .extensions = {{.text = ".webp", .mask = 14, .search = 12, .saveAs = 8, .slideShowAdd = 6,
                                  .batchAdd = 6, .batchRead = true, .written = true}},
                  .looksLike = LooksLikeWebP,
                  .writing = TWriting::AnyPicture,
                  .target = TConvertFormat::WebP,
                  .targetCaption = "WebP Image (*.webp)"});
  // Read, never written: the primary image of a HEIF or AVIF file.
  rows.push_back({.format = TImageFormat::HEIF,
                  .name = "HEIF",
                  .fileClass = fcRaster,
                  .extensions = {{.text = ".heic", .mask = 15, .search = 13, .slideShowAdd = 7, .batchAdd = 7,
                                  .batchRead = true},
                                 {.text = ".heif", .mask = 16, .search = 14, .slideShowAdd = 8, .batchAdd = 8,
                                  .batchRead = true},
                                 {.text = ".avif", .mask = 17, .search = 15, .slideShowAdd = 9, .batchAdd = 9,
                                  .batchRead = true}},
                  .looksLike = LooksLikeHeif});
  rows.push_back({.format = TImageFormat::JXL,
                  .name = "JPEG XL",
                  .fileClass = fcRaster,
                  .extensions = {{.text = ".jxl", .mask = 18, .search = 16, .slideShowAdd = 10, .batchAdd = 10,
                                  .batchRead = true}},
                  .looksLike = LooksLikeJxl});
  rows.push_back({.format = TImageFormat::TIFF,
                  .name = "TIFF",
                  .fileClass = fcTIFF,
                  .extensions = {{.text = ".tif", .mask = 7, .maskPattern = "*.tif*", .search = 9, .saveAs = 4,
                                  .slideShowAdd = 4, .batchAdd = 4, .batchRead = true, .written = true},
                                 {.text = ".tiff", .mask = 8, .search = 10, .saveAs = 6, .batchRead = true,
                                  .written = true}},
                  .looksLike = LooksLikeTiff,
                  .writing = TWriting::AnyPicture,
                  .target = TConvertFormat::TIFF,
                  .targetCaption = "Tagged Image File (*.tif)"});
  rows.push_back({.format = TImageFormat::PCX,
                  .name = "PCX",
                  .fileClass = fcRaster,
                  .extensions = {{.text = ".pcx", .mask = 1, .search = 1}},
                  .looksLike = LooksLikePcx});
  // Icons in icon files and in the resources of Windows programs and libraries.
  rows.push_back({.format = TImageFormat::Icons,
                  .name = "Icons",
                  .fileClass = fcIcons,
                  .extensions = {{.text = ".ico", .mask = 10, .search = 2},
                                 {.text = ".icl", .mask = 12, .search = 3},
                                 {.text = ".dll"},
                                 {.text = ".exe"},
                                 {.text = ".ocx"}},
                  .looksLike = looksLikeIcons,
                  .drawn = true});
  rows.push_back({.format = TImageFormat::Metafile,
                  .name = "Metafile",
                  .fileClass = fcMetafile,
                  .extensions = {{.text = ".wmf", .mask = 9, .written = true},
                                 {.text = ".emf", .mask = 11, .written = true}},
                  .looksLike = looksLikeMetafile,
                  .drawn = true,
                  .writing = TWriting::OwnKind});
  return rows;
}

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The extensions whose `column` is set, in the column's order.
std::vector<const TExtensionRow*> listed(int TExtensionRow::*column) {
  std::vector<const TExtensionRow*> entries;
  for (const TFormatRow& row : FormatTable())
    for (const TExtensionRow& extension : row.extensions)
      if (extension.*column > 0) entries.push_back(&extension);
  std::sort(entries.begin(), entries.end(),
            [column](const TExtensionRow* a, const TExtensionRow* b) { return a->*column < b->*column; });
  return entries;
}

// "*.jpg" + separator for each listed extension.
std::string patterns(int TExtensionRow::*column, const char* separator, bool useMaskPattern = false) {
  std::string text;
  for (const TExtensionRow* extension : listed(column)) {
    if (!text.empty()) text += separator;
    if (useMaskPattern && !extension->maskPattern.empty()) text += extension->maskPattern;
    else text += "*" + std::string(extension->text);
  }
  return text + ";";
}

}  // namespace

const std::vector<TFormatRow>& FormatTable() {
  static const std::vector<TFormatRow> table = makeTable();
  return table;
}

const TFormatRow* FormatRowOf(TImageFormat format) {
  for (const TFormatRow& row : FormatTable())
    if (row.format == format) return &row;
  return nullptr;
}

namespace {

std::pair<const TFormatRow*, const TExtensionRow*> findExtension(std::string_view extension) {
  for (const TFormatRow& row : FormatTable())
    for (const TExtensionRow& entry : row.extensions)
      if (sameText(entry.text, extension)) return {&row, &entry};
  return {nullptr, nullptr};
}

}  // namespace

const TFormatRow* FormatRowOfExtension(std::string_view extension) { return findExtension(extension).first; }

const TExtensionRow* ExtensionRowOf(std::string_view extension) { return findExtension(extension).second; }

const TFormatRow* FormatRowOfFile(std::string_view fileName) { return FormatRowOfExtension(ExtensionOf(fileName)); }

const TFormatRow* FormatRowOfContents(ByteSpan head) {
  for (const TFormatRow& row : FormatTable())
    if (row.looksLike && row.looksLike(head)) return &row;
  return nullptr;
}

std::string BrowserFileMask() { return patterns(&TExtensionRow::mask, ";", true); }

std::vector<std::string> SearchExtensions() {
  std::vector<std::string> extensions;
  for (const TExtensionRow* entry : listed(&TExtensionRow::search)) extensions.emplace_back(entry->text);
  return extensions;
}

std::string OpenDialogFilter(const std::string& mask) { return "All Supported Files|" + mask; }

std::string SaveAsFilter() { return "All supported Files|" + patterns(&TExtensionRow::saveAs, ";"); }

std::string SlideShowAddFilter() { return "All Supported Images|" + patterns(&TExtensionRow::slideShowAdd, "; "); }

std::string BatchAddFilter() { return "All Supported Images|" + patterns(&TExtensionRow::batchAdd, "; "); }

bool DecodingNeedsGui(const std::string& fileName) {
  const TFormatRow* row = FormatRowOfFile(fileName);
  return row && row->drawn;
}

bool IsBatchSource(const std::string& fileName) {
  const TExtensionRow* entry = ExtensionRowOf(ExtensionOf(fileName));
  return entry && entry->batchRead;
}

const TFormatRow* SavedFormatOf(const std::string& fileName) {
  const auto [row, entry] = findExtension(ExtensionOf(fileName));
  return entry && entry->written ? row : nullptr;
}

std::string SavedExtensionsText() {
  // The name each written format is saved under, in the "Save as" filter's order.
  std::vector<std::string> names;
  for (const TExtensionRow* entry : listed(&TExtensionRow::saveAs)) {
    const TFormatRow* row = FormatRowOfExtension(entry->text);
    if (row && row->writing == TWriting::AnyPicture && row->WrittenExtension() == entry->text)
      names.emplace_back(entry->text);
  }
  return OrList(names);
}

const TFormatRow& ConvertTargetRow(TConvertFormat format) {
  for (const TFormatRow& row : FormatTable())
    if (row.writing == TWriting::AnyPicture && row.target == format) return row;
  // Every written format has its row; the bitmap's is the fallback a cast
  // from an unchecked number could reach.
  return *FormatRowOf(TImageFormat::BMP);
}

const char* ConvertExtension(TConvertFormat format) { return ConvertTargetRow(format).WrittenExtension().data(); }

std::vector<TConvertFormat> ConvertTargets() {
  std::vector<TConvertFormat> targets;
  for (const TFormatRow& row : FormatTable())
    if (row.writing == TWriting::AnyPicture) targets.push_back(row.target);
  std::sort(targets.begin(), targets.end());
  return targets;
}

std::vector<std::string> ConvertFormatNames() {
  std::vector<std::string> names;
  for (const TConvertFormat target : ConvertTargets())
    names.push_back(std::string(ConvertTargetRow(target).WrittenExtension().substr(1)));
  return names;
}

bool ParseConvertFormat(const std::string& text, TConvertFormat& format) {
  const auto [row, entry] = findExtension("." + text);
  if (!entry || !entry->written || row->writing != TWriting::AnyPicture) return false;
  format = row->target;
  return true;
}

}  // namespace lumeno
