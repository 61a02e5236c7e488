// Tests of the cached writer over in-memory blocks: block edges, large writes, positioning,
// alignment, and reading the written blocks back.
#include "Runtime/Serialize/CachedWriter.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
// Multiplying by 7, an odd number, gives 256 different values before the pattern repeats, so a run
// of bytes that lands slightly off compares unequal. Bytes(5, 9) is 9, 16, 23, 30, 37.
std::vector<uint8_t> Bytes(size_t count, int seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * 7 + seed);
    return bytes;
}

TEST(CachedWriter, WrittenStreamReadsBackThroughTheBlockReader)
{
    BlockMemoryCacheWriter memory(MemoryLabel::TempAlloc);
    CachedWriter writer;
    writer.InitWrite(memory);
    const std::vector<uint8_t> large = Bytes(1000, 3); // more than one 256-byte block
    for (int i = 0; i < 100; ++i)
    {
        // Each round takes 4 + 1 + 3 + 8 = 16 bytes, the 3 being the zeros Align4 adds, so 16
        // rounds fill one 256-byte block exactly.
        writer.Write(uint32_t(i * 1000003));
        writer.WriteByte(uint8_t(i));
        writer.Align4();
        writer.Write(uint64_t(i) << 40 | 0x1234);
    }
    // A write larger than a block goes in pieces of one block.
    writer.Write(large.data(), large.size());
    writer.Write(int16_t(-5));
    const uint64_t size = writer.GetPosition();
    // 1600 + 1000 + 2 = 2602 bytes, which is ten full blocks and 42 bytes of an eleventh.
    EXPECT_EQ(size, 100u * 16 + 1000 + 2);
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(memory.GetFileLength(), size);
    // Each lock must have been paired with an unlock, the last one by CompleteWriting.
    EXPECT_EQ(memory.GetLockCount(), 0);

    MemoryCacherReadBlocks blocks(memory.GetCacheBlocks(), memory.GetFileLength(), memory.GetCacheSize());
    CachedReader reader;
    reader.InitRead(blocks, 0, size);
    for (int i = 0; i < 100; ++i)
    {
        uint32_t a = 0;
        uint8_t b = 0;
        uint64_t c = 0;
        reader.Read(a);
        reader.ReadByte(b);
        // The reader has to align at the same point as the writer did, or c would start on the
        // padding.
        reader.Align4();
        reader.Read(c);
        ASSERT_EQ(a, uint32_t(i * 1000003));
        ASSERT_EQ(b, uint8_t(i));
        ASSERT_EQ(c, uint64_t(i) << 40 | 0x1234);
    }
    std::vector<uint8_t> back(large.size());
    reader.Read(back.data(), back.size());
    EXPECT_EQ(back, large);
    int16_t last = 0;
    reader.Read(last);
    EXPECT_EQ(last, -5);
    EXPECT_EQ(reader.End(), size);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedWriter, WriteEndingOnABlockEdgeMovesIntoTheNextBlock)
{
    BlockMemoryCacheWriter memory(MemoryLabel::TempAlloc);
    CachedWriter writer;
    writer.InitWrite(memory);
    const std::vector<uint8_t> head = Bytes(251, 1);
    writer.Write(head.data(), head.size());
    const std::vector<uint8_t> five = Bytes(5, 9);
    // 251 + 5 is 256, which is not below the block's end, so the slow path takes it: all five
    // bytes fit, and the position lands on block 1, offset 0.
    writer.Write(five.data(), five.size());
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_EQ(memory.GetBlockCount(), 2u);
    EXPECT_EQ(memory.GetLockCount(), 1);
    EXPECT_EQ(memory.GetCacheBlocks()[0][255], five[4]);
    ASSERT_TRUE(writer.CompleteWriting());
    // The second block was locked but holds no data, so it adds nothing to the length.
    EXPECT_EQ(memory.GetFileLength(), 256u);
}

