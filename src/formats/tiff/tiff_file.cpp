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

// Whole file into an uninitialised buffer; false when it cannot be read.
bool readFile(const std::string& fileName, std::unique_ptr<std::uint8_t[]>& data, std::size_t& size) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  const std::size_t expected = std::size_t(st.st_size);
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[expected ? expected : 1]);
  std::size_t done = 0;
  while (done < expected) {
    const ssize_t n = ::read(fd, buffer.get() + done, expected - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;  // the file shrank meanwhile: parse what is there
    done += std::size_t(n);
  }
  ::close(fd);
  data = std::move(buffer);
  size = done;
  return true;
}

}  // namespace

bool TTiffEntry::ValuesInField() const {
  return std::uint64_t(Count) * elementSize(Type) <= 4;
}

bool TFileTiff::Read16(std::uint64_t position, std::uint16_t& value) const {
  if (!Contains(position, 2)) return false;
  const std::uint8_t* p = data_.get() + position;
  value = littleEndian_ ? std::uint16_t(p[0] | (p[1] << 8)) : std::uint16_t((p[0] << 8) | p[1]);
  return true;
}

bool TFileTiff::Read32(std::uint64_t position, std::uint32_t& value) const {
  if (!Contains(position, 4)) return false;
  const std::uint8_t* p = data_.get() + position;
  value = littleEndian_
              ? std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                    (std::uint32_t(p[3]) << 24)
              : (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
                    std::uint32_t(p[3]);
  return true;
}

void TFileTiff::SetFileName(const std::string& fileName) {
  if (haveFile_ && fileName == fileName_) return;
  fileName_ = fileName;
  haveFile_ = true;
  data_.reset();
  size_ = 0;
  if (!readFile(fileName, data_, size_)) {
    data_.reset();
    size_ = 0;
  }
  Parse();
}

void TFileTiff::SetData(ByteSpan data, const std::string& fileName) {
  fileName_ = fileName;
  haveFile_ = true;
  data_.reset(new std::uint8_t[data.size() ? data.size() : 1]);
  if (!data.empty()) std::memcpy(data_.get(), data.data(), data.size());
  size_ = data.size();
  Parse();
}

void TFileTiff::Parse() {
  images_.clear();
  valid_ = false;
  loopCut_ = false;
  littleEndian_ = true;
  if (size_ < 8) return;
  const std::uint8_t* p = data_.get();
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
      e.Value = file.Data()[position + 8];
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
    if (!file.Contains(position, 1)) return false;
    value = file.Data()[position];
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
