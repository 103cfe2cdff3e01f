#pragma once
// Icon containers: ".ico" files, PE images (".dll", ".exe", ".ocx") and NE
// images (".icl"), read from the formats' public descriptions. No Qt here: this
// layer finds the icon groups and their images and decodes the bitmap kind of
// icon image; PNG-compressed images are handed up as bytes.
//
// Icons are counted as a desktop shell counts them: one per icon group (an
// RT_GROUP_ICON resource), and an ".ico" file is a single icon.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/decodelimits.h"
#include "platform/dib.h"
#include "platform/types.h"

namespace lumeno {

class TReadObserver;

// One image of an icon: where its bytes are in the file and what it holds.
struct TIconEntryInfo {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;    // from the image itself when readable, else the directory
  bool Png = false;    // a PNG stream rather than a bitmap without file header
  std::size_t Offset = 0;  // in the file; Offset + Size never passes its end
  std::size_t Size = 0;
};

struct TIconGroupInfo {
  std::vector<TIconEntryInfo> Entries;
};

enum class TIconContainerKind { Ico, Pe, Ne };

class TIconFile {
 public:
  // Parses the directories of a whole file image. Raises EInvalidGraphic when
  // the data is none of the container kinds. Groups whose directory cannot be
  // read are left out; images that point outside the file are left out of
  // their group. Only where each group's directory lies is kept: a group is
  // read when it is asked for, so a file naming one directory many thousand
  // times costs no more than the file's own size.
  explicit TIconFile(TBytes data);
  // Reads the file first (EFOpenError when it cannot be read). A large file
  // (an installer, say) is mapped rather than read: only the pages holding
  // the headers, the resource tree and the images asked for are touched.
  static TIconFile FromFile(const std::string& fileName);

  TIconContainerKind Kind() const { return kind_; }
  int GroupCount() const { return int(groups_.size()); }
  // Reads the group's directory (at most 256 images). Raises std::out_of_range
  // for an index outside 0..GroupCount() - 1.
  TIconGroupInfo Group(int index) const;
  ByteSpan EntryData(const TIconEntryInfo& entry) const {
    return ByteSpan(data_).subspan(entry.Offset, entry.Size);
  }
  ByteSpan Data() const { return data_; }

  // Reads a file image as the constructor does, then each group as Group
  // reads it and each image as DecodeIconBitmap reads it, telling `observer`
  // every part read (the structure panel's tree). Where the constructor or
  // the image decoder refuses the file, raises EStructureStop saying why.
  // Returns what the reader passed over as damaged and left out (the first
  // such thing, "Image 2 lies outside the file"), empty when nothing was.
  static std::string ReadLayout(ByteSpan data, TReadObserver& observer);

  // The entry of a group that best fits a square icon of `size` pixels: the
  // smallest size difference, then the larger image (it shrinks better than a
  // smaller one grows), then the deeper colour. -1 for an empty group.
  int BestEntry(int group, int size = 32) const;

 private:
  struct TLayoutReport;
  TIconFile(std::shared_ptr<const void> storage, ByteSpan data, TLayoutReport* report = nullptr);
  void parse();
  void parseIco();
  void parsePe(std::size_t peOffset);
  void parseNe(std::size_t neOffset);
  TIconGroupInfo readIcoDirectory() const;
  // A PE/NE group directory, its members looked up among the icon resources.
  TIconGroupInfo readResourceGroup(int index, TReadObserver* observer = nullptr, std::string* damage = nullptr) const;
  // Only while ReadLayout runs.
  void reportImage(const std::string& name, std::size_t offset, std::size_t size) const;
  void reportGroup(int index) const;
  // Damage passed over: kept as the first when it is, and the value of the
  // node left out returned.
  std::string leftOut(std::string why) const;
  // The reader gives up because the `name` at `offset` runs past the end of
  // the file; with an observer what is there is shown and the reason told
  // (`what`: the name as it stands inside the sentence).
  void stopShort(std::size_t offset, const char* name, const char* what) const;
  // The reader gives up here (the file holds no more icons); with an observer
  // it says why.
  template <class Why>
  void stop(Why&& why) const;
  // The readers of the executable kinds (iconpe.cpp, iconne.cpp).
  class TPeReader;
  class TNeReader;

  std::shared_ptr<const void> storage_;  // owns the bytes: a buffer or a mapping
  ByteSpan data_;
  TIconContainerKind kind_ = TIconContainerKind::Ico;
  // Where a group's directory lies in the file (an ".ico" file's own
  // directory is the whole file).
  struct TGroupSource {
    std::size_t Offset = 0;
    std::size_t Size = 0;
  };
  struct TIconData {
    std::size_t Offset = 0;
    std::size_t Size = 0;
  };
  std::vector<TGroupSource> groups_;
  std::unordered_map<std::uint32_t, TIconData> icons_;  // icon resource id -> bytes
  TLayoutReport* report_ = nullptr;  // set only while ReadLayout runs
};

// Number of icons in a file as the shell's icon extraction counts them; 0 for
// a file that cannot be read or holds no icons. Never throws.
int IconCount(const std::string& fileName);

// True when the bytes start with the PNG signature.
bool IsPngData(ByteSpan data);

// Decodes the bitmap kind of icon image (an information header, a colour
// table, the XOR image and the AND mask, rows bottom-up; the header's height
// counts both images). Depths 1, 4, 8, 16, 24 and 32; a 32-bit image whose
// alpha is all zero uses the mask instead. A mask cut short leaves the rest
// opaque. The bitmap is read as every device-independent bitmap is
// (platform/dib.h); run-length encoded icon images are refused. Raises
// EInvalidGraphic for a header or image it cannot read, and
// PictureTooLargeMessage for one over `limits`.
TArgbImage DecodeIconBitmap(ByteSpan data, const TDecodeLimits& limits = {});

}  // namespace lumeno
