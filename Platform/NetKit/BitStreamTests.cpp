// Tests of the kit's bit stream: most-significant-first packing across byte borders, the
// right-aligned last byte of a bit write, and reads that run out.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/NetKit/BitStream.h"

namespace
{
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(BitStream, PacksBitsMostSignificantFirstAcrossBytes)
{
    BitStream stream;
    stream.Write1();
    stream.Write0();
    stream.Write1();
    const uint8_t twelve[2] = {0xAB, 0x0C}; // 12 bits: AB, then the low nibble C
    stream.WriteBits(twelve, 12);
    const uint8_t word[4] = {0x00, 0x00, 0x00, 0x01};
    stream.WriteBits(word, 32);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 47u);
    // 101 10101011 1100 then 00000000 00000000 00000000 00000001, padded with zeros.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0xB5, 0x78, 0x00, 0x00, 0x00, 0x02}));

    BitStream read(stream.GetData(), stream.GetNumberOfBytesUsed());
    EXPECT_TRUE(read.ReadBit());
    EXPECT_FALSE(read.ReadBit());
    EXPECT_TRUE(read.ReadBit());
    uint8_t back[2] = {0xFF, 0xFF};
    ASSERT_TRUE(read.ReadBits(back, 12));
    EXPECT_EQ(back[0], 0xAB);
    EXPECT_EQ(back[1], 0x0C);
    uint8_t backWord[4] = {};
    ASSERT_TRUE(read.ReadBits(backWord, 32));
    EXPECT_EQ(backWord[3], 0x01);
    EXPECT_EQ(read.GetReadOffset(), 47u);
}

TEST(BitStream, ReadsThatRunOutFailWithoutMoving)
{
    const uint8_t data[2] = {0xF0, 0x0F};
    BitStream stream(data, 2);
    uint8_t out[3] = {0x55, 0x55, 0x55};
    EXPECT_FALSE(stream.ReadBits(out, 17));
    EXPECT_FALSE(stream.Read(out, 3));
    EXPECT_EQ(out[0], 0x55);
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    ASSERT_TRUE(stream.ReadBits(out, 4));
    EXPECT_EQ(out[0], 0x0F);
    ASSERT_TRUE(stream.Read(out, 1)); // whole bytes from a bit offset
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 4u);
    EXPECT_TRUE(stream.ReadBits(out, 4, false)); // left-aligned: the bits stay at the top
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_FALSE(stream.ReadBit());
    EXPECT_EQ(stream.GetReadOffset(), 16u);
}

TEST(BitStream, ReusedStreamOverwritesItsOldBits)
{
    BitStream stream;
    const uint8_t ones[2] = {0xFF, 0xFF};
    stream.WriteBits(ones, 16);
    stream.Reset();
    stream.Write0();
    const uint8_t left[1] = {0xFF}; // left-aligned with stray low bits: only the top 3 count
    stream.WriteBits(left, 3, false);
    stream.Write0();
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 5u);
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0x70}));
}
// A received packet is read in place: the stream must never write into the sender's bytes, and
// a copy must own its bytes, so it outlives them.
TEST(BitStream, ABorrowingStreamReadsInPlaceAndCopiesBeforeItWrites)
{
    uint8_t packet[3] = {0x12, 0x34, 0x56};
    BitStream stream = BitStream::Borrowing(packet, sizeof packet, 12);
    EXPECT_EQ(stream.GetData(), packet);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 12u) << "no more bits than asked for";
    EXPECT_EQ(BitStream::Borrowing(packet, 1, 64).GetNumberOfBitsUsed(), 8u) << "no more bits than the bytes hold";
    uint8_t first = 0;
    ASSERT_TRUE(stream.ReadU8(first));
    EXPECT_EQ(first, 0x12);

    BitStream kept = stream;
    stream.WriteU8(0xFF);
    EXPECT_NE(stream.GetData(), packet);
    EXPECT_EQ(packet[0], 0x12);
    EXPECT_EQ(packet[1], 0x34) << "the write went into the stream's own copy";
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 20u);

    packet[0] = 0;
    EXPECT_EQ(Bytes(kept), (std::vector<uint8_t>{0x12, 0x34}));
}
} // namespace
