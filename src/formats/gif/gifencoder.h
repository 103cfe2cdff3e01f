#pragma once
// GIF image data writing: the LZW encoder with its 8009-slot hash table and
// the 255-byte data sub-block writer. No Qt.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/gif/gifexception.h"
#include "platform/types.h"

namespace lumeno {

// Appends one frame's image data: the LZW minimum code size byte
// (max(2, bitsPerPixel)), the codes in data sub-blocks and the zero-length
// block. `pixels` holds width * height colour indices, rows top to bottom;
// `interlaced` takes rows in the four GIF passes. A pixel value not below
// `colorCount` raises GIFException "Color not in color table". An empty frame
// (no pixels) is written as the end code alone. bitsPerPixel must be 0..8
// (0 counts as 1). On an exception `out` is left as it was.
void WriteLZWImageData(TBytes& out, const std::uint8_t* pixels, int width, int height,
                       int colorCount, int bitsPerPixel, bool interlaced = false);
// The same, checking that `pixels` holds width * height bytes.
void WriteLZWImageData(TBytes& out, ByteSpan pixels, int width, int height, int colorCount,
                       int bitsPerPixel, bool interlaced = false);

// The same layout with the run-length encoder (TRLEEncoder): a valid LZW
// stream that any GIF decoder reads, built only from runs of one colour.
void WriteRLEImageData(TBytes& out, const std::uint8_t* pixels, int width, int height,
                       int colorCount, int bitsPerPixel, bool interlaced = false);

// Bits per pixel of a colour table of n entries: the smallest b >= 1 with 2^b >= n (0 for n = 0).
int ColorTableBits(int entryCount);

// The LZW string table: one 32-bit slot per code, (key << 12) | code, keyed by
// (prefix code << 8) | pixel. Open addressing; an empty slot has every bit set.
class THashTable {
 public:
  static constexpr int HashSize = 8009;
  static constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;

  THashTable() { Clear(); }
  void Clear();

  static int Hash(std::uint32_t key) { return int(((key >> 4) ^ key) % std::uint32_t(HashSize)); }
  // The slot after `slot` on a probe path.
  static int NextSlot(int slot) {
    int next = slot - (slot == 0 ? 1 : HashSize - slot);
    return next < 0 ? next + HashSize : next;
  }

  // The code stored for key, or -1 when the probe path reaches an empty slot.
  int Lookup(std::uint32_t key) const {
    for (int i = Hash(key);; i = NextSlot(i)) {
      const std::uint32_t slot = slots_[i];
      if (slot == EmptySlot) return -1;
      if ((slot >> 12) == key) return int(slot & 0xFFF);
    }
  }
  // Stores code (< 4096) for key (< 2^20) in the first empty slot of its
  // probe path. The encoder never holds more than 3837 codes, and every
  // probe path visits at least 4004 distinct slots, so a free one is found.
  void Insert(std::uint32_t key, int code) {
    int i = Hash(key);
    while (slots_[i] != EmptySlot) i = NextSlot(i);
    slots_[i] = (key << 12) | std::uint32_t(code);
  }

  // One probe for the encoder: the code stored for key, or -1 with `freeSlot`
  // set to the empty slot that ended the path (where Insert would put it).
  int Find(std::uint32_t key, int& freeSlot) const {
    for (int i = Hash(key);; i = NextSlot(i)) {
      const std::uint32_t slot = slots_[i];
      if (slot == EmptySlot) {
        freeSlot = i;
        return -1;
      }
      if ((slot >> 12) == key) return int(slot & 0xFFF);
    }
  }
  void Store(int freeSlot, std::uint32_t key, int code) {
    slots_[freeSlot] = (key << 12) | std::uint32_t(code);
  }

  std::uint32_t Slot(int index) const { return slots_[index]; }

