// The bounds-checked little-endian reader: values at positions and from the
// cursor, and every read past the end raising the owner's error.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/bytereader.h"

namespace lumeno {
namespace {

[[noreturn]] void ownersError() { throw std::runtime_error("the owner's text"); }

const TBytes kData = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0xFD, 0x80};

TEST(ByteReader, ReadsLittleEndianAtPositionsAndFromTheCursor) {
  TByteReader r(kData, ownersError);
  EXPECT_EQ(r.U8At(4), 0xFF);
  EXPECT_EQ(r.U16At(0), 0x0201);
  EXPECT_EQ(r.U32At(0), 0x04030201u);
  EXPECT_EQ(r.U32At(4), 0x80FDFEFFu);
  EXPECT_EQ(r.I32At(4), std::int32_t(0x80FDFEFFu));
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.U16(), 0x0302);
  EXPECT_EQ(r.Position(), 3u);
  EXPECT_EQ(*r.Take(2), 0x04);
  EXPECT_EQ(r.Remaining(), 3u);
  r.Seek(100);
  EXPECT_EQ(r.Position(), kData.size()) << "a seek past the end stops at the end";
}

TEST(ByteReader, EveryReadPastTheEndRaisesTheOwnersError) {
  TByteReader r(kData, ownersError);
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  EXPECT_THROW(r.U8At(8), std::runtime_error);
  EXPECT_THROW(r.U16At(7), std::runtime_error);
  EXPECT_THROW(r.U32At(5), std::runtime_error);
  EXPECT_THROW(r.BytesAt(1, huge), std::runtime_error) << "offset + length must not wrap";
  EXPECT_FALSE(r.Has(huge, 2));
  EXPECT_TRUE(r.Has(8, 0));
  r.Seek(6);
  EXPECT_THROW(r.U32(), std::runtime_error);
  EXPECT_EQ(r.Position(), 6u) << "a failed read leaves the cursor";
  EXPECT_EQ(r.U16(), 0x80FD);
  EXPECT_THROW(r.Skip(1), std::runtime_error);
  TByteReader empty(ByteSpan(), ownersError);
  EXPECT_THROW(empty.U8(), std::runtime_error);
}

}  // namespace
}  // namespace lumeno
