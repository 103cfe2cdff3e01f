// The bounds-checked byte reader: values at positions and from the cursor in
// either byte order, every read past the end raising the owner's error, and
// the named reads telling an observer each field where it was read.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/bytereader.h"

namespace lumeno {
namespace {

std::size_t gEnd = 0;
[[noreturn]] void ownersError(std::size_t end) {
  gEnd = end;
  throw std::runtime_error("the owner's text");
}

const TBytes kData = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0xFD, 0x80};

TEST(ByteReader, ReadsLittleEndianAtPositionsAndFromTheCursor) {
  TByteReader r(kData, ownersError);
  EXPECT_EQ(r.U8At(4), 0xFF);
  EXPECT_EQ(r.U16At(0), 0x0201);
  EXPECT_EQ(r.U32At(0), 0x04030201u);
  EXPECT_EQ(r.U32At(4), 0x80FDFEFFu);
  EXPECT_EQ(r.I32At(4), std::int32_t(0x80FDFEFFu));
  EXPECT_EQ(r.I16At(6), std::int16_t(0x80FD));
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.U16(), 0x0302);
  EXPECT_EQ(r.Position(), 3u);
  EXPECT_EQ(*r.Take(2), 0x04);
  EXPECT_EQ(r.Remaining(), 3u);
  r.Seek(100);
  EXPECT_EQ(r.Position(), kData.size()) << "a seek past the end stops at the end";
}

TEST(ByteReader, ReadsBigEndianWhenToldSo) {
  TByteReader r(kData, ownersError, nullptr, 0, TByteOrder::BigEndian);
  EXPECT_EQ(r.U16At(0), 0x0102);
  EXPECT_EQ(r.U32At(4), 0xFFFEFD80u);
  EXPECT_EQ(r.I16At(6), std::int16_t(0xFD80));
  EXPECT_EQ(r.U32(), 0x01020304u);
  r.SetOrder(TByteOrder::LittleEndian);
  EXPECT_EQ(r.U16(), 0xFEFF);
  const std::uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(LoadU16(bytes, TByteOrder::BigEndian), 0x1234);
  EXPECT_EQ(LoadU16(bytes, TByteOrder::LittleEndian), 0x3412);
  EXPECT_EQ(LoadU32(bytes, TByteOrder::BigEndian), 0x12345678u);
  EXPECT_EQ(LoadU32(bytes, TByteOrder::LittleEndian), 0x78563412u);
}

TEST(ByteReader, EveryReadPastTheEndRaisesTheOwnersError) {
  TByteReader r(kData, ownersError);
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  EXPECT_THROW(r.U8At(8), std::runtime_error);
  EXPECT_THROW(r.U16At(7), std::runtime_error);
  EXPECT_THROW(r.U32At(5), std::runtime_error);
  EXPECT_THROW(r.BytesAt(1, huge), std::runtime_error) << "offset + length must not wrap";
  EXPECT_THROW(r.U16At(7, "Named"), std::runtime_error);
  EXPECT_FALSE(r.Has(huge, 2));
  EXPECT_TRUE(r.Has(8, 0));
  r.Seek(6);
  EXPECT_THROW(r.U32(), std::runtime_error);
  EXPECT_EQ(r.Position(), 6u) << "a failed read leaves the cursor";
  EXPECT_EQ(r.U16(), 0x80FD);
  EXPECT_THROW(r.Skip(1), std::runtime_error);
  TByteReader empty(ByteSpan(), ownersError);
  EXPECT_THROW(empty.U8(), std::runtime_error);
  // The failure is told where the bytes end, counted as the observer counts.
  TByteReader part(ByteSpan(kData).subspan(2, 4), ownersError, nullptr, 100);
  EXPECT_THROW(part.U32At(1), std::runtime_error);
  EXPECT_EQ(gEnd, 104u);
}

TEST(ByteReader, StructureReadersStopWithTheEndOfTheData) {
  TByteReader r(kData, StopAtEndOfData);
  try {
    r.U32At(6);
    ADD_FAILURE() << "read past the end";
  } catch (const EStructureStop& stop) {
    EXPECT_EQ(stop.Message, "File ends at offset 00000008 in the middle of a field");
  }
}

// Records what it is told, one line per report.
class TRecorder : public TReadObserver {
 public:
  std::vector<std::string> Lines;
  void Open(std::size_t offset, const char* name, std::string value, std::size_t size) override {
    Lines.push_back("open " + std::to_string(offset) + " " + name + "=" + value + " " + std::to_string(size));
  }
  void Close(std::size_t end) override { Lines.push_back("close " + std::to_string(end)); }
  void Field(std::size_t offset, std::size_t length, const char* name, std::string value) override {
    Lines.push_back("field " + std::to_string(offset) + "+" + std::to_string(length) + " " + name + "=" + value);
  }
  void Cut(std::size_t offset, std::size_t length, const char* name, std::string value) override {
    Lines.push_back("cut " + std::to_string(offset) + "+" + std::to_string(length) + " " + name + "=" + value);
  }
};

TEST(ByteReader, NamedReadsTellTheObserverEachFieldAtItsOffsetInTheFile) {
  TRecorder recorder;
  // The span starts 10 bytes into the file: the observer hears file offsets.
  TByteReader r(ByteSpan(kData).subspan(2), ownersError, &recorder, 10);
  r.Open(0, "Block", "v", 6);
  EXPECT_EQ(r.U16At(0, "Word"), 0x0403);
  EXPECT_EQ(r.U8At(2, "Byte", [](std::uint8_t v) { return "<" + std::to_string(v) + ">"; }), 0xFF);
  EXPECT_EQ(r.I16At(4, "Signed"), std::int16_t(0x80FD));
  r.Seek(2);
  EXPECT_EQ(r.U32("Long"), 0x80FDFEFFu);
  EXPECT_EQ(r.Position(), 6u);
  r.Field(0, 6, "Whole");
  r.Cut(4, 2, "Short", "cut");
  r.Close(6);
  const std::vector<std::string> expected = {
      "open 10 Block=v 6",        "field 10+2 Word=1027",   "field 12+1 Byte=<255>", "field 14+2 Signed=-32515",
      "field 12+4 Long=2164129535", "field 10+6 Whole=",    "cut 14+2 Short=cut",    "close 16"};
  EXPECT_EQ(recorder.Lines, expected);
}

TEST(ByteReader, WithoutAnObserverNamedReadsOnlyRead) {
  int shown = 0;
  TByteReader r(kData, ownersError);
  EXPECT_EQ(r.U16At(0, "Word", [&](std::uint16_t v) { ++shown; return std::to_string(v); }), 0x0201);
  EXPECT_EQ(shown, 0) << "no text is built when nobody listens";
  EXPECT_FALSE(r.Reporting());
}

}  // namespace
}  // namespace lumeno
