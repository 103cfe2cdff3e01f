#pragma once
// TGIFImage: the GIF codec class. Reads every GIF87a/GIF89a stream into its
// header, colour maps, frames (TGIFSubImage) and extensions, renders the
// still bitmap of the first frame, and writes itself back as a GIF stream: a
// bitmap assigned to it becomes one frame with a local colour table; a loaded
// animation keeps all its frames and extensions. No Qt.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/gif/colorreduction.h"
#include "formats/gif/gifexception.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "platform/structure.h"
#include "platform/types.h"

namespace lumeno {

enum class TGIFVersion { gvUnknown, gv87a, gv89a };
enum class TGIFCompression { gcLZW = 0, gcRLE = 1 };

struct TGIFColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};

// A colour table of up to 256 RGB entries with its sort flag.
class TGIFColorMap {
 public:
  std::vector<TGIFColor> Colors;
  bool Sorted = false;

  int Count() const { return int(Colors.size()); }
  bool Empty() const { return Colors.empty(); }
  void Clear() { Colors.clear(), Sorted = false; }
  // Smallest b >= 1 with 2^b >= Count() (0 for an empty map).
  int BitsPerPixel() const;
  TPalette ToPalette() const;
  void Assign(const TPalette& palette);
  friend bool operator==(const TGIFColorMap&, const TGIFColorMap&) = default;
};
class TGIFGlobalColorMap : public TGIFColorMap {};
class TGIFLocalColorMap : public TGIFColorMap {};

// ---------------------------------------------------------------- extensions

enum class TGIFExtensionKind { GraphicControl, Comment, PlainText, Application, Loop };

class TGIFExtension {
 public:
  virtual ~TGIFExtension() = default;
  virtual TGIFExtensionKind Kind() const = 0;
  virtual std::unique_ptr<TGIFExtension> Clone() const = 0;
  // Appends the whole extension: introducer 0x21, label, blocks, terminator.
  virtual void Write(TBytes& out) const = 0;
};

// GIF89a, 23. Graphic Control Extension.
class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  int Disposal = 0;  // 0 none, 1 leave in place, 2 restore to background, 3 restore to previous
  bool UserInput = false;
  bool Transparent = false;
  std::uint16_t Delay = 0;  // 1/100 s
  std::uint8_t TransparentColorIndex = 0;

  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::GraphicControl; }
  std::unique_ptr<TGIFExtension> Clone() const override {
    return std::make_unique<TGIFGraphicControlExtension>(*this);
  }
  void Write(TBytes& out) const override;
};

// GIF89a, 24. Comment Extension.
class TGIFCommentExtension : public TGIFExtension {
 public:
  std::string Text;

  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Comment; }
  std::unique_ptr<TGIFExtension> Clone() const override {
    return std::make_unique<TGIFCommentExtension>(*this);
  }
  void Write(TBytes& out) const override;
};

// GIF89a, 25. Plain Text Extension: kept and written back, never drawn.
class TGIFTextExtension : public TGIFExtension {
 public:
  std::uint16_t GridLeft = 0, GridTop = 0, GridWidth = 0, GridHeight = 0;
  std::uint8_t CellWidth = 0, CellHeight = 0;
  std::uint8_t ForegroundColorIndex = 0, BackgroundColorIndex = 0;
  std::string Text;

  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::PlainText; }
  std::unique_ptr<TGIFExtension> Clone() const override {
    return std::make_unique<TGIFTextExtension>(*this);
  }
  void Write(TBytes& out) const override;
};

// GIF89a, 26. Application Extension of any identifier, its data kept raw.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  std::string Identifier;      // 8 bytes
  std::string Authentication;  // 3 bytes (2 when the file had a 10-byte identifier block)
  std::vector<TBytes> Blocks;  // the data sub-blocks as read

  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Application; }
  std::unique_ptr<TGIFExtension> Clone() const override {
    return std::make_unique<TGIFApplicationExtension>(*this);
  }
  void Write(TBytes& out) const override;
};

// The "NETSCAPE2.0" loop extension: sub-block 1 carries the loop count.
class TGIFAppExtNSLoop : public TGIFExtension {
 public:
  std::uint16_t Loops = 0;  // 0 = for ever

  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Loop; }
  std::unique_ptr<TGIFExtension> Clone() const override {
    return std::make_unique<TGIFAppExtNSLoop>(*this);
  }
  void Write(TBytes& out) const override;
};

using TGIFExtensionList = std::vector<std::unique_ptr<TGIFExtension>>;

// ---------------------------------------------------------------- frames

class TGIFSubImage {
 public:
  std::uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  TGIFLocalColorMap ColorMap;  // empty = the frame uses the global map
  TBytes Data;                 // Width * Height colour indices, rows top to bottom
  TGIFExtensionList Extensions;  // in file order, those read before the frame

  TGIFSubImage() = default;
  TGIFSubImage(const TGIFSubImage& other);
  TGIFSubImage& operator=(const TGIFSubImage& other);
  TGIFSubImage(TGIFSubImage&&) noexcept = default;
  TGIFSubImage& operator=(TGIFSubImage&&) noexcept = default;

