// Tests of the file cacher under the cached reader: reading a file through the read thread,
// files that change under it, missing files and closing on destruction.
#include "Runtime/Serialize/FileCacherRead.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/CachedReader.h"

namespace
{
// Drives FileCacherRead through real files in a temporary folder, either through a CachedReader or
// by locking blocks directly. The fixture starts the read manager before each test and stops it
// afterwards, so a cacher has to be destroyed before TearDown; here each one is local to its test.
// Files are filled with bytes computed from their position, which lets a test check a read without
// keeping a copy of the contents. Files are shortened after the cacher has taken their length to
// exercise failed reads, and captured console output shows what was reported.
const char* kCorrupted = "is corrupted! Remove it and launch velto again!";

// The shifted term adds one every 512 bytes. Without it the pattern would repeat every 256 bytes
// and a block read from the wrong place could still match: position 0 gives 0, while position
// 7168, the start of the next default-sized block, gives 14.
uint8_t PatternByte(uint64_t i) { return uint8_t((i * 13 + (i >> 9)) & 0xFF); }

// position is the file offset of bytes[0]. An empty vector holds the pattern trivially, so callers
// check sizes separately where they matter.
bool HoldsPattern(const std::vector<uint8_t>& bytes, uint64_t position)
{
    for (uint64_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != PatternByte(position + i))
            return false;
    }
    return true;
}

struct FileCacherReadTest : ::testing::Test
{
    std::string m_Folder;

    void SetUp() override
    {
        CreateFileSystem();
        // mkdtemp replaces the XXXXXX in place, so this must be a writable array and not a pointer
        // to a literal.
        char folder[] = "/tmp/velto-filecacher-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        // The manager goes first, so its read thread is finished with the files before their
        // folder is removed.
        DestroyAsyncReadManager();
        std::filesystem::remove_all(m_Folder);
    }
    std::string MakeFile(const char* name, uint64_t size)
    {
        std::string path = m_Folder + "/" + name;
        std::vector<uint8_t> bytes(size);
        for (uint64_t i = 0; i < size; ++i)
            bytes[i] = PatternByte(i);
        // Mode "wb" empties an existing file, so calling this again with the same name restores
        // the full length after a test has cut the file.
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        return path;
    }
};

TEST_F(FileCacherReadTest, ReaderOverAWindowOfAFileSeesItsBytes)
{
    TestConsoleCapture log;
    std::string path = MakeFile("level0", 50000);
    FileCacherRead cacher(path.c_str(), FileCacherRead::kDefaultCacheSize);
    EXPECT_EQ(cacher.GetFileLength(), 50000u);
    EXPECT_EQ(cacher.GetPathName(), path);

    CachedReader reader;
    // The window covers bytes 1000 to 44999. The three groups of reads below use it up exactly:
    // 15000 bytes in small values, 25000 in one large read and 4000 at the end.
    reader.InitRead(cacher, 1000, 44000);
    for (uint64_t position = 1000; position < 16000; position += 4)
    {
        uint32_t value = 0;
        reader.Read(value);
        // The expected value is put together lowest byte first, the little-endian order in which
        // the reader is expected to return it. The last byte is widened to unsigned before the
        // shift by 24, since a byte of 128 or more would not fit a signed int there.
        uint32_t expected = PatternByte(position) | PatternByte(position + 1) << 8 |
                            PatternByte(position + 2) << 16 | uint32_t(PatternByte(position + 3)) << 24;
        ASSERT_EQ(value, expected) << position;
    }
    std::vector<uint8_t> bulk(25000);
    reader.Read(bulk.data(), bulk.size());
    EXPECT_TRUE(HoldsPattern(bulk, 16000));
    std::vector<uint8_t> tail(4000);
    reader.Read(tail.data(), tail.size());
    EXPECT_TRUE(HoldsPattern(tail, 41000));
    // End returns the absolute position in the file, 1000 + 44000, not the offset inside the
    // window.
    EXPECT_EQ(reader.End(), 45000u);

    // Jumping back re-reads earlier blocks.
    reader.InitRead(cacher, 0, 50000);
    uint8_t byte = 0;
    // The last byte lies in block 6, which starts at 43008 and holds only 6992 bytes. The next
    // read goes back to block 0.
    reader.ReadUInt8At(byte, 49999);
    EXPECT_EQ(byte, PatternByte(49999));
    reader.ReadUInt8At(byte, 7);
    EXPECT_EQ(byte, PatternByte(7));
    reader.End();
    EXPECT_EQ(log.Total(), 0);
}

TEST_F(FileCacherReadTest, BytesMissingFromTheFileAreReportedAsCorruptionAndReadAsZeros)
{
    struct Case
    {
        uint64_t position, size;
    };
    // A block read in the middle of the cut, and a read large enough to go direct.
    const Case cases[] = {{20000, 16}, {14336, 14336}};
    for (const Case& c : cases)
    {
        TestConsoleCapture log;
        // Made anew for each case, because the previous round left the file cut.
        std::string path = MakeFile("cut", 40000);
        FileCacherRead cacher(path.c_str(), FileCacherRead::kDefaultCacheSize);
        // The file shrinks after the cacher took its size.
        ASSERT_EQ(truncate(path.c_str(), 15000), 0);

        CachedReader reader;
        reader.InitRead(cacher, 0, 40000);
        reader.SetPosition(c.position);
        // The 0xAA filling proves that the zeros are written by the failed read and were not there
        // before.
        std::vector<uint8_t> bytes(c.size, 0xAA);
        reader.Read(bytes.data(), bytes.size());
        SCOPED_TRACE(c.size);
        EXPECT_EQ(std::vector<uint8_t>(c.size, 0), bytes);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(log.CountContaining(kCorrupted), 1);
        EXPECT_EQ(log.CountContaining("[Read failed!]"), 1);
        reader.End();
    }
}

