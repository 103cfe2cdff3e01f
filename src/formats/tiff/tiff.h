#pragma once
// Uncompressed baseline TIFF: reading into a bitmap and writing a bitmap.
//
// Entry points:
//   ReadTiffIntoBitmap(fileName, bitmap, sink)   the last page that reads goes into
//       `bitmap` (every page is checked in file order, only that one decoded);
//       problems go to `sink` as the program's message texts, nothing is raised.
//   WriteBitmapAsTiff(bitmap, fileName, sink)    one-strip uncompressed file written
//       through a temporary file renamed into place; write failures go to `sink`.
//   EncodeBitmapAsTiff(bitmap)                   the same file image in memory.
//
// The structures are those of "TIFF Revision 6.0", section 2 (image file header,
// image file directory) and the baseline fields of sections 3 to 5.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/decodelimits.h"
#include "platform/types.h"

namespace lumeno {

// Where the reader's messages go: the browser shows each in a message box,
// batch conversion and tests collect them.
class TTiffMessageSink {
 public:
  virtual ~TTiffMessageSink() = default;
  virtual void Message(const std::string& text) = 0;
  // A page of a kind the reader passes over without a message (grey of
  // neither 1, 4 nor 8 bits).
  virtual void PageSkipped() {}
};

class TTiffMessageCollector : public TTiffMessageSink {
 public:
  void Message(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

// Field types of TIFF 6.0, section 2.
enum : std::uint16_t {
  TiffTypeByte = 1,
  TiffTypeAscii = 2,
  TiffTypeShort = 3,
  TiffTypeLong = 4,
  TiffTypeRational = 5,
};

// Tags the reader and writer use.
enum : std::uint16_t {
  TagNewSubfileType = 254,
  TagImageWidth = 256,
  TagImageLength = 257,
  TagBitsPerSample = 258,
  TagCompression = 259,
  TagPhotometricInterpretation = 262,
  TagStripOffsets = 273,
  TagSamplesPerPixel = 277,
  TagRowsPerStrip = 278,
  TagStripByteCounts = 279,
  TagXResolution = 282,
  TagYResolution = 283,
  TagPlanarConfiguration = 284,
  TagResolutionUnit = 296,
  TagSoftware = 305,
  TagColorMap = 320,
  TagTileOffsets = 324,
};

// One 12-byte directory entry.
struct TTiffEntry {
  std::uint16_t Tag = 0;
  std::uint16_t Type = 0;
  std::uint32_t Count = 0;
  // The value when it fits the 4-byte field (a LONG as the whole field, a
  // SHORT from its first two bytes, a BYTE from its first byte), else the
  // offset of the values.
  std::uint32_t Value = 0;
  // File position of the 4-byte field itself.
  std::uint32_t FieldPosition = 0;
  // Whether the values are held in the field rather than at Value.
  bool ValuesInField() const;
};

struct TTiffStrip {
  std::uint32_t Offset = 0;
  std::uint32_t ByteCount = 0;
};

class TFileTiff;

// One image file directory.
class TGraphicTiff {
 public:
  explicit TGraphicTiff(const TFileTiff& owner) : owner_(&owner) {}

  const TFileTiff& Owner() const { return *owner_; }
  std::uint16_t EntryCount() const { return std::uint16_t(entries_.size()); }
  const std::vector<TTiffEntry>& Entries() const { return entries_; }
  // The last entry with this tag, or nullptr.
  const TTiffEntry* FindEntry(std::uint16_t tag) const;

  std::size_t StripCount() const { return stripCount_; }
  // Strip i, or nothing when i is out of range.
  std::optional<TTiffStrip> Strip(std::size_t i) const;
  // The strip tables lie (partly) outside the file: no strip can be trusted.
  bool StripTableOutsideFile() const { return stripTableOutsideFile_; }

  std::uint32_t NextIFDOffset() const { return nextIFDOffset_; }
  std::uint32_t PositionAfterEntries() const { return positionAfterEntries_; }
  // Entries that the directory announced but the file ended before.
  std::uint32_t EntriesCutOff() const { return entriesCutOff_; }

  // Reads the `index`-th value of an entry (SHORT, LONG or BYTE elements),
  // wherever the values are held. False when it lies outside the file.
  bool ReadValue(const TTiffEntry& entry, std::uint32_t index, std::uint32_t& value) const;

 private:
  friend class TFileTiff;
  void Read(std::uint32_t offset);
  void BuildStripTable();

  struct TStripArray {
    std::uint32_t position = 0;  // file position of element 0
    std::uint32_t elementSize = 4;
  };

  const TFileTiff* owner_;
  std::vector<TTiffEntry> entries_;
  std::size_t stripCount_ = 0;
  TStripArray offsets_, byteCounts_;
  bool stripTableOutsideFile_ = false;
  std::uint32_t nextIFDOffset_ = 0;
  std::uint32_t positionAfterEntries_ = 0;
  std::uint32_t entriesCutOff_ = 0;
};

// The file header and the chain of directories. A file given by name stays
// open and is read where needed (directories through a small cache, strips
// straight into the caller's memory), so a large picture is not held twice.
class TFileTiff {
 public:
  TFileTiff() = default;
  ~TFileTiff();
  TFileTiff(const TFileTiff&) = delete;
  TFileTiff& operator=(const TFileTiff&) = delete;

  // Opens and parses the file unless it is the one already parsed. A file
  // that cannot be opened counts as invalid.
  void SetFileName(const std::string& fileName);
  // Parses a copy of a file image held in memory; `fileName` is only recorded.
  void SetData(ByteSpan data, const std::string& fileName);

  const std::string& FileName() const { return fileName_; }
  std::uint64_t FileSize() const { return size_; }
  // True for "II" (little-endian), false for "MM".
  bool LittleEndian() const { return littleEndian_; }
  bool Valid() const { return valid_; }
  // The chain pointed back at a directory already read and was cut there.
  bool LoopCut() const { return loopCut_; }

  std::size_t Count() const { return images_.size(); }
  const TGraphicTiff& Image(std::size_t i) const { return *images_[i]; }

  bool Contains(std::uint64_t position, std::uint64_t length) const {
    return position <= size_ && length <= size_ - position;
  }
  // Copies bytes of the file; false when they lie outside it (or the file
  // could not deliver them).
  bool ReadBytes(std::uint64_t position, std::size_t length, std::uint8_t* out) const;
  // Reads in the file's byte order; false when the bytes lie outside the file.
  bool Read16(std::uint64_t position, std::uint16_t& value) const;
  bool Read32(std::uint64_t position, std::uint32_t& value) const;

 private:
  void Close();
  void Parse();
  bool ReadThroughCache(std::uint64_t position, std::size_t length, std::uint8_t* out) const;

  std::string fileName_;
  bool haveFile_ = false;
  TBytes memory_;   // SetData
  int fd_ = -1;     // SetFileName
  std::uint64_t size_ = 0;
  bool littleEndian_ = true;
  bool valid_ = false;
  bool loopCut_ = false;
  std::vector<std::unique_ptr<TGraphicTiff>> images_;

  // Directory and table reads of an open file go through a few 16 KB windows.
  struct TWindow {
    std::uint64_t start = ~std::uint64_t(0);
    std::size_t length = 0;
    std::uint64_t lastUse = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  mutable TWindow windows_[4];
  mutable std::uint64_t useClock_ = 0;
};

// Reads the file's last readable page into `bitmap`, reporting what every page
// gives. Returns true when a page reached the bitmap and nothing was reported.
// A page over `limits` is abandoned with PictureTooLargeMessage.
bool ReadTiffIntoBitmap(const std::string& fileName, TBitmap& bitmap, TTiffMessageSink& sink,
                        const TDecodeLimits& limits = {});
// The same over a parsed file (its FileName() is used in the messages).
bool ReadTiffIntoBitmap(const TFileTiff& file, TBitmap& bitmap, TTiffMessageSink& sink,
                        const TDecodeLimits& limits = {});

// The file image the writer produces: palette layout for 4 and 8 bits, RGB
// layout for the rest (15/16 bits converted to 24 first), nothing for 1 bit.
// Raises EInvalidGraphic for a bitmap wider or higher than 65535.
TBytes EncodeBitmapAsTiff(const TBitmap& bitmap);
// Creates or replaces `fileName` with EncodeBitmapAsTiff(bitmap) (an empty file
// for a 1-bit bitmap). Returns false and reports the reason when it fails.
bool WriteBitmapAsTiff(const TBitmap& bitmap, const std::string& fileName, TTiffMessageSink& sink);

// Where the compressed-image messages ask readers to send their code.
extern const char* const STiffContactAddress;
// "Cant read compressed " + kind + the invitation to implement it.
std::string TiffCompressedMessage(const std::string& kind);

}  // namespace lumeno
