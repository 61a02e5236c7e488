// Tests of the cached reader over in-memory blocks: block edges, windows and their bounds,
// bulk reads, provider failures, positioning and resource images.
#include "Runtime/Serialize/CachedReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ResourceImage.h"

namespace
{
// Runs CachedReader and MemoryCacherReadBlocks over bytes computed from their stream position, so
// expected values need no stored copy. TestBlocks supplies the stream, records the locks and
// direct reads asked of it and fails on request. The tests then compare the delivered bytes, the
// cursor position, the logged messages and the balance of locks. Reader errors are sticky, so a
// test that provokes one uses a fresh reader for the next case.
const char* kCorrupted = "is corrupted! Remove it and launch velto again!";

// The odd factor gives the 256 positions of an aligned run different values, and the shifted term
// tells neighbouring runs apart: position 0 gives 0, position 256 gives 1. Without it a read from
// the wrong 256-byte block would still match.
uint8_t PatternByte(uint64_t i) { return uint8_t((i * 131 + (i >> 8)) & 0xFF); }

uint32_t PatternUInt32(uint64_t position)
{
    uint32_t value = 0;
    // Going from the last byte to the first leaves the first one lowest, which is what an
    // unswapped read gives on a little-endian machine.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | PatternByte(position + i);
    return value;
}

// A stream of patterned bytes cut into separately allocated blocks, with a record of what
// the reader asks of it and switches that make blocks or direct reads fail.
class TestBlocks : public CacheReaderBase
{
public:
    TestBlocks(uint64_t length, uint64_t blockSize)
        : m_Storage((length + blockSize - 1) / blockSize)
        , m_Memory(nullptr, length, blockSize)
    {
        // The block count was rounded up, so 1000 bytes in blocks of 256 make 4 blocks.
        for (uint64_t b = 0; b < m_Storage.size(); ++b)
        {
            m_Storage[b].resize(blockSize);
            // The last block is filled to its full size, beyond the stream's length, so a read
            // that wrongly passes the end gets pattern bytes and not zeros.
            for (uint64_t i = 0; i < blockSize; ++i)
                m_Storage[b][i] = PatternByte(b * blockSize + i);
            // The outer vector has its final size already, so these pointers stay valid while the
            // object lives.
            m_Pointers.push_back(m_Storage[b].data());
        }
        // The member was first built without blocks, because the pointer table did not exist yet.
        m_Memory = MemoryCacherReadBlocks(m_Pointers.data(), length, blockSize);
    }

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override
    {
        // Recorded before the failure switch is looked at, so refused reads are listed as well.
        m_DirectReads.push_back({position, size});
        if (m_FailDirectReads)
            return false;
        return m_Memory.DirectRead(destination, position, size);
    }
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override
    {
        m_Locks.push_back(block);
        // A failing block counts as locked too, so the reader has to unlock it like the others.
        ++m_Locked;
        m_Memory.LockCacheBlock(block, begin, end);
        // The real bytes are handed over even with a failure, so a reader that ignored the result
        // would deliver pattern bytes where the tests expect zeros.
        return block != m_FailingBlock;
    }
    void UnlockCacheBlock(int32_t) override { --m_Locked; }
    uint64_t GetCacheSize() const override { return m_Memory.GetCacheSize(); }
    std::string GetPathName() const override { return "test.assets"; }
    uint64_t GetFileLength() const override { return m_Memory.GetFileLength(); }

    struct Range
    {
        uint64_t position, size;
        bool operator==(const Range& other) const { return position == other.position && size == other.size; }
    };
    std::vector<Range> m_DirectReads;
    std::vector<int32_t> m_Locks;
    // Locks minus unlocks: back at 0 when the reader has let go of all it locked, 1 while a held
    // record keeps a block.
    int m_Locked = 0;
    int32_t m_FailingBlock = -1;
    bool m_FailDirectReads = false;

private:
    std::vector<std::vector<uint8_t>> m_Storage;
    std::vector<uint8_t*> m_Pointers;
    MemoryCacherReadBlocks m_Memory;
};

bool HoldsPattern(const std::vector<uint8_t>& bytes, uint64_t position)
{
    for (uint64_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != PatternByte(position + i))
            return false;
    }
    return true;
}