TEST_F(FileCacherReadTest, BlocksReadInOrderTakeOneRequestPerRun)
{
    const uint64_t blockSize = FileCacherRead::kDefaultCacheSize;
    const int32_t blocks = 21;
    // Twenty full blocks and a last one of 100 bytes.
    const uint64_t size = (blocks - 1) * blockSize + 100;
    std::string path = MakeFile("runs", size);
    FileCacherRead cacher(path.c_str(), blockSize);
    const int32_t perRun = cacher.GetBlocksPerRun();
    ASSERT_GT(perRun, 1);
    for (int32_t block = 0; block < blocks; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        ASSERT_TRUE(cacher.LockCacheBlock(block, &begin, &end));
        const uint64_t expected = block == blocks - 1 ? 100 : blockSize;
        ASSERT_EQ(uint64_t(end - begin), expected) << block;
        ASSERT_TRUE(HoldsPattern(std::vector<uint8_t>(begin, end), block * blockSize)) << block;
        cacher.UnlockCacheBlock(block);
    }
    // The division rounds up: with 8 blocks per run, 21 blocks would take (21 + 7) / 8 = 3
    // requests. Reading ahead must not add requests for blocks that are consumed in order.
    EXPECT_EQ(cacher.GetReadRequestCount(), (blocks + perRun - 1) / perRun);

    // Past the end: an empty block, and no request.
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    EXPECT_TRUE(cacher.LockCacheBlock(blocks, &begin, &end));
    EXPECT_EQ(begin, end);
    cacher.UnlockCacheBlock(blocks);
    EXPECT_EQ(cacher.GetReadRequestCount(), (blocks + perRun - 1) / perRun);
}

TEST_F(FileCacherReadTest, ACutInTheMiddleOfARunFailsOnlyTheBlocksItRemoves)
{
    TestConsoleCapture log;
    std::string path = MakeFile("cut-run", 40000);
    FileCacherRead cacher(path.c_str(), 1024);
    // Blocks 0 to 15 have to share the first run, so that the cut in block 14 falls inside a
    // single request.
    ASSERT_GT(cacher.GetBlocksPerRun(), 15);
    ASSERT_EQ(truncate(path.c_str(), 15000), 0);

    struct Case
    {
        int32_t block;
        bool readable;
    };
    // Whole blocks before the cut, the block the cut goes through, one after it, and back.
    const Case cases[] = {{3, true}, {14, false}, {20, false}, {0, true}, {13, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.block);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        // A failed lock still hands out a full block of zeros, and it is unlocked like a
        // successful one.
        EXPECT_EQ(cacher.LockCacheBlock(c.block, &begin, &end), c.readable);
        ASSERT_EQ(end - begin, 1024);
        std::vector<uint8_t> bytes(begin, end);
        if (c.readable)
            EXPECT_TRUE(HoldsPattern(bytes, uint64_t(c.block) * 1024));
        else
            EXPECT_EQ(bytes, std::vector<uint8_t>(1024, 0));
        cacher.UnlockCacheBlock(c.block);
    }
}

TEST_F(FileCacherReadTest, MissingFileHasNoBytes)
{
    TestConsoleCapture log;
    std::string path = m_Folder + "/missing";
    FileCacherRead cacher(path.c_str(), FileCacherRead::kDefaultCacheSize);
    EXPECT_EQ(cacher.GetFileLength(), 0u);
    CachedReader reader;
    reader.InitRead(cacher, 0, 100);
    uint32_t value = 7;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1);
    reader.End();
}

TEST_F(FileCacherReadTest, DirectReadPastTheEndIsLoggedAndFails)
{
    TestConsoleCapture log;
    std::string path = MakeFile("small", 1000);
    FileCacherRead cacher(path.c_str(), 256);
    std::vector<uint8_t> bytes(512);
    EXPECT_TRUE(cacher.DirectRead(bytes.data(), 256, 512));
    EXPECT_TRUE(HoldsPattern(bytes, 256));
    // Only 1000 - 768 = 232 bytes remain for a request of 512. The read before it ends at 768 and
    // fits.
    EXPECT_FALSE(cacher.DirectRead(bytes.data(), 768, 512));
    EXPECT_EQ(log.CountContaining("m_FileSize - position < size"), 1);
}

TEST_F(FileCacherReadTest, DestroyingTheCacherClosesItsFileInTheReadThread)
{
    std::string path = MakeFile("closed", 3000);
    AsyncReadManager* manager = GetAsyncReadManager();
    for (int round = 1; round <= 2; ++round)
    {
        // Declared inside the loop so that its destructor runs before the next round opens the
        // same path. The reader is declared after it and is therefore destroyed first.
        FileCacherRead cacher(path.c_str(), 1024);
        CachedReader reader;
        reader.InitRead(cacher, 0, 3000);
        std::vector<uint8_t> bytes(3000);
        reader.Read(bytes.data(), bytes.size());
        EXPECT_TRUE(HoldsPattern(bytes, 0));
        reader.End();
        // The second round is expected to count a new open, so it did not go on using a file left
        // over from the first.
        EXPECT_EQ(manager->GetFileOpenCount(), round);
    }
}
} // namespace
