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

void TGIFEncoder::NextRow() {
  // GIF89a, Appendix E: interlaced rows come in four passes.
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  if (interlaced_) {
    if (cursor_ != nullptr) {
      row_ += kStep[pass_];
      while (row_ >= height_ && pass_ < 3) {
        ++pass_;
        row_ = kStart[pass_];
      }
    }
    cursor_ = pixels_ + std::size_t(row_) * std::size_t(width_);
  } else if (cursor_ == nullptr) {
    cursor_ = pixels_;
  }
  rowLeft_ = width_;
}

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
    cursor_ = nullptr;
    width_ = width;
    height_ = height;
    rowLeft_ = 0;
    row_ = 0;
    pass_ = 0;
    interlaced_ = interlaced;
    if (width <= 0 || height <= 0 || pixels == nullptr) {
      remaining_ = 0;
      Output(endCode_);
    } else {
      remaining_ = std::size_t(width) * std::size_t(height);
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
  int prefix = NextPixel();
  while (remaining_ > 0) {
    const int pixel = NextPixel();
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
  Output(prefix);
  Output(endCode_);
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
