#include "platform/graphic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/fileio.h"

namespace lumeno {

namespace {

std::vector<TPicture::FileFormat>& registeredFormats() {
  // Newest first; BMP is the platform's own kind and always there.
  static std::vector<TPicture::FileFormat> formats{
      {"bmp", "Bitmaps", [] { return std::make_unique<TBitmap>(); }}};
  return formats;
}

bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string extensionWithoutDot(const std::string& fileName) {
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

}  // namespace

void TGraphic::SaveToStream(TBytes&) const {
  throw EInvalidGraphic("Saving a " + ClassName() + " is not supported");
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  const TBytes data = ReadWholeFile(fileName);
  LoadFromStream(data);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
  TBytes data;
  SaveToStream(data);
  WriteFileAtomically(fileName, data);
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;
TPicture::TPicture(const TPicture& other) : graphic_(other.graphic_ ? other.graphic_->Clone() : nullptr) {}
TPicture& TPicture::operator=(const TPicture& other) {
  if (this != &other) Assign(other);
  return *this;
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::Assign(const TPicture& other) { Assign(other.Graphic()); }

void TPicture::Assign(const TGraphic* graphic) {
  SetGraphic(graphic ? graphic->Clone() : nullptr);
}

TBitmap& TPicture::Bitmap() {
  // Graphics that derive from TBitmap (PCX) count as bitmaps and are kept.
  auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
  if (!bitmap) {
    graphic_ = std::make_unique<TBitmap>();
    bitmap = static_cast<TBitmap*>(graphic_.get());
  }
  return *bitmap;
}

TBitmap* TPicture::BitmapIfAny() const { return dynamic_cast<TBitmap*>(graphic_.get()); }

void TPicture::LoadFromFile(const std::string& fileName, const TDecodeLimits& limits) {
  const std::string ext = extensionWithoutDot(fileName);
  const FileFormat* format = FindFileFormat(ext);
  if (!format) {
    char text[512];
    std::snprintf(text, sizeof text, SUnknownExtension, ext.c_str());
    throw EInvalidGraphic(text);
  }
  std::unique_ptr<TGraphic> graphic = format->factory();
  graphic->LoadFromFile(fileName, limits);
  SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::Changed() {
  if (OnChange) OnChange();
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  Factory factory) {
  auto& formats = registeredFormats();
  formats.insert(formats.begin(), FileFormat{extension, description, std::move(factory)});
}

void TPicture::UnregisterFileFormat(const std::string& extension) {
  auto& formats = registeredFormats();
  std::erase_if(formats, [&](const FileFormat& f) { return f.extension == extension; });
}

std::vector<TPicture::FileFormat> TPicture::FileFormats() { return registeredFormats(); }

const TPicture::FileFormat* TPicture::FindFileFormat(const std::string& extension) {
  for (const auto& format : registeredFormats())
    if (sameText(format.extension, extension)) return &format;
  return nullptr;
}

}  // namespace lumeno