bool AllZero(const std::vector<uint8_t>& bytes)
{
    for (uint8_t byte : bytes)
    {
        if (byte != 0)
            return false;
    }
    return true;
}

TEST(CachedReader, ScalarReadsAtEveryOffsetMatchTheStreamAcrossBlockEdges)
{
    TestBlocks blocks(1000, 256);
    CachedReader reader;
    reader.InitRead(blocks, 0, 1000);
    // In a 256-byte block, offsets 253 to 255 leave fewer than 4 bytes, so those reads leave the
    // inline path and are joined from two blocks.
    for (uint64_t position = 0; position + 4 <= 1000; ++position)
    {
        uint32_t value = 0;
        reader.ReadUInt32At(value, position);
        ASSERT_EQ(value, PatternUInt32(position)) << position;
        ASSERT_EQ(reader.GetPosition(), position + 4);
    }

    // Sequential reads from an odd start cross every edge at a different place.
    reader.SetPosition(3);
    // The values start at 3, 7, 11 and so on, so the one at 255 has one byte before the edge and
    // three after it.
    for (uint64_t position = 3; position + 8 <= 1000; position += 8)
    {
        uint32_t a = 0, b = 0;
        reader.Read(a);
        reader.Read(b);
        ASSERT_EQ(a, PatternUInt32(position));
        ASSERT_EQ(b, PatternUInt32(position + 4));
    }
    uint8_t byte = 0;
    reader.ReadUInt8At(byte, 255);
    EXPECT_EQ(byte, PatternByte(255));
    uint16_t half = 0;
    reader.ReadUInt16At(half, 255);
    EXPECT_EQ(half, uint16_t(PatternByte(255) | PatternByte(256) << 8));
    uint64_t wide = 0;
    // Bytes 508 to 515: four on each side of the edge at 512.
    reader.ReadUInt64At(wide, 508);
    EXPECT_EQ(wide, uint64_t(PatternUInt32(508)) | uint64_t(PatternUInt32(512)) << 32);
    EXPECT_FALSE(reader.IsOutOfBounds());
    reader.End();
    EXPECT_EQ(blocks.m_Locked, 0);
}

TEST(CachedReader, ReadsLeavingTheWindowOrTheStreamAreReportedAndYieldZeros)
{
    struct Case
    {
        uint64_t windowStart, windowSize, readAt;
        bool corrupt;
    };
    // Each case reads 4 bytes. With the window 100 to 200, a read at 196 ends at 200 and fits,
    // while one at 198 ends at 202. In the last case 1002 is inside the window's 1100, so only the
    // stream's length refuses it.
    const Case cases[] = {
        {100, 100, 196, false}, // ends exactly at the window's end
        {100, 100, 198, true},  // crosses the window's end
        {100, 100, 96, true},   // starts before the window
        {300, 220, 516, false}, // the window ends inside a later block
        {300, 220, 518, true},
        {0, 1000, 996, false},
        {0, 1000, 997, true},   // past the stream
        {900, 200, 998, true},  // window larger than the stream
    };
    for (const Case& c : cases)
    {
        TestConsoleCapture log;
        TestBlocks blocks(1000, 256);
        CachedReader reader;
        reader.InitRead(blocks, c.windowStart, c.windowSize);
        // A position before the window would already be reported here, so the cursor waits at the
        // window's start and the read itself makes the error.
        reader.SetPosition(c.readAt < c.windowStart ? c.windowStart : c.readAt);
        // Not zero beforehand, so a 0 afterwards proves that the reader wrote it.
        uint32_t value = 0xFFFFFFFF;
        if (c.readAt < c.windowStart)
            reader.ReadUInt32At(value, c.readAt);
        else
            reader.Read(value);
        SCOPED_TRACE(c.readAt);
        EXPECT_EQ(reader.IsOutOfBounds(), c.corrupt);
        EXPECT_EQ(value, c.corrupt ? 0u : PatternUInt32(c.readAt));
        EXPECT_EQ(log.CountContaining(kCorrupted), c.corrupt ? 1 : 0);
        if (c.corrupt)
        {
            EXPECT_EQ(log.CountContaining("The file 'test.assets' is corrupted"), 1);
            EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1);
        }
        reader.End();
    }
}

