#include "formats/gif/animgif.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "formats/gif/giflzwdecode.h"
#include "platform/bytereader.h"

namespace lumeno {

namespace {

constexpr const char* kCorrupt = "GIF encoded data is corrupt";

[[noreturn]] void fail(const char* message) { throw EInvalidGraphicOperation(message); }

[[noreturn]] void corrupt(std::size_t) { fail(kCorrupt); }

class TStreamReader {
 public:
  explicit TStreamReader(ByteSpan data) : in_(data, corrupt) {}

  std::uint8_t Byte() { return in_.U8(); }
  std::uint16_t Word() { return in_.U16(); }
  const std::uint8_t* Take(std::size_t n) { return in_.Take(n); }

  // Joins the data sub-blocks (or skips them when `out` is null).
  void SubBlocks(TBytes* out) {
    for (;;) {
      const std::uint8_t n = Byte();
      if (n == 0) return;
      const std::uint8_t* p = Take(n);
      if (out) out->insert(out->end(), p, p + n);
    }
  }

 private:
  TByteReader in_;
};

TPalette readPalette(TStreamReader& in, int entries) {
  const std::uint8_t* p = in.Take(std::size_t(entries) * 3);
  TPalette palette(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) palette[std::size_t(i)] = RGBQuad(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  return palette;
}

bool sameTextN(const std::uint8_t* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(a[i]) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void putWord(TBytes& out, unsigned v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

void putPalette(TBytes& out, const TPalette& palette, int bits) {
  for (int i = 0; i < (1 << bits); ++i) {
    const TRGBQuad q = i < int(palette.size()) ? palette[std::size_t(i)] : TRGBQuad{};
    out.insert(out.end(), {q.Red, q.Green, q.Blue});
  }
}

int paletteBits(std::size_t n) {
  int b = 1;
  while ((std::size_t(1) << b) < n) ++b;
  return b;
}

}  // namespace

TAnimGIFImage::TAnimGIFImage() : data_(std::make_shared<TGIFData>()) {}
TAnimGIFImage::~TAnimGIFImage() = default;
TAnimGIFImage::TAnimGIFImage(const TAnimGIFImage&) = default;
TAnimGIFImage& TAnimGIFImage::operator=(const TAnimGIFImage&) = default;

void TAnimGIFImage::Clear() {
  data_ = std::make_shared<TGIFData>();
  frames_.clear();
  frameIndex_ = 0;
}

void TAnimGIFImage::SetComposedFrames(int width, int height, std::vector<TComposedFrame> frames) {
  Clear();
  data_->ScreenWidth = width;
  data_->ScreenHeight = height;
  frames_.reserve(frames.size());
  for (TComposedFrame& f : frames) {
    TGIFFrame frame;
    frame.bitmap_ = std::move(f.Picture);
    frame.AnimateInterval = f.DelayMs;
    frames_.push_back(std::move(frame));
  }
}

void TAnimGIFImage::SetFrameIndex(int index) {
  if (index >= 0 && index < Count()) frameIndex_ = index;
}

const TBitmap* TAnimGIFImage::AsBitmap() const {
  return frames_.empty() ? nullptr : &frames_[std::size_t(frameIndex_)].bitmap_;
}

std::optional<TColor> TAnimGIFImage::BackgroundColor() const {
  if (data_->BackgroundIndex >= data_->GlobalColors.size()) return std::nullopt;
  const TRGBQuad q = data_->GlobalColors[data_->BackgroundIndex];
  return RGB(q.Red, q.Green, q.Blue);
}

void TAnimGIFImage::LoadFromStream(ByteSpan stream) {
  Clear();
  auto data = std::make_shared<TGIFData>();
  std::vector<TGIFFrame> frames;
  try {
    TStreamReader in(stream);
    if (stream.size() < 6 || !sameTextN(stream.data(), "GIF", 3) ||
        !(sameTextN(stream.data() + 3, "87a", 3) || sameTextN(stream.data() + 3, "89a", 3)))
      fail("Unknown GIF version");
    in.Take(6);

    data->ScreenWidth = in.Word();
    data->ScreenHeight = in.Word();
    const std::uint8_t packed = in.Byte();
    data->BackgroundIndex = in.Byte();
    data->AspectRatio = in.Byte();
    data->ColorResolution = ((packed >> 4) & 7) + 1;
    if (packed & 0x80) data->GlobalColors = readPalette(in, 2 << (packed & 7));

    // The graphic control extension read since the last frame.
    bool haveControl = false;
    std::uint64_t framePixels = 0;
    int disposal = 0, delay = 0, transparentIndex = -1;
    bool userInput = false;
    TBytes lzw;
    for (bool done = false; !done;) {
      const std::uint8_t block = in.Byte();
      switch (block) {
        case 0x3B:
          done = true;
          break;
        case 0x21: {
          const std::uint8_t label = in.Byte();
          switch (label) {
            case 0xF9: {
              TBytes body;
              in.SubBlocks(&body);
              if (body.size() < 4) fail(kCorrupt);
              haveControl = true;
              disposal = (body[0] >> 2) & 7;
              if (disposal > 3) disposal = 0;  // 4..7 are not defined
              userInput = (body[0] & 2) != 0;
              // Two controls before one frame: the longer delay wins.
              delay = std::max(delay, 10 * (body[1] | (body[2] << 8)));
              transparentIndex = (body[0] & 1) ? body[3] : -1;
              break;
            }
            case 0xFE: {
              TBytes text;
              in.SubBlocks(&text);
              if (!data->Comment.empty()) data->Comment += "\n";
              data->Comment.append(text.begin(), text.end());
              break;
            }
            case 0x01:
              in.SubBlocks(nullptr);  // plain text: not drawn
              break;
            case 0xFF: {
              const std::uint8_t size = in.Byte();
              const std::uint8_t* id = in.Take(size);
              TBytes body;
              in.SubBlocks(&body);
              const bool loopId = size == 11 && (sameTextN(id, "NETSCAPE2.0", 11) ||
                                                 sameTextN(id, "ANIMEXTS1.0", 11));
              if (loopId && body.size() >= 3 && body[0] == 1) data->Loops = body[1] | (body[2] << 8);
              break;
            }
            default: {
              char message[64];
              std::snprintf(message, sizeof message, "Unrecognized extension block: %.2x", label);
              fail(message);
            }
          }
          break;
        }
        case 0x2C: {
          TGIFFrame frame;
          frame.Origin.X = in.Word();
          frame.Origin.Y = in.Word();
          const int width = in.Word();
          const int height = in.Word();
          const std::uint8_t flags = in.Byte();
          frame.Interlaced = (flags & 0x40) != 0;
          TPalette palette;
          if (flags & 0x80) {
            palette = readPalette(in, 2 << (flags & 7));
            frame.HasLocalColors = true;
            frame.localColorBits_ = (flags & 7) + 1;
          } else {
            palette = data->GlobalColors;
          }
          const int codeSize = in.Byte();
          if (codeSize < 2 || codeSize > 9) fail("GIF code size not in range 2 to 9");
          lzw.clear();
          in.SubBlocks(&lzw);
          const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
          if (pixels > MaxLZWPixels(lzw.size())) fail(kCorrupt);
          if (!DecodeLimits().Allows(std::uint64_t(width), std::uint64_t(height)))
            fail(PictureTooLargeMessage(std::uint64_t(width), std::uint64_t(height), DecodeLimits()).c_str());
          framePixels += pixels;

          TBytes indices(std::size_t(pixels), 0);
          if (pixels > 0 &&
              DecodeGIFLZW(lzw.data(), lzw.size(), codeSize, indices.data(), indices.size()) !=
                  TLZWDecodeResult::Ok)
            fail(kCorrupt);

          if (palette.empty()) {
            palette.resize(256);
            for (int i = 0; i < 256; ++i)
              palette[std::size_t(i)] = RGBQuad(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
          }
          frame.bitmap_.Reset(width, height, TPixelFormat::pf8bit);
          TPalette shown = palette;
          if (shown.size() < 256) shown.resize(256);  // stray indices show black
          frame.bitmap_.SetPalette(std::move(shown));
          static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
          std::size_t src = 0;
          if (pixels == 0) {
            // nothing to copy
          } else if (frame.Interlaced) {
            for (int pass = 0; pass < 4; ++pass)
              for (int y = start[pass]; y < height; y += step[pass], src += std::size_t(width))
                std::memcpy(frame.bitmap_.ScanLine(y), indices.data() + src, std::size_t(width));
          } else {
            for (int y = 0; y < height; ++y, src += std::size_t(width))
              std::memcpy(frame.bitmap_.ScanLine(y), indices.data() + src, std::size_t(width));
          }

          if (haveControl) {
            frame.Disposal = TDisposalMethod(disposal);
            frame.UserInput = userInput;
            frame.AnimateInterval = delay;
            if (transparentIndex >= 0 && transparentIndex < int(palette.size())) {
              frame.TransparentIndex = transparentIndex;
              const TRGBQuad q = palette[std::size_t(transparentIndex)];
              frame.TransparentColor = RGB(q.Red, q.Green, q.Blue);
            }
          }
          auto item = std::make_shared<TGIFItem>();
          item->CodeSize = codeSize;
          item->Data = lzw;
          frame.item_ = std::move(item);
          frames.push_back(std::move(frame));
          haveControl = false;
          disposal = delay = 0;
          transparentIndex = -1;
          userInput = false;
          break;
        }
        default:
          fail(kCorrupt);
      }
    }

    int right = 0, bottom = 0;
    for (const TGIFFrame& f : frames) {
      right = std::max(right, f.Bounds().Right);
      bottom = std::max(bottom, f.Bounds().Bottom);
    }
    const int claimedWidth = data->ScreenWidth, claimedHeight = data->ScreenHeight;
    switch (FitLogicalScreen(data->ScreenWidth, data->ScreenHeight, right, bottom, framePixels,
                             DecodeLimits().MaxPixels())) {
      case TScreenFit::Kept:
      case TScreenFit::Cut: break;
      case TScreenFit::TooLarge: fail(kCorrupt);
      case TScreenFit::OverLimit:
        fail(PictureTooLargeMessage(std::uint64_t(claimedWidth), std::uint64_t(claimedHeight), DecodeLimits()).c_str());
    }
  } catch (...) {
    Clear();
    throw;
  }
  data_ = std::move(data);
  frames_ = std::move(frames);
  frameIndex_ = 0;
}

void TAnimGIFImage::SaveToStream(TBytes& out) const {
  if (frames_.empty()) throw EInvalidGraphicOperation("Cannot save an empty GIF image");
  const TGIFData& d = *data_;
  out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
  putWord(out, unsigned(d.ScreenWidth));
  putWord(out, unsigned(d.ScreenHeight));
  const int globalBits = d.GlobalColors.empty() ? 0 : paletteBits(d.GlobalColors.size());
  const int resolution = std::clamp(d.ColorResolution, 1, 8) - 1;
  out.push_back(std::uint8_t((globalBits ? 0x80 | (globalBits - 1) : 0) | (resolution << 4)));
  out.push_back(d.BackgroundIndex);
  out.push_back(d.AspectRatio);
  if (globalBits) putPalette(out, d.GlobalColors, globalBits);
  if (d.Loops >= 0) {
    static const char kId[] = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 11});
    out.insert(out.end(), kId, kId + 11);
    out.insert(out.end(), {3, 1});
    putWord(out, unsigned(d.Loops));
    out.push_back(0);
  }
  for (const TGIFFrame& f : frames_)
    if (!f.item_) throw EInvalidGraphicOperation("These frames cannot be written as a GIF image");
  for (const TGIFFrame& f : frames_) {
    out.insert(out.end(), {0x21, 0xF9, 4});
    out.push_back(std::uint8_t((int(f.Disposal) << 2) | (f.UserInput ? 2 : 0) | (f.TransparentIndex >= 0 ? 1 : 0)));
    putWord(out, unsigned(std::min(f.AnimateInterval / 10, 65535)));
    out.push_back(std::uint8_t(std::max(f.TransparentIndex, 0)));
    out.push_back(0);
    out.push_back(0x2C);
    putWord(out, unsigned(f.Origin.X));
    putWord(out, unsigned(f.Origin.Y));
    putWord(out, unsigned(f.Width()));
    putWord(out, unsigned(f.Height()));
    const int localBits = f.HasLocalColors ? f.localColorBits_ : 0;
    out.push_back(std::uint8_t((f.Interlaced ? 0x40 : 0) | (localBits ? 0x80 | (localBits - 1) : 0)));
    if (localBits) putPalette(out, f.bitmap_.Palette(), localBits);
    out.push_back(std::uint8_t(f.item_->CodeSize));
    const TBytes& lzw = f.item_->Data;
    for (std::size_t pos = 0; pos < lzw.size(); pos += 255) {
      const std::size_t n = std::min<std::size_t>(255, lzw.size() - pos);
      out.push_back(std::uint8_t(n));
      out.insert(out.end(), lzw.begin() + std::ptrdiff_t(pos), lzw.begin() + std::ptrdiff_t(pos + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
}

}  // namespace lumeno
