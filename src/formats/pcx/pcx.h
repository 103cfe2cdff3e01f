#pragma once
// PCX reading: the 256-colour (8 bits, 1 plane) and 16-colour (1 bit, 4 planes)
// kinds of the ZSoft PCX format, decoded into an ordinary bitmap. PCX is read,
// never written.
//
// Entry points:
//   RegisterPCXFormat()        once at start: TPicture loads "*.pcx" through TPCXBitmap.
//   TPCXBitmap::LoadFromStream  a whole PCX file image -> 8-bit (256 colours) or
//                               4-bit (16 colours) bitmap; anything else raises
//                               EInvalidGraphic "Bitmap image is not valid".
//   DecodePCX                  the same into any TBitmap (converters, fuzzing).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/types.h"

namespace lumeno {

// The first 70 bytes of the 128-byte PCX header, little-endian (ZSoft "PCX
// Technical Reference Manual", header table). The rest up to 128 is filler.
struct TPCXHeader {
  std::uint8_t Manufacturer = 0;  // 10 for every PCX file
  std::uint8_t Version = 0;
  std::uint8_t Encoding = 0;
  std::uint8_t BitsPerPixel = 0;  // per plane
  std::uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::uint16_t HResolution = 0, VResolution = 0;
  std::array<std::uint8_t, 48> Palette{};  // 16 triples R, G, B
  std::uint8_t Reserved = 0;
  std::uint8_t Planes = 0;
  std::uint16_t BytesPerLine = 0;  // per plane
  std::uint16_t PaletteInfo = 0;
};

constexpr std::size_t PCXHeaderReadSize = 70;
constexpr std::size_t PCXImageDataOffset = 128;

enum class TPCXVariant { None, Colors256, Colors16 };

// Reads the 70 header bytes; false when the data is shorter.
bool ReadPCXHeader(ByteSpan data, TPCXHeader& header);
// Which accepted kind a header describes (None for every other kind).
TPCXVariant PCXVariantOf(const TPCXHeader& header);

// Decodes a whole PCX file image into `bitmap` (8-bit with 256 palette entries,
// or 4-bit with 16). Raises EInvalidGraphic "Bitmap image is not valid" for
// other kinds, impossible dimensions, and images larger than the file could
// describe; `bitmap` is left unchanged then. Pixels a truncated file does not
// supply are 0.
void DecodePCX(ByteSpan data, TBitmap& bitmap, TPCXHeader* header = nullptr, const TDecodeLimits& limits = {});

class TPCXBitmap : public TBitmap {
 public:
  TPCXBitmap() = default;

  void LoadFromStream(ByteSpan data) override;

  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPCXBitmap>(*this); }
  std::string ClassName() const override { return "TPCXBitmap"; }

  // The header of the last file loaded, and which kind it was.
  const TPCXHeader& Header() const { return header_; }
  TPCXVariant Variant() const { return variant_; }

 private:
  TPCXHeader header_{};
  TPCXVariant variant_ = TPCXVariant::None;
};

// Registers TPCXBitmap with the picture loader for "PCX" ("PCX Files").
// Calling it again does nothing while the registration stands.
void RegisterPCXFormat();

}  // namespace lumeno