TEST(CachedReader, AfterACorruptReadEverySlowReadYieldsZerosAndNothingMoreIsLogged)
{
    TestConsoleCapture log;
    TestBlocks blocks(1000, 256);
    CachedReader reader;
    reader.InitRead(blocks, 100, 100);
    uint32_t value = 1;
    reader.ReadUInt32At(value, 198);
    EXPECT_EQ(value, 0u);

    // The assignment sets value back to 1 and passes it by reference. Position 150 is inside the
    // window, but the report emptied the current block, so the read takes the slow path and gets
    // zeros.
    reader.ReadUInt32At(value = 1, 150);
    EXPECT_EQ(value, 0u);
    std::vector<uint8_t> bulk(80, 0xAA);
    // Refused without a message, as the reader is already corrupt; the cursor stays where it was.
    reader.SetPosition(110);
    reader.Read(bulk.data(), bulk.size());
    reader.End();
    EXPECT_EQ(log.CountContaining(kCorrupted), 1);

    // The flag stays set, also over a new window, inline reads included.
    reader.InitRead(blocks, 100, 100);
    // InitReadSlowPath places the cursor before it checks, so the position is right even for a
    // corrupt reader.
    EXPECT_EQ(reader.GetPosition(), 100u);
    reader.ReadUInt32At(value = 1, 150);
    EXPECT_EQ(value, 0u);
    reader.Read(value = 1);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
    EXPECT_EQ(log.CountContaining(kCorrupted), 1);
    EXPECT_EQ(blocks.m_Locked, 0);
}

TEST(CachedReader, EndExactlyAtTheWindowEndIsSilent)
{
    TestConsoleCapture log;
    TestBlocks blocks(1000, 256);
    CachedReader reader;
    reader.InitRead(blocks, 100, 100);
    std::vector<uint8_t> bytes(100);
    reader.Read(bytes.data(), bytes.size());
    EXPECT_TRUE(HoldsPattern(bytes, 100));
    // 200 is one past the window's last byte. End checks the position with size 0, which allows
    // standing exactly on the end.
    EXPECT_EQ(reader.End(), 200u);
    EXPECT_EQ(log.Total(), 0);
}

TEST(CachedReader, BulkReadTakesWholeBlocksStraightFromTheStream)
{
    TestBlocks blocks(20200, 7168);
    CachedReader reader;
    reader.InitRead(blocks, 0, 20200);
    reader.SetPosition(100);
    // Drops the lock of block 0 made by InitRead, leaving just those the bulk read makes.
    blocks.m_Locks.clear();
    std::vector<uint8_t> bytes(20000);
    reader.Read(bytes.data(), bytes.size());
    EXPECT_TRUE(HoldsPattern(bytes, 100));
    EXPECT_EQ(reader.GetPosition(), 20100u);
    // 7068 bytes from block 0 through the cache, block 1 directly, 5764 bytes from block 2.
    ASSERT_EQ(blocks.m_DirectReads.size(), 1u);
    EXPECT_EQ(blocks.m_DirectReads[0], (TestBlocks::Range{7168, 7168}));
    // Block 0 was locked already and block 1 went past the cache, so block 2 is the only new lock.
    EXPECT_EQ(blocks.m_Locks, std::vector<int32_t>{2});

    // The cursor carries on correctly after the direct part.
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, PatternUInt32(20100));
    reader.End();
    EXPECT_EQ(blocks.m_Locked, 0);
}

