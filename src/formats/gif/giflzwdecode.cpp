#include "formats/gif/giflzwdecode.h"

#include <cstring>

namespace lumeno {

namespace {
constexpr int kMaxCodes = 4096;
}

TLZWDecodeResult DecodeGIFLZW(const std::uint8_t* data, std::size_t size, int minCodeSize,
                              std::uint8_t* out, std::size_t pixelCount) {
  if (minCodeSize < 1 || minCodeSize > 11) return TLZWDecodeResult::ClearCodeTooLarge;

  // The string of code c is suffix[c] preceded by the string of prefix[c];
  // length[c] and first[c] let a string be written backwards in one walk.
  std::uint16_t prefix[kMaxCodes];
  std::uint8_t suffix[kMaxCodes];
  std::uint8_t first[kMaxCodes];
  std::uint16_t length[kMaxCodes];

  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  for (int c = 0; c < clearCode; ++c) {
    prefix[c] = 0;
    suffix[c] = std::uint8_t(c);
    first[c] = std::uint8_t(c);
    length[c] = 1;
  }

  int width = minCodeSize + 1;
  int nextFree = clearCode + 2;
  int previous = -1;  // no previous code right after a clear

  std::uint32_t bits = 0;  // pending input bits, low first
  int bitCount = 0;
  std::size_t inPos = 0;
  std::size_t outPos = 0;

  for (;;) {
    while (bitCount < width) {
      if (inPos >= size) {
        // Data may stop right after the last pixel without an end code.
        return outPos >= pixelCount ? TLZWDecodeResult::Ok : TLZWDecodeResult::BitBufferUnderrun;
      }
      bits |= std::uint32_t(data[inPos++]) << bitCount;
      bitCount += 8;
    }
    const int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    bitCount -= width;

    if (code == clearCode) {
      width = minCodeSize + 1;
      nextFree = clearCode + 2;
      previous = -1;
      continue;
    }
    if (code == endCode) return TLZWDecodeResult::Ok;
    // Root codes past 255 (code size 9 and up) name no 8-bit pixel value.
    if (code > nextFree || (code < clearCode && code > 255)) return TLZWDecodeResult::CodeTooLarge;
    if (code == nextFree && (previous < 0 || nextFree >= kMaxCodes))
      return TLZWDecodeResult::CircularEntry;
    if (outPos >= pixelCount) return TLZWDecodeResult::StartIndexTooLarge;

    if (previous >= 0 && nextFree < kMaxCodes) {
      // The new entry is the previous string plus the first pixel of this
      // one; for code == nextFree (KwKwK) that pixel is the previous string's first.
      prefix[nextFree] = std::uint16_t(previous);
      first[nextFree] = first[previous];
      suffix[nextFree] = code == nextFree ? first[previous] : first[code];
      length[nextFree] = std::uint16_t(length[previous] + 1);
      ++nextFree;
    }
    // Wider codes once the next entry needs them. Checked after every code,
    // also the first after a clear, which matters for code size 1 only.
    if (nextFree >= (1 << width) && width < 12) ++width;

    // Write the string backwards; the part past the image's end is dropped.
    const std::size_t len = length[code];
    const std::size_t room = pixelCount - outPos;
    int c = code;
    std::size_t i = len;
    while (i > room) {  // skip the tail that does not fit
      c = prefix[c];
      --i;
    }
    std::uint8_t* dst = out + outPos;
    while (i > 1) {
      dst[--i] = suffix[c];
      c = prefix[c];
    }
    dst[0] = suffix[c];
    outPos += len < room ? len : room;
    previous = code;
  }
}

TScreenFit FitLogicalScreen(int& width, int& height, int frameRight, int frameBottom,
                            std::uint64_t framePixels, std::uint64_t maxPixels) {
  const auto area = [&] { return std::uint64_t(width) * std::uint64_t(height); };
  const std::uint64_t justified = framePixels > kFreeScreenPixels ? framePixels : kFreeScreenPixels;
  TScreenFit fit = TScreenFit::Kept;
  if (area() > justified) {
    if (frameRight < width) width = frameRight;
    if (frameBottom < height) height = frameBottom;
    fit = TScreenFit::Cut;
    if (area() > justified) return TScreenFit::TooLarge;
  }
  return area() > maxPixels ? TScreenFit::OverLimit : fit;
}

}  // namespace lumeno
