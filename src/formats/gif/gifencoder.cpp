#include "formats/gif/gifencoder.h"

#include <cstring>

namespace lumeno {

int ColorTableBits(int entryCount) {
  if (entryCount <= 0) return 0;
  int bits = 1;
  while (bits < 31 && (1 << bits) < entryCount) ++bits;
  return bits;
}

void THashTable::Clear() { std::memset(slots_, 0xFF, sizeof slots_); }

void TGIFWriter::FlushBlock() {
  block_[0] = std::uint8_t(count_);
  out_.insert(out_.end(), block_, block_ + count_ + 1);
  count_ = 0;
}

void TGIFWriter::Finish() {
  if (count_ > 0) FlushBlock();
  out_.push_back(0);
}

const std::uint8_t* TGIFEncoder::NextRow() {
  // GIF89a, Appendix E: interlaced rows come in four passes.
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  if (row_ < 0) {
    row_ = 0;
  } else if (interlaced_) {
    row_ += kStep[pass_];
    while (row_ >= height_ && pass_ < 3) {
      ++pass_;
      row_ = kStart[pass_];
    }
  } else {
    ++row_;
  }
  if (row_ >= height_) return nullptr;
  return pixels_ + std::size_t(row_) * std::size_t(width_);
}

namespace {
// The highest value among n bytes (0 for none).
int highestPixel(const std::uint8_t* p, std::size_t n) {
  std::uint8_t high = 0;
  for (std::size_t i = 0; i < n; ++i) high = p[i] > high ? p[i] : high;
  return high;
}
}  // namespace

void TGIFEncoder::Encode(TBytes& out, const std::uint8_t* pixels, int width, int height,
                         int colorCount, int bitsPerPixel, bool interlaced) {
  if (bitsPerPixel < 0 || bitsPerPixel > 8)
    throw GIFException("Invalid number of bits per pixel");
  const std::size_t start = out.size();
  try {
    initialCodeSize_ = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    out.push_back(std::uint8_t(initialCodeSize_));
    TGIFWriter writer(out);
    writer_ = &writer;
    colorCount_ = colorCount;
    bitsPerCode_ = initialCodeSize_ + 1;
    maxCode_ = (1 << bitsPerCode_) - 1;
    clearCode_ = 1 << initialCodeSize_;
    endCode_ = clearCode_ + 1;
    freeCode_ = clearCode_ + 2;
    clearFlag_ = false;
    accumulator_ = 0;
    accumulatedBits_ = 0;
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    row_ = -1;
    pass_ = 0;
    interlaced_ = interlaced;
    if (width <= 0 || height <= 0 || pixels == nullptr) {
      Output(endCode_);
    } else {
      // A pixel must also fit the code size, or it would read as a control code.
      const int limit = colorCount < clearCode_ ? colorCount : clearCode_;
      if (highestPixel(pixels, std::size_t(width) * std::size_t(height)) >= limit)
        throw GIFException("Color not in color table");
      Compress();
    }
    writer.Finish();
    writer_ = nullptr;
  } catch (...) {
    writer_ = nullptr;
    out.resize(start);
    throw;
  }
}

void TLZWEncoder::Compress() {
  table_.Clear();
  clearFlag_ = true;
  Output(clearCode_);
  const std::uint8_t* row = NextRow();
  int prefix = row[0];
  int x = 1;
  const int width = width_;
  for (;;) {
    for (; x < width; ++x) {
      const int pixel = row[x];
      const std::uint32_t key = (std::uint32_t(prefix) << 8) | std::uint32_t(pixel);
      int freeSlot = 0;
      const int code = table_.Find(key, freeSlot);
      if (code >= 0) {
        prefix = code;
        continue;
      }
      Output(prefix);
      prefix = pixel;
      if (freeCode_ < 0xFFF) {
        table_.Store(freeSlot, key, freeCode_);
        ++freeCode_;
      } else {
        // The table is full: start again, so codes never reach 4095.
        clearFlag_ = true;
        Output(clearCode_);
        table_.Clear();
        freeCode_ = clearCode_ + 2;
      }
    }
    row = NextRow();
    if (row == nullptr) break;
    x = 0;
  }
  Output(prefix);
  Output(endCode_);
}

// ------------------------------------------------------------ run-length

void TRLEEncoder::Restart() {
  clearFlag_ = true;
  Output(clearCode_);
  nextEntry_ = clearCode_ + 2;
  freeCode_ = nextEntry_;
  runCodes_.assign(std::size_t(clearCode_), {});
  for (int c = 0; c < clearCode_; ++c) runCodes_[std::size_t(c)] = {0, std::uint16_t(c)};
  firstCode_ = true;
  lastColor_ = -1;
  lastLength_ = 0;
}

void TRLEEncoder::Emit(int code, int color, int length) {
  if (!firstCode_) {
    // The decoder adds (last string + first pixel of this one) as nextEntry_;
    // when both are runs of one colour that is a run one longer than the last.
    if (lastColor_ == color) {
      std::vector<std::uint16_t>& codes = runCodes_[std::size_t(color)];
      if (std::size_t(lastLength_ + 1) == codes.size()) codes.push_back(std::uint16_t(nextEntry_));
    }
    ++nextEntry_;
  }
  freeCode_ = nextEntry_;
  Output(code);
  firstCode_ = false;
  lastColor_ = color;
  lastLength_ = length;
}

void TRLEEncoder::EncodeRun(int color, int length) {
  while (length > 0) {
    // Keep every entry the decoder makes below 4095, as the LZW encoder does.
    if (!firstCode_ && nextEntry_ >= 0xFFF) Restart();
    const std::vector<std::uint16_t>& codes = runCodes_[std::size_t(color)];
    const int known = int(codes.size()) - 1;
    if (!firstCode_ && lastColor_ == color && lastLength_ == known && known + 1 <= length) {
      // The entry the decoder is about to make is this very run, one longer
      // than the last: it reads a code equal to its next entry that way.
      Emit(nextEntry_, color, known + 1);
      length -= known + 1;
    } else {
      const int n = length < known ? length : known;
      Emit(codes[std::size_t(n)], color, n);
      length -= n;
    }
  }
}

void TRLEEncoder::Compress() {
  Restart();
  int color = -1;
  int length = 0;
  for (const std::uint8_t* row = NextRow(); row != nullptr; row = NextRow()) {
    for (int x = 0; x < width_; ++x) {
      if (row[x] == color) {
        ++length;
        continue;
      }
      if (length > 0) EncodeRun(color, length);
      color = row[x];
      length = 1;
    }
  }
  if (length > 0) EncodeRun(color, length);
  Output(endCode_);
}

void WriteRLEImageData(TBytes& out, const std::uint8_t* pixels, int width, int height,
                       int colorCount, int bitsPerPixel, bool interlaced) {
  TRLEEncoder encoder;
  encoder.Encode(out, pixels, width, height, colorCount, bitsPerPixel, interlaced);
}

void WriteLZWImageData(TBytes& out, const std::uint8_t* pixels, int width, int height,
                       int colorCount, int bitsPerPixel, bool interlaced) {
  TLZWEncoder encoder;
  encoder.Encode(out, pixels, width, height, colorCount, bitsPerPixel, interlaced);
}

void WriteLZWImageData(TBytes& out, ByteSpan pixels, int width, int height, int colorCount,
                       int bitsPerPixel, bool interlaced) {
  if (width > 0 && height > 0 &&
      std::uint64_t(pixels.size()) < std::uint64_t(width) * std::uint64_t(height))
    throw GIFException("Image data is shorter than the frame");
  WriteLZWImageData(out, pixels.data(), width, height, colorCount, bitsPerPixel, interlaced);
}

}  // namespace lumeno