TEST(CachedReader, BulkReadEndingOnABlockEdgeLeavesAConsistentPosition)
{
    TestBlocks blocks(2048, 256);
    CachedReader reader;
    reader.InitRead(blocks, 0, 2048);
    std::vector<uint8_t> bytes(1024);
    reader.Read(bytes.data(), bytes.size());
    EXPECT_TRUE(HoldsPattern(bytes, 0));
    // Block 0 is still the current block here. The cursor stands 1024 bytes from its begin, beyond
    // its end, and GetPosition adds the two up.
    EXPECT_EQ(reader.GetPosition(), 1024u);
    std::vector<uint8_t> rest(1024);
    reader.Read(rest.data(), rest.size());
    EXPECT_TRUE(HoldsPattern(rest, 1024));
    EXPECT_EQ(reader.End(), 2048u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedReader, FailedBlocksAndDirectReadsAreReportedAsCorruptionNotHandedOut)
{
    {
        TestConsoleCapture log;
        TestBlocks blocks(1000, 256);
        blocks.m_FailingBlock = 1;
        CachedReader reader;
        reader.InitRead(blocks, 0, 1000);
        // From 250, 12 bytes take 6 from block 0 and 6 from the failing block 1.
        reader.SetPosition(250);
        std::vector<uint8_t> bytes(12, 0xAA);
        reader.Read(bytes.data(), bytes.size());
        // The 6 good bytes of block 0 were copied before the failure; ReadBulkSlowPath clears the
        // whole destination afterwards.
        EXPECT_TRUE(AllZero(bytes));
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(log.CountContaining(kCorrupted), 1);
        EXPECT_EQ(log.CountContaining("[Read failed!]"), 1);
        reader.End();
    }
    {
        TestConsoleCapture log;
        TestBlocks blocks(2048, 256);
        blocks.m_FailDirectReads = true;
        CachedReader reader;
        reader.InitRead(blocks, 0, 2048);
        std::vector<uint8_t> bytes(1024, 0xAA);
        // Four whole blocks from a block edge, so the data comes through DirectRead alone.
        reader.Read(bytes.data(), bytes.size());
        EXPECT_TRUE(AllZero(bytes));
        EXPECT_EQ(log.CountContaining("[Read failed!]"), 1);
        reader.End();
    }
}

TEST(CachedReader, AHeldBlockIsTakenOverByTheNextWindowInItAndReleasedOtherwise)
{
    TestBlocks blocks(1000, 256);
    CachedReaderHeldBlock held;
    // Back-to-back windows, as a file's objects lie: the first lock of each block is the only one,
    // and a window starting where the last one was cut still reads the bytes after the cut.
    const uint64_t windows[][2] = {{0, 100}, {100, 100}, {200, 100}, {300, 40}, {340, 200}};
    for (const auto& window : windows)
    {
        // A new reader for each window, so the lock can pass on only through the held record.
        CachedReader reader;
        reader.InitRead(blocks, window[0], window[1], &held);
        std::vector<uint8_t> bytes(window[1]);
        reader.Read(bytes.data(), bytes.size());
        EXPECT_TRUE(HoldsPattern(bytes, window[0])) << window[0];
        EXPECT_EQ(reader.End(), window[0] + window[1]);
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(blocks.m_Locked, 1) << "only the block the window ended in stays locked";
    }
    EXPECT_EQ(blocks.m_Locks, (std::vector<int32_t>{0, 1, 2}));

    // A window elsewhere lets the held block go before it locks its own.
    {
        CachedReader reader;
        // Block 2, starting at 512, is held. The unsigned 10 - 512 wraps to a huge number, which
        // fails the test against the block size, so the record is released.
        reader.InitRead(blocks, 10, 20, &held);
        EXPECT_EQ(blocks.m_Locked, 1);
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(value, PatternUInt32(10));
        reader.End();
    }
    // End left block 0 locked in the record, and nothing else would unlock it.
    held.Release();
    EXPECT_EQ(blocks.m_Locked, 0);

    // A block that failed, or a window that went out of bounds, is unlocked at the end, not held.
    TestConsoleCapture log;
    blocks.m_FailingBlock = 2;
    {
        CachedReader reader;
        // 520 lies in block 2, so the failure is reported when the window opens.
        reader.InitRead(blocks, 520, 10, &held);
        reader.End();
    }
    EXPECT_FALSE(held.IsHeld());
    {
        CachedReader reader;
        reader.InitRead(blocks, 0, 8, &held);
        uint64_t value = 0;
        // Bytes 4 to 12 pass the window's end at 8.
        reader.ReadUInt64At(value, 4);
        reader.End();
    }
    EXPECT_FALSE(held.IsHeld());
    EXPECT_EQ(blocks.m_Locked, 0);
    // The corrupt flag belongs to the reader, so two readers give two reports.
    EXPECT_EQ(log.CountContaining(kCorrupted), 2);
}

TEST(CachedReader, SkipAlignAndSwappedReads)
{
    TestBlocks blocks(1000, 256);
    CachedReader reader;
    reader.InitRead(blocks, 0, 1000);
    reader.SetPosition(5);
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 8u);
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 8u);
    // From 8 only 248 bytes are left in block 0, so this goes through SkipSlowPath and locks block
    // 1.
    reader.Skip(300);
    EXPECT_EQ(reader.GetPosition(), 308u);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, PatternUInt32(308));
    // The cursor is at 312, 56 bytes into block 1, so going back 100 changes to block 0.
    reader.Skip(-100);
    EXPECT_EQ(reader.GetPosition(), 212u);

    uint32_t swapped = 0;
    ReadSwappedUInt32(reader, swapped);
    EXPECT_EQ(swapped, __builtin_bswap32(PatternUInt32(212)));
    uint16_t swapped16 = 0;
    ReadSwappedUInt16(reader, swapped16);
    EXPECT_EQ(swapped16, uint16_t(PatternByte(216) << 8 | PatternByte(217)));
    // Puts the 8 bytes across the edge at 256, so the swap works on a value joined from two
    // blocks.
    reader.SetPosition(252);
    uint64_t swapped64 = 0;
    ReadSwappedUInt64(reader, swapped64);
    EXPECT_EQ(swapped64, __builtin_bswap64(uint64_t(PatternUInt32(252)) | uint64_t(PatternUInt32(256)) << 32));
    EXPECT_FALSE(reader.IsOutOfBounds());

    TestConsoleCapture log;
    // The cursor is at 260, so the target 2260 is beyond the stream's 1000 bytes.
    reader.Skip(2000);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(log.CountContaining(kCorrupted), 1);
    reader.End();
}