 private:
  std::uint32_t slots_[HashSize];
};

// Packs data bytes into GIF data sub-blocks: a length byte 255 and 255 bytes
// whenever the buffer fills; Finish writes the partial block and the
// zero-length block that ends the data.
class TGIFWriter {
 public:
  explicit TGIFWriter(TBytes& out) : out_(out) {}
  void WriteByte(std::uint8_t value) {
    block_[++count_] = value;
    if (count_ == 255) FlushBlock();
  }
  void Finish();

 private:
  void FlushBlock();
  TBytes& out_;
  std::uint8_t block_[256];  // block_[0] is the length byte
  int count_ = 0;
};

// Common part of the GIF image data encoders: code sizes, bit packing into a
// TGIFWriter, and the walk over the pixels (row by row, or in the four
// interlace passes).
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes the minimum code size byte, the codes and the zero-length block.
  void Encode(TBytes& out, const std::uint8_t* pixels, int width, int height, int colorCount,
              int bitsPerPixel, bool interlaced);

 protected:
  virtual void Compress() = 0;

  void Output(int code) {
    accumulator_ |= std::uint32_t(code) << accumulatedBits_;
    accumulatedBits_ += bitsPerCode_;
    while (accumulatedBits_ >= 8) {
      writer_->WriteByte(std::uint8_t(accumulator_));
      accumulator_ >>= 8;
      accumulatedBits_ -= 8;
    }
    if (code == endCode_) {
      if (accumulatedBits_ > 0) writer_->WriteByte(std::uint8_t(accumulator_));
      accumulator_ = 0;
      accumulatedBits_ = 0;
    }
    if (freeCode_ > maxCode_ || clearFlag_) {
      if (clearFlag_) {
        bitsPerCode_ = initialCodeSize_ + 1;
        maxCode_ = (1 << bitsPerCode_) - 1;
        clearFlag_ = false;
      } else {
        ++bitsPerCode_;
        maxCode_ = bitsPerCode_ == 12 ? 4096 : (1 << bitsPerCode_) - 1;
      }
    }
  }

  // The next row of the walk (row order, or the four interlace passes), or
  // nullptr after the last. Every pixel has been checked against the colour
  // count before Compress runs.
  const std::uint8_t* NextRow();
  int width_ = 0;

  int colorCount_ = 0;
  int initialCodeSize_ = 0;
  int bitsPerCode_ = 0;
  int maxCode_ = 0;
  int clearCode_ = 0;
  int endCode_ = 0;
  int freeCode_ = 0;
  bool clearFlag_ = false;

 private:
  TGIFWriter* writer_ = nullptr;
  std::uint32_t accumulator_ = 0;
  int accumulatedBits_ = 0;
  const std::uint8_t* pixels_ = nullptr;
  int height_ = 0;
  int row_ = -1;
  int pass_ = 0;
  bool interlaced_ = false;
};

// The LZW compressor: codes up to 4094, a clear code when the table is full.
class TLZWEncoder : public TGIFEncoder {
 protected:
  void Compress() override;

 private:
  THashTable table_;
};

// Run-length coding inside the LZW format: it follows the decoder's string
// table and emits only codes that stand for runs of one colour, taking the
// longest run code it knows for the pixels left in the run (a run of n
// pixels costs about sqrt(2n) codes). Cheaper than LZW on flat pictures,
// no help on detailed ones; clears the table at 4095 as the LZW encoder does.
class TRLEEncoder : public TGIFEncoder {
 protected:
  void Compress() override;

 private:
  void Restart();
  void Emit(int code, int color, int length);
  void EncodeRun(int color, int length);

  // runCodes_[c][n]: a code for n pixels of colour c (entry 0 unused).
  std::vector<std::vector<std::uint16_t>> runCodes_;
  int nextEntry_ = 0;     // the entry the decoder adds after the next code
  bool firstCode_ = true; // the next code follows a clear and adds no entry
  int lastColor_ = -1;
  int lastLength_ = 0;
};

}  // namespace lumeno
