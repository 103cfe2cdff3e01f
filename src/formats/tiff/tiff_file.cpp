// The TIFF file header and the chain of image file directories
// (TIFF Revision 6.0, section 2: "Image File Header", "Image File Directory").
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "formats/tiff/tiff.h"
#include "platform/bytereader.h"
#include "platform/fileio.h"

namespace lumeno {

namespace {

// Bytes per element of a field type; unknown types count as 4 like LONG.
std::uint32_t elementSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                   // SHORT, SSHORT
    case 5: case 10: case 12: return 8;         // RATIONAL, SRATIONAL, DOUBLE
    default: return 4;                          // LONG, SLONG, FLOAT, others
  }
}

TByteOrder orderOf(bool littleEndian) { return littleEndian ? TByteOrder::LittleEndian : TByteOrder::BigEndian; }

constexpr std::size_t kWindowSize = 16384;
constexpr std::size_t kWindowAlign = 4096;

// pread until `length` bytes arrived; false when the file ends first.
bool readAt(int fd, std::uint64_t position, std::size_t length, std::uint8_t* out) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, out, length, off_t(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    position += std::uint64_t(n);
    length -= std::size_t(n);
  }
  return true;
}

}  // namespace

bool TTiffEntry::ValuesInField() const {
  return std::uint64_t(Count) * elementSize(Type) <= 4;
}

TFileTiff::~TFileTiff() { Close(); }

void TFileTiff::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_.clear();
  size_ = 0;
  for (TWindow& w : windows_) {
    w.start = ~std::uint64_t(0);
    w.length = 0;
  }
}

bool TFileTiff::ReadBytes(std::uint64_t position, std::size_t length, std::uint8_t* out) const {
  if (!Contains(position, length)) return false;
  if (length == 0) return true;
  if (fd_ < 0) {
    std::memcpy(out, memory_.data() + position, length);
    return true;
  }
  if (length > kWindowAlign) return readAt(fd_, position, length, out);
  return ReadThroughCache(position, length, out);
}

bool TFileTiff::ReadThroughCache(std::uint64_t position, std::size_t length, std::uint8_t* out) const {
  TWindow* window = nullptr;
  for (TWindow& w : windows_)
    if (w.length && position >= w.start && position - w.start + length <= w.length) window = &w;
  if (!window) {
    window = &windows_[0];
    for (TWindow& w : windows_)
      if (w.lastUse < window->lastUse) window = &w;
    // Aligned down, so a read of up to one alignment unit always fits.
    const std::uint64_t start = position / kWindowAlign * kWindowAlign;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kWindowSize, size_ - start));
    if (!window->bytes) window->bytes.reset(new std::uint8_t[kWindowSize]);
    window->length = 0;
    if (!readAt(fd_, start, want, window->bytes.get())) return false;  // the file shrank meanwhile
    window->start = start;
    window->length = want;
  }
  window->lastUse = ++useClock_;
  std::memcpy(out, window->bytes.get() + (position - window->start), length);
  return true;
}

bool TFileTiff::Read16(std::uint64_t position, std::uint16_t& value) const {
  std::uint8_t p[2];
  if (!ReadBytes(position, 2, p)) return false;
  value = LoadU16(p, orderOf(littleEndian_));
  return true;
}

bool TFileTiff::Read32(std::uint64_t position, std::uint32_t& value) const {
  std::uint8_t p[4];
  if (!ReadBytes(position, 4, p)) return false;
  value = LoadU32(p, orderOf(littleEndian_));
  return true;
}

void TFileTiff::SetFileName(const std::string& fileName) {
  if (haveFile_ && fileName == fileName_) return;
  Close();
  fileName_ = fileName;
  haveFile_ = true;
  openError_.clear();
  const int fd = OpenRegularFile(fileName, openError_);
  // A missing file is simply no valid TIFF; anything else says what it is.
  if (fd < 0 && errno == ENOENT) openError_.clear();
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      fd_ = fd;
      size_ = std::uint64_t(st.st_size);
    } else {
      ::close(fd);
    }
  }
  Parse();
}

void TFileTiff::SetData(ByteSpan data, const std::string& fileName) {
  Close();
  fileName_ = fileName;
  haveFile_ = true;
  memory_.assign(data.begin(), data.end());
  size_ = memory_.size();
  Parse();
}

void TFileTiff::Parse() {
  images_.clear();
  valid_ = false;
  loopCut_ = false;
  littleEndian_ = true;
  std::uint8_t p[2];
  if (size_ < 8 || !ReadBytes(0, 2, p)) return;
  if (p[0] == 'I' && p[1] == 'I')
    littleEndian_ = true;
  else if (p[0] == 'M' && p[1] == 'M')
    littleEndian_ = false;
  else
    return;
  std::uint16_t version = 0;
  Read16(2, version);
  if (version != 42) return;
  valid_ = true;

  std::uint32_t offset = 0;
  Read32(4, offset);
  // A chain that points back at a directory already read would never end;
  // it is cut at the first repeat. Overlapping directories could also make
  // the entry lists far larger than the file, so their total is bounded too.
  std::unordered_set<std::uint32_t> visited;
  std::uint64_t entryBudget = size_ / 12 + 16;
  while (offset >= 8) {
    if (!visited.insert(offset).second) {
      loopCut_ = true;
      break;
    }
    auto image = std::make_unique<TGraphicTiff>(*this);
    image->Read(offset);
    offset = image->NextIFDOffset();
    const std::uint64_t entries = image->Entries().size();
    images_.push_back(std::move(image));
    if (entries > entryBudget) break;
    entryBudget -= entries;
  }
}

