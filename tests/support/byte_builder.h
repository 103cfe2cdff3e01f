#pragma once
// Files built byte by byte in tests, benchmarks and hostile inputs: one way to
// write them. TByteBuilder appends (little-endian unless the name says Be),
// and so does every builder of one format made on TByteBuilderBase; the *At
// functions write over or read bytes already there, at an offset.
// Header-only, so the benchmarks can build their files the same way.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace lumeno::test {

using TBuiltBytes = std::vector<std::uint8_t>;

// The appending calls, for TByteBuilder and for builders of one format
// (`Self`) that add calls of their own and keep chaining.
template <class Self>
class TByteBuilderBase {
 public:
  TByteBuilderBase() = default;
  TByteBuilderBase(std::initializer_list<std::uint8_t> bytes) : bytes_(bytes) {}

  Self& U8(unsigned v) {
    bytes_.push_back(std::uint8_t(v));
    return self();
  }
  Self& U16(unsigned v) { return U8(v).U8(v >> 8); }
  Self& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Self& Be16(unsigned v) { return U8(v >> 8).U8(v); }
  Self& Be32(std::uint32_t v) { return Be16(v >> 16).Be16(v & 0xFFFF); }
  Self& F32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  Self& Bytes(const TBuiltBytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return self();
  }
  Self& Bytes(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return self();
  }
  Self& Bytes(const std::uint8_t* bytes, std::size_t n) {
    bytes_.insert(bytes_.end(), bytes, bytes + n);
    return self();
  }
  // The characters, without a terminator.
  Self& Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return self();
  }
  // `n` bytes of `v`.
  Self& Fill(std::size_t n, std::uint8_t v = 0) {
    bytes_.insert(bytes_.end(), n, v);
    return self();
  }
  // Zeros up to `size` bytes in all (nothing when there are as many already).
  Self& PadTo(std::size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, 0);
    return self();
  }

  std::size_t Size() const { return bytes_.size(); }
  const TBuiltBytes& Data() const { return bytes_; }
  TBuiltBytes& Data() { return bytes_; }
  operator TBuiltBytes() const& { return bytes_; }
  operator TBuiltBytes() && { return std::move(bytes_); }

 private:
  Self& self() { return static_cast<Self&>(*this); }

  TBuiltBytes bytes_;
};

class TByteBuilder : public TByteBuilderBase<TByteBuilder> {
 public:
  using TByteBuilderBase::TByteBuilderBase;
};

inline void Write16At(TBuiltBytes& b, std::size_t at, unsigned v) {
  b.at(at) = std::uint8_t(v);
  b.at(at + 1) = std::uint8_t(v >> 8);
}
inline void Write32At(TBuiltBytes& b, std::size_t at, std::uint32_t v) {
  Write16At(b, at, v & 0xFFFF);
  Write16At(b, at + 2, v >> 16);
}
inline void WriteBe16At(TBuiltBytes& b, std::size_t at, unsigned v) {
  b.at(at) = std::uint8_t(v >> 8);
  b.at(at + 1) = std::uint8_t(v);
}
inline void WriteBe32At(TBuiltBytes& b, std::size_t at, std::uint32_t v) {
  WriteBe16At(b, at, v >> 16);
  WriteBe16At(b, at + 2, v & 0xFFFF);
}
inline std::uint16_t Read16At(const TBuiltBytes& b, std::size_t at) {
  return std::uint16_t(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t Read32At(const TBuiltBytes& b, std::size_t at) {
  return Read16At(b, at) | (std::uint32_t(Read16At(b, at + 2)) << 16);
}
inline std::uint16_t ReadBe16At(const TBuiltBytes& b, std::size_t at) {
  return std::uint16_t((b.at(at) << 8) | b.at(at + 1));
}
inline std::uint32_t ReadBe32At(const TBuiltBytes& b, std::size_t at) {
  return (std::uint32_t(b.at(at)) << 24) | (std::uint32_t(b.at(at + 1)) << 16) | (std::uint32_t(b.at(at + 2)) << 8) |
         b.at(at + 3);
}

}  // namespace lumeno::test
