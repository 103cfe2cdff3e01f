#pragma once
// Helpers shared by the JPEG adaptor tests: generated bitmaps, encoding and
// decoding through the control, and a reader for the reference decoder's PNM output.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "formats/jpeg/jpegimage.h"
#include "platform/bitmap.h"
#include "test_support.h"

namespace lumeno::test {

// A smooth 24-bit picture of three crossing gradients, so round trips
// through lossy coding stay close.
inline TBitmap MakeGradient(int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x + 0] = std::uint8_t((x * 255) / (width > 1 ? width - 1 : 1));           // blue
      row[3 * x + 1] = std::uint8_t((y * 255) / (height > 1 ? height - 1 : 1));         // green
      row[3 * x + 2] = std::uint8_t(((x + y) * 255) / (width + height > 2 ? width + height - 2 : 1));  // red
    }
  }
  return bitmap;
}

// Encodes a bitmap through a control with the given quality and switches.
struct EncodeSettings {
  int quality = 75;
  bool progressive = false;
  bool fastProcessing = false;
  bool grayScale = false;
  TDCTMethod dct = TDCTMethod::Integ;
};

inline TBytes EncodeBitmap(const TBitmap& bitmap, const EncodeSettings& s = {}) {
  TCustomJPEGImage image;
  image.SetQuality(s.quality);
  image.SetProgressive(s.progressive);
  image.SetFastProcessing(s.fastProcessing);
  image.SetGrayScale(s.grayScale);
  image.SetDCTMethod(s.dct);
  image.Picture().SetGraphic(std::make_unique<TBitmap>(bitmap));
  TBytes out;
  image.SaveToStream(out);
  return out;
}

inline TBitmap DecodeTrueColor(const TBytes& bytes) {
  TCustomJPEGImage image;
  image.SetNumOfColors(TNumOfColors::TrueColor);
  image.SetSource(bytes);
  const TBitmap* bitmap = image.Picture().BitmapIfAny();
  return bitmap ? *bitmap : TBitmap();
}

// Whether the byte stream holds a marker (0xFF, code) before its first scan.
inline bool HasMarker(const TBytes& bytes, std::uint8_t code) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != 0xFF) continue;
    if (bytes[i + 1] == code) return true;
    if (bytes[i + 1] == 0xDA) return false;  // entropy-coded data follows
  }
  return false;
}

// A binary PGM (P5) or PPM (P6) image with maxval 255.
struct Pnm {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  TBytes pixels;     // top-down, no padding
};

inline Pnm ParsePnm(const TBytes& data) {
  Pnm pnm;
  std::size_t pos = 0;
  auto skipSpace = [&] {
    for (;;) {
      while (pos < data.size() && std::isspace(data[pos])) ++pos;
      if (pos < data.size() && data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else {
        return;
      }
    }
  };
  auto number = [&] {
    skipSpace();
    int value = 0;
    while (pos < data.size() && std::isdigit(data[pos])) value = value * 10 + (data[pos++] - '0');
    return value;
  };
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return pnm;
  pnm.channels = data[1] == '5' ? 1 : 3;
  pos = 2;
  pnm.width = number();
  pnm.height = number();
  const int maxval = number();
  ++pos;  // the single whitespace after maxval
  const std::size_t size = std::size_t(pnm.width) * pnm.height * pnm.channels;
  if (maxval != 255 || pos + size > data.size()) return Pnm{};
  pnm.pixels.assign(data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + size));
  return pnm;
}

// Runs the reference decoder (djpeg) with `options` on `file`; an empty
// result when it is not installed or fails.
inline Pnm ReferenceDecode(const std::string& file, const std::string& options) {
  TempDir dir;
  const std::string out = dir.file("reference.pnm");
  const std::string command =
      "djpeg -pnm " + options + " -outfile '" + out + "' '" + file + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return Pnm{};
  return ParsePnm(ReadFileBytes(out));
}

inline bool ReferenceDecoderPresent() { return std::system("command -v djpeg >/dev/null 2>&1") == 0; }

}  // namespace lumeno::test