  bool Empty() const { return Width == 0 || Height == 0; }
  // The graphic control extension applying to this frame, or nullptr.
  const TGIFGraphicControlExtension* GraphicControlExtension() const;
  // GIF89a when the frame's table is flagged sorted or it carries an extension.
  TGIFVersion Version() const;
  std::uint8_t Pixel(int x, int y) const { return Data[std::size_t(y) * Width + std::size_t(x)]; }
};

// ---------------------------------------------------------------- the image

class TGIFImage : public TGraphic {
 public:
  // Codec defaults, copied by every image when it is created; callers set them
  // from the settings just before creating the image they write.
  static inline TColorReduction DefaultColorReduction = TColorReduction::rmNetscape;
  static inline int DefaultColorReductionBits = 8;
  static inline TDitherMode DefaultDitherMode = TDitherMode::dmNearest;
  static inline TGIFCompression DefaultCompression = TGIFCompression::gcLZW;

  TGIFImage();
  TGIFImage(const TGIFImage& other);
  TGIFImage& operator=(const TGIFImage& other);
  ~TGIFImage() override;

  // Writing settings (copied from the defaults above).
  TColorReduction ColorReduction = DefaultColorReduction;
  int ColorReductionBits = DefaultColorReductionBits;
  TDitherMode DitherMode = DefaultDitherMode;
  // Only LZW is written; the run-length setting is kept but not used.
  TGIFCompression Compression = DefaultCompression;

  // Progress: the text ("Loading...", "Saving...", "Converting...",
  // "Rendering...") and the percentage done.
  std::function<void(const std::string& text, int percent)> OnProgress;

  // ------------------------------------------------------------ TGraphic
  int Width() const override { return screenWidth_; }
  int Height() const override { return screenHeight_; }
  bool Empty() const override { return images_.empty() || TGraphic::Empty(); }
  // Raises GIFException with the reader's message; the image is left empty.
  void LoadFromStream(ByteSpan data) override;
  // Reads the stream as LoadFromStream does, telling the observer every block
  // and field on the way; the pixels are neither decoded nor kept, and the
  // image is left empty. Raises GIFException where LoadFromStream would stop
  // reading the stream.
  static void ReadLayout(ByteSpan data, TReadObserver& observer);
  // Raises GIFException "Unsupported GIF version" for an image with nothing to write.
  void SaveToStream(TBytes& out) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TGIFImage>(*this); }
  // The rendered still bitmap, nullptr when there is no frame.
  const TBitmap* AsBitmap() const override;
  std::string ClassName() const override { return "TGIFImage"; }

  // ------------------------------------------------------------ content
  void Clear();
  // Replaces the content by one frame made from the bitmap (GIF writer path).
  // Raises GIFException "Bitmap image is not valid" / "Unsupported bitmap format".
  void Assign(const TBitmap& bitmap);
  // Gives the rendered still bitmap (an empty bitmap when there is no frame).
  void AssignTo(TBitmap& bitmap) const;
  // The rendered first frame (cached until the image changes).
  const TBitmap& Bitmap() const;
  // Call after editing header, maps or frames in place: drops the cache.
  void Changed() { cachedBitmap_.reset(); }

  // Header.
  TGIFVersion LoadedVersion() const { return loadedVersion_; }
  // The version the content needs (highest of any frame's and extension's),
  // gvUnknown when there is nothing to write.
  TGIFVersion Version() const;
  void SetScreenSize(int width, int height);
  std::uint8_t BackgroundColorIndex = 0;
  std::uint8_t AspectRatio = 0;
  int ColorResolution() const { return colorResolution_; }  // as read (bits 6-4 + 1)
  TGIFGlobalColorMap GlobalColorMap;

  // Frames.
  int ImageCount() const { return int(images_.size()); }
  TGIFSubImage& Images(int index) { return images_.at(std::size_t(index)); }
  const TGIFSubImage& Images(int index) const { return images_.at(std::size_t(index)); }
  std::vector<TGIFSubImage>& ImageList() { return images_; }
  const std::vector<TGIFSubImage>& ImageList() const { return images_; }
  // Extensions after the last frame (before the trailer), kept for writing back.
  TGIFExtensionList TrailingExtensions;

  // The colour map a frame's indices refer to: its own, else the global one.
  const TGIFColorMap& ActiveColorMap(const TGIFSubImage& frame) const;

 private:
  void Load(ByteSpan data, TReadObserver* observer);
  void fitScreen(std::uint64_t framePixels);
  void Progress(const char* text, int percent) const;
  void Render(TBitmap& bitmap) const;

  int screenWidth_ = 0;
  int screenHeight_ = 0;
  int colorResolution_ = 0;
  TGIFVersion loadedVersion_ = TGIFVersion::gvUnknown;
  std::vector<TGIFSubImage> images_;
  mutable std::unique_ptr<TBitmap> cachedBitmap_;
};

// Registers "GIF" ("GIF Image") for TGIFImage, then "gif" ("CompuServe GIF
// Image") for TAnimGIFImage, so that loading a picture by file name, which
// searches the newest registration first, reads a GIF with the animation reader.
void RegisterGIFFormats();

}  // namespace lumeno