TEST(CachedWriter, PositionMovesOnlyWithinTheCurrentOrOntoTheNextBlock)
{
    TestConsoleCapture log;
    BlockMemoryCacheWriter memory(MemoryLabel::TempAlloc);
    CachedWriter writer;
    writer.InitWrite(memory);
    writer.Write(uint32_t(1));
    // The position may move ahead over bytes that were never written.
    EXPECT_TRUE(writer.SetPosition(100));
    EXPECT_EQ(writer.GetPosition(), 100u);
    // 300 is block 1, offset 44, so block 0 is released and the lock count stays at 1.
    EXPECT_TRUE(writer.SetPosition(300));
    EXPECT_EQ(writer.GetPosition(), 300u);
    EXPECT_EQ(memory.GetLockCount(), 1);

    EXPECT_FALSE(writer.SetPosition(800)); // two blocks ahead
    EXPECT_FALSE(writer.SetPosition(10));  // back into block 0
    EXPECT_EQ(writer.GetPosition(), 300u);
    EXPECT_EQ(log.Total(), 0); // nothing happens, and nothing is said
    writer.Write(uint8_t(0x5A));
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(memory.GetCacheBlocks()[1][300 - 256], 0x5A);
}

TEST(CachedWriter, AlignWritesZerosUpToAMultipleOfFour)
{
    BlockMemoryCacheWriter memory(MemoryLabel::TempAlloc);
    CachedWriter writer;
    writer.InitWrite(memory);
    const std::vector<uint8_t> bytes(254, 0xFF);
    writer.Write(bytes.data(), bytes.size());
    // Two zeros go to offsets 254 and 255; the second ends on the block's edge and so opens block
    // 1.
    writer.Align4();
    EXPECT_EQ(writer.GetPosition(), 256u);
    // Offset 0 of block 1 is already aligned, so nothing is written.
    writer.Align4();
    EXPECT_EQ(writer.GetPosition(), 256u);
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(memory.GetCacheBlocks()[0][254], 0);
    EXPECT_EQ(memory.GetCacheBlocks()[0][255], 0);
}
TEST(CachedWriter, SlowWriteLargerThanABlockIsDropped)
{
    BlockMemoryCacheWriter memory(MemoryLabel::TempAlloc);
    EXPECT_EQ(memory.ReservedOperation(), 0);
    CachedWriter writer;
    writer.InitWrite(memory);
    writer.Write(uint8_t(1));
    const std::vector<uint8_t> large = Bytes(BlockMemoryCacheWriter::kBlockSize + 1, 5);
    // One byte more than a block: nothing is copied and the cursor stays at 1.
    writer.WriteSlowPath(large.data(), large.size());
    EXPECT_EQ(writer.GetPosition(), 1u);
    const std::vector<uint8_t> block = Bytes(BlockMemoryCacheWriter::kBlockSize, 5);
    // A full block is still accepted. Starting at offset 1, all but its last byte go to block 0
    // and the last one to the start of block 1.
    writer.WriteSlowPath(block.data(), block.size());
    EXPECT_EQ(writer.GetPosition(), 1u + BlockMemoryCacheWriter::kBlockSize);
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(memory.GetCacheBlocks()[1][0], block.back());
}

// Blocks of 6 bytes, so that block-relative and stream-relative alignment differ.
class SixByteBlocks : public CacheWriterBase
{
public:
    bool CompleteWriting(uint64_t) override { return true; }
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override
    {
        *begin = m_Bytes + 6 * block;
        *end = *begin + 6;
        // The 24 bytes hold blocks 0 to 3; a lock of block 4 fails.
        return block < 4;
    }
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return 6; }
    std::string GetPathName() const override { return "six"; }
    uint64_t GetFileLength() const override { return sizeof(m_Bytes); }
    uint8_t m_Bytes[24] = {};
};

TEST(CachedWriter, AlignmentCountsFromTheBlockBegin)
{
    SixByteBlocks blocks;
    CachedWriter writer;
    writer.InitWrite(blocks);
    const std::vector<uint8_t> seven = Bytes(7, 1);
    // Cut into pieces of 6 and 1, which leaves the cursor at block 1, offset 1.
    writer.Write(seven.data(), seven.size());
    writer.Align4();
    // Three zeros bring the block offset to 4, so the position is 6 + 4 = 10; counting from the
    // stream's start would have given 8.
    EXPECT_EQ(writer.GetPosition(), 10u);
}
} // namespace