TEST(CachedReader, PositionsNearTheTopOfTheRangeAndNegativeSkipsAreRefusedNotWrapped)
{
    {
        // A position that wraps round to just before the block when a size is added to it.
        TestConsoleCapture log;
        TestBlocks blocks(1000, 256);
        CachedReader reader;
        reader.InitRead(blocks, 0, 1000);
        reader.SetPosition(300);
        uint32_t value = 1;
        // This position plus 4 wraps to 0, which a check by sums would accept. ReadAt and
        // CheckBounds compare differences, so it is refused.
        reader.ReadUInt32At(value, UINT64_MAX - 3);
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1);
        reader.End();
    }
    {
        // A step back before the start of an empty window leaves the cursor where it was.
        TestConsoleCapture log;
        TestBlocks blocks(1000, 256);
        CachedReader reader;
        reader.InitRead(blocks, 0, 0);
        // 8 is more than the position 0, so SkipSlowPath reports it before subtracting, which
        // would wrap.
        reader.Skip(-8);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.GetPosition(), 0u);
        uint32_t value = 1;
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(log.CountContaining(kCorrupted), 1);
        reader.End();
    }
    {
        // The same step back before a window that starts later in the stream.
        TestConsoleCapture log;
        TestBlocks blocks(1000, 256);
        CachedReader reader;
        reader.InitRead(blocks, 260, 0);
        // Block 1 has only 4 bytes before the cursor, so the target 252 goes to SetPosition, which
        // refuses it for lying before the window's start at 260.
        reader.Skip(-8);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.GetPosition(), 260u);
        reader.End();
    }
}

TEST(CachedReader, SkipAfterABulkReadOfWholeBlocksIsCheckedAgainstTheWindow)
{
    TestConsoleCapture log;
    TestBlocks blocks(2048, 256);
    CachedReader reader;
    reader.InitRead(blocks, 0, 1024);
    std::vector<uint8_t> bytes(512);
    reader.Read(bytes.data(), bytes.size());
    EXPECT_EQ(reader.GetPosition(), 512u);
    // The bulk read left the cursor at 512, past the end of block 0. Skip must see that first, or
    // the negative distance to the block's end would count as a huge unsigned one. The target 1112
    // passes the window's 1024 but not the stream's 2048.
    reader.Skip(600);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(log.CountContaining(kCorrupted), 1);
    reader.End();
}