void TGraphicTiff::Read(std::uint32_t offset) {
  const TFileTiff& file = *owner_;
  entries_.clear();
  nextIFDOffset_ = 0;
  entriesCutOff_ = 0;
  std::uint16_t count = 0;
  // A directory outside the file reads as one without entries; the chain ends there.
  if (!file.Read16(offset, count)) {
    positionAfterEntries_ = offset;
    return;
  }
  std::uint64_t position = std::uint64_t(offset) + 2;
  entries_.reserve(std::min<std::uint64_t>(count, (file.FileSize() - position) / 12));
  for (std::uint32_t i = 0; i < count; ++i, position += 12) {
    if (!file.Contains(position, 12)) {
      // The file ends inside the entry array: keep the entries that are whole.
      entriesCutOff_ = count - i;
      break;
    }
    TTiffEntry e;
    file.Read16(position, e.Tag);
    file.Read16(position + 2, e.Type);
    file.Read32(position + 4, e.Count);
    e.FieldPosition = std::uint32_t(position + 8);
    const std::uint32_t size = elementSize(e.Type);
    if (e.ValuesInField() && size == 2) {
      std::uint16_t v = 0;
      file.Read16(position + 8, v);
      e.Value = v;
    } else if (e.ValuesInField() && size == 1) {
      std::uint8_t b = 0;
      file.ReadBytes(position + 8, 1, &b);
      e.Value = b;
    } else {
      file.Read32(position + 8, e.Value);
    }
    entries_.push_back(e);
  }
  const std::uint64_t after = std::uint64_t(offset) + 2 + 12 * std::uint64_t(count);
  positionAfterEntries_ = std::uint32_t(std::min<std::uint64_t>(after, 0xFFFFFFFFu));
  if (entriesCutOff_ == 0 && !file.Read32(after, nextIFDOffset_)) nextIFDOffset_ = 0;
  BuildStripTable();
}

const TTiffEntry* TGraphicTiff::FindEntry(std::uint16_t tag) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->Tag == tag) return &*it;
  return nullptr;
}

bool TGraphicTiff::ReadValue(const TTiffEntry& entry, std::uint32_t index, std::uint32_t& value) const {
  if (index >= entry.Count) return false;
  const std::uint32_t size = elementSize(entry.Type);
  const std::uint64_t base = entry.ValuesInField() ? entry.FieldPosition : entry.Value;
  const std::uint64_t position = base + std::uint64_t(index) * size;
  const TFileTiff& file = *owner_;
  if (size == 1) {
    std::uint8_t b = 0;
    if (!file.ReadBytes(position, 1, &b)) return false;
    value = b;
    return true;
  }
  if (size == 2) {
    std::uint16_t v = 0;
    if (!file.Read16(position, v)) return false;
    value = v;
    return true;
  }
  return file.Read32(position, value);
}

void TGraphicTiff::BuildStripTable() {
  stripCount_ = 0;
  stripTableOutsideFile_ = false;
  const TTiffEntry* offsets = FindEntry(TagStripOffsets);
  const TTiffEntry* counts = FindEntry(TagStripByteCounts);
  // Tables that disagree in length give no strips at all.
  if (!offsets || !counts || offsets->Count != counts->Count || offsets->Count == 0) return;
  if (offsets->Count == 1) {
    stripCount_ = 1;
    return;
  }
  // SHORT arrays are read as SHORTs (TIFF 6.0 allows both SHORT and LONG here).
  auto locate = [&](const TTiffEntry& e, TStripArray& array) {
    array.elementSize = e.Type == TiffTypeShort ? 2 : 4;
    array.position = e.ValuesInField() ? e.FieldPosition : e.Value;
    return owner_->Contains(array.position, std::uint64_t(e.Count) * array.elementSize);
  };
  if (!locate(*offsets, offsets_) || !locate(*counts, byteCounts_)) {
    stripTableOutsideFile_ = true;
    return;
  }
  stripCount_ = offsets->Count;
}

std::optional<TTiffStrip> TGraphicTiff::Strip(std::size_t i) const {
  if (i >= stripCount_) return std::nullopt;
  TTiffStrip strip;
  if (stripCount_ == 1) {
    strip.Offset = FindEntry(TagStripOffsets)->Value;
    strip.ByteCount = FindEntry(TagStripByteCounts)->Value;
    return strip;
  }
  auto element = [&](const TStripArray& array, std::uint32_t& value) {
    const std::uint64_t position = array.position + std::uint64_t(i) * array.elementSize;
    if (array.elementSize == 2) {
      std::uint16_t v = 0;
      owner_->Read16(position, v);
      value = v;
    } else {
      owner_->Read32(position, value);
    }
  };
  element(offsets_, strip.Offset);
  element(byteCounts_, strip.ByteCount);
  return strip;
}

}  // namespace lumeno
