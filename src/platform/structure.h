#pragma once
// A file's structure as a tree of byte ranges: what the hex viewer's panel
// and `--structure` show. The readers beside each codec fill it; every read
// goes through TByteReader (platform/bytereader.h), which never reads past the
// bytes it was given.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace lumeno {

struct TStructureNode {
  std::size_t Offset = 0;
  std::size_t Length = 0;
  std::string Name;
  std::string Value;  // empty when the element has none
  std::vector<TStructureNode> Children;

  TStructureNode& Add(std::size_t offset, std::size_t length, std::string name, std::string value = {});
};

struct TFileStructure {
  std::string Format;               // "BMP", "GIF", ... ; empty when none matched
  std::vector<TStructureNode> Roots;
  // Empty when the whole file was read; otherwise why reading stopped (what
  // could be read is in Roots).
  std::string Error;
};

// Raised inside a reader when the file ends early or holds an impossible
// value; the top-level reader catches it and records the message.
struct EStructureStop {
  std::string Message;
};

// What a codec's reader read, told as it reads it (every block and field with
// its offset and length). The structure panel builds its tree from these
// reports, so the tree shows the file exactly as the decoder sees it. A reader
// given no observer reports nothing and builds no text.
class TReadObserver {
 public:
  virtual ~TReadObserver() = default;
  // A block or group of fields starts at `offset`; what is reported next
  // belongs to it until Close. `size`: the block's size when it is fixed
  // before its fields are read (a header, a colour table), else 0.
  virtual void Open(std::size_t offset, const char* name, std::string value, std::size_t size) = 0;
  // The innermost open block ends just before `end`.
  virtual void Close(std::size_t end) = 0;
  // One element read: `length` bytes at `offset`.
  virtual void Field(std::size_t offset, std::size_t length, const char* name, std::string value) = 0;
  // An element whose `length` bytes at `offset` run past the end of the
  // data; the reader fails right after.
  virtual void Cut(std::size_t offset, std::size_t length, const char* name, std::string value) = 0;
};

// Builds a TFileStructure from a reader's reports. Open blocks are kept as a
// path of child indices, so growing a parent's children never leaves a
// dangling pointer. A format that words a failed read in its own way does so
// in a builder of its own; StopWith gives the common ending.
class TStructureTreeBuilder : public TReadObserver {
 public:
  explicit TStructureTreeBuilder(TFileStructure& out) : out_(out) {}

  void Open(std::size_t offset, const char* name, std::string value, std::size_t size) override;
  void Close(std::size_t end) override;
  void Field(std::size_t offset, std::size_t length, const char* name, std::string value) override;
  void Cut(std::size_t offset, std::size_t length, const char* name, std::string value) override;

  // The end of what was read so far.
  std::size_t Reach() const { return reach_; }
  std::size_t OpenDepth() const { return path_.size(); }

  // Reading stopped: a block of fixed size that `data` cannot hold is dropped
  // (with the error naming it), the other open blocks end where reading
  // reached. Returns the error naming the dropped block or the cut element,
  // or empty when neither explains the stop (the caller words its own).
  std::string DropUnfinished(ByteSpan data);
  // Closes every open block at the reach and records `error`.
  void Finish(const std::string& error);
  // Reading ended with `reason` (empty when it did not fail): the open
  // blocks end where reading reached, the error is `reason`, or when that is
  // empty, the block DropUnfinished dropped.
  void StopWith(const std::string& reason, ByteSpan data);

 protected:
  std::vector<TStructureNode>& Siblings();
  // The open node `depth` levels down (1: the outermost).
  TStructureNode& NodeAt(std::size_t depth);
  TStructureNode& Innermost() { return NodeAt(path_.size()); }
  TStructureNode& Outermost() { return out_.Roots[path_.front()]; }

 private:
  TFileStructure& out_;
  std::vector<std::size_t> path_;
  std::vector<std::size_t> sizes_;  // each open block's fixed size, 0 when it has none
  std::size_t reach_ = 0;
  std::string cut_;
};

// "The colour table at offset 0000001A runs past the end of the file"; `end`
// names what it runs past when that is not the file ("image").
std::string RunsPastEndMessage(const std::string& name, std::size_t offset, const char* end = "file");

// The hex viewer's offset column text: eight upper-case hexadecimal digits
// and a colon ("00000010:").
std::string HexOffsetText(std::uint64_t offset);
// An offset as the structure messages write it: the same eight digits, no colon.
std::string MessageOffsetText(std::uint64_t offset);
// `text` with its first letter lower-cased, to stand inside a sentence.
std::string LowerFirst(std::string text);

// Bytes as a printable value: printable ASCII kept, '\\' and '"' escaped,
// control characters and bytes of 0x7F and above C-escaped ("\n", "\x9A").
std::string EscapeStructureText(ByteSpan bytes);
std::string EscapeStructureText(const std::string& text);

// "0x%0*X" of a value.
std::string HexValue(std::uint32_t value, int digits = 0);

// The tree as lines: offset text, a space, the length in decimal, a space, the
// name indented two spaces per level, then ": " and the value when there is one.
std::string FormatStructureLines(const TFileStructure& structure);

// Runs a reader body, turning EStructureStop into the structure's error.
template <class Body>
void ReadStructureGuarded(TFileStructure& out, Body body) {
  try {
    body();
  } catch (const EStructureStop& stop) {
    out.Error = stop.Message;
  }
}

}  // namespace lumeno
