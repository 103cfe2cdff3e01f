#pragma once
// TGraphic: an image that loads from and saves to a file or a byte stream and
// reports its size. TPicture: the holder of one TGraphic that picks the graphic
// class for a file by its extension, most recently registered format first.
//
// Drawing a graphic onto a canvas needs Qt, so it lives in platform/gui
// (DrawGraphic in gui/canvas.h); this header stays free of Qt for the codecs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/decodelimits.h"
#include "platform/types.h"

namespace lumeno {

class TBitmap;

class TGraphic {
 public:
  virtual ~TGraphic() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }

  // Replaces the content with the image held in `data` (a whole file image).
  // Raises EInvalidGraphic (or the codec's own exception) for data it refuses,
  // and for a picture larger than DecodeLimits() allows.
  virtual void LoadFromStream(ByteSpan data) = 0;

  // The decoded-size limit the loads apply (the default until set).
  const TDecodeLimits& DecodeLimits() const { return decodeLimits_; }
  void SetDecodeLimits(const TDecodeLimits& limits) { decodeLimits_ = limits; }
  // Appends the image as a whole file image. The default refuses.
  virtual void SaveToStream(TBytes& out) const;

  // Reads the whole file, then LoadFromStream. EFOpenError when it cannot be read.
  void LoadFromFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName, const TDecodeLimits& limits) {
    SetDecodeLimits(limits);
    LoadFromFile(fileName);
  }
  // SaveToStream, then writes the file through a temporary file in the same
  // folder renamed over the target, so a failure never leaves a half-written file.
  void SaveToFile(const std::string& fileName) const;

  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // The raster form of the graphic when it has one (bitmaps and the raster
  // codecs); nullptr for metafiles and other vector kinds.
  virtual const TBitmap* AsBitmap() const { return nullptr; }

  // Class name as the program names it ("TBitmap", "TGIFImage", ...).
  virtual std::string ClassName() const = 0;

 private:
  TDecodeLimits decodeLimits_;
};

class TPicture {
 public:
  using Factory = std::function<std::unique_ptr<TGraphic>()>;
  struct FileFormat {
    std::string extension;    // without the dot, as registered ("PCX", "gif")
    std::string description;  // "PCX Files"
    Factory factory;
  };

  TPicture();
  ~TPicture();
  TPicture(const TPicture& other);
  TPicture& operator=(const TPicture& other);

  TGraphic* Graphic() const { return graphic_.get(); }
  // Takes the graphic (nullptr empties the picture) and fires OnChange.
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  // Copies another picture's graphic (or a graphic) by value.
  void Assign(const TPicture& other);
  void Assign(const TGraphic* graphic);
  void Clear() { SetGraphic(nullptr); }

  // The held bitmap. Like the class library, asking for the bitmap of a picture
  // that holds something else (or nothing) replaces it with an empty bitmap.
  TBitmap& Bitmap();
  // The held bitmap without changing the picture, or nullptr.
  TBitmap* BitmapIfAny() const;

  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Picks the graphic class for the file's extension (case-insensitive, most
  // recently registered first), loads it and fires OnChange. An extension that
  // no format claims raises EInvalidGraphic "Unknown picture file extension (.%s)".
  // The picture is left unchanged when loading fails. `limits` goes to the graphic.
  void LoadFromFile(const std::string& fileName, const TDecodeLimits& limits = {});
  void SaveToFile(const std::string& fileName) const;

  // Call after changing the held graphic in place (the views repaint on it).
  void Changed();
  std::function<void()> OnChange;

  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 Factory factory);
  static void UnregisterFileFormat(const std::string& extension);
  // Newest first.
  static std::vector<FileFormat> FileFormats();
  // The format that would load a file with this extension (no dot), or nullptr.
  static const FileFormat* FindFileFormat(const std::string& extension);

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace lumeno