TEST(CachedReader, AlignmentCountsFromTheBlockBegin)
{
    // A block size that is no multiple of 4 makes the two ways of counting differ: one byte into
    // block 1 aligns to 4 bytes into it, position 6 + 4 = 10, where counting from the stream's
    // start would give 8.
    TestBlocks blocks(100, 6);
    CachedReader reader;
    reader.InitRead(blocks, 0, 100);
    reader.SetPosition(7); // block 1, one byte in
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 10u);
    uint8_t byte = 0;
    reader.Read(byte);
    EXPECT_EQ(byte, PatternByte(10));
    reader.End();
}

TEST(MemoryCacherReadBlocks, LastBlockIsShortAndBlocksPastTheEndAreEmpty)
{
    std::vector<uint8_t> storage(3 * 256);
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = PatternByte(i);
    uint8_t* pointers[3] = {&storage[0], &storage[256], &storage[512]};
    MemoryCacherReadBlocks memory(pointers, 600, 256);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    EXPECT_TRUE(memory.LockCacheBlock(2, &begin, &end));
    EXPECT_EQ(begin, pointers[2]);
    // Block 2 begins at 512, and 600 - 512 leaves 88 bytes.
    EXPECT_EQ(end - begin, 88);
    // Being past the end is no failure: the lock succeeds with an empty range.
    EXPECT_TRUE(memory.LockCacheBlock(3, &begin, &end));
    EXPECT_EQ(begin, end);
    EXPECT_EQ(memory.GetAddressOfMemory(), pointers[0]);
    EXPECT_EQ(memory.GetPathName(), "none");

    std::vector<uint8_t> bytes(300);
    // Bytes 250 to 550 touch all three blocks.
    EXPECT_TRUE(memory.DirectRead(bytes.data(), 250, 300));
    EXPECT_TRUE(HoldsPattern(bytes, 250));
    std::vector<uint8_t> pastEnd(20, 0xAA);
    // Only 10 of the 20 bytes exist before 600. They are delivered, the rest is zeroed and the
    // result is false.
    EXPECT_FALSE(memory.DirectRead(pastEnd.data(), 590, 20));
    EXPECT_TRUE(HoldsPattern(std::vector<uint8_t>(pastEnd.begin(), pastEnd.begin() + 10), 590));
    EXPECT_TRUE(AllZero(std::vector<uint8_t>(pastEnd.begin() + 10, pastEnd.end())));
}

TEST(CachedReader, ResourceImageDataComesFromTheActiveImageWithinItsSize)
{
    CreateFileSystem();
    // The process id keeps test runs at the same time from sharing the file.
    std::string path = std::filesystem::temp_directory_path() / ("velto-cachedreader-image-" + std::to_string(getpid()) + ".resS");
    FILE* file = fopen(path.c_str(), "wb");
    fwrite("0123456789", 1, 10, file);
    fclose(file);
    ResourceImage image(path, false);
    ResourceImage streamed(path, true);
    ResourceImage* images[kResourceImageCount] = {&image, nullptr, &streamed};

    TestConsoleCapture log;
    TestBlocks blocks(100, 256);
    CachedReader reader;
    reader.InitRead(blocks, 0, 100);
    reader.SetResourceImages(images);
    // Setting the images selects none of them, so there is no active image yet.
    EXPECT_EQ(reader.GetResourceImageData(0, 4), nullptr);
    EXPECT_EQ(log.CountContaining("Resource image for 'test.assets' couldn't be loaded!"), 1);

    reader.SetActiveResourceImage(0);
    // 6 + 4 = 10 ends exactly at the image's end; from 7 the same size would not fit.
    uint8_t* data = reader.GetResourceImageData(6, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "6789");
    EXPECT_EQ(reader.GetResourceImageData(7, 4), nullptr);
    // Adding 2 to this offset would wrap to 1. The check compares it with 10 - 2 = 8 instead.
    EXPECT_EQ(reader.GetResourceImageData(~uint64_t(0), 2), nullptr);

    reader.SetActiveResourceImage(2);
    // The image built with true has no data in memory, so even one byte gives the same message as
    // having no active image.
    EXPECT_EQ(reader.GetResourceImageData(0, 1), nullptr);
    // The two refusals for size log a different text and do not count here.
    EXPECT_EQ(log.CountContaining("Resource image for 'test.assets' couldn't be loaded!"), 2);
    reader.End();
    std::filesystem::remove(path);
}
} // namespace
