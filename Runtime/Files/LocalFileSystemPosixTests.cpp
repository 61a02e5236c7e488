// Tests of the local handler's reads and writes on one stream: the stream stands after the bytes
// read, bytes still buffered for writing are seen, and no written byte is lost when reading and
// writing alternate. A memory file is the reference for random sequences of both.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Files/fuzz/FileComparison.h"

namespace
{
TEST(LocalFileSystemPosixTest, PositionedReadsLeaveTheStreamAfterTheBytesRead)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "digits";
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::ReadWrite));
    uint64_t count = 0;
    // Still in the stream's buffer when the positioned read comes.
    ASSERT_TRUE(accessor.Write(10, "0123456789", &count));
    char buffer[16] = {};

    ASSERT_TRUE(accessor.ReadAt(2, 3, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "234");
    EXPECT_EQ(accessor.Position(), 5u);
    ASSERT_TRUE(accessor.Read(2, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "56");

    ASSERT_TRUE(accessor.ReadAt(1, 2, buffer, &count));
    ASSERT_TRUE(accessor.Seek(1, FileOrigin::Current));
    ASSERT_TRUE(accessor.Read(1, buffer, &count));
    EXPECT_EQ(buffer[0], '4');

    ASSERT_TRUE(accessor.ReadAt(6, 1, buffer, &count));
    ASSERT_TRUE(accessor.Write(2, "ab", &count));
    ASSERT_TRUE(accessor.ReadAt(0, 10, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "0123456ab9");

    // Past the end: what was there, and the stream at the end.
    ASSERT_TRUE(accessor.ReadAt(9, 8, buffer, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(accessor.Position(), 10u);
    EXPECT_FALSE(accessor.Read(1, buffer, &count));

    // An absolute seek wins over where the last positioned read left the stream.
    ASSERT_TRUE(accessor.ReadAt(0, 1, buffer, &count));
    ASSERT_TRUE(accessor.Seek(8, FileOrigin::Begin));
    ASSERT_TRUE(accessor.Read(1, buffer, &count));
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_TRUE(accessor.Close());
}

TEST(LocalFileSystemPosixTest, PositionedReadOfAWriteOnlyFileFails)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "out";
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::Write));
    uint64_t count = 0;
    ASSERT_TRUE(accessor.Write(4, "data", &count));
    char buffer[4];
    EXPECT_FALSE(accessor.ReadAt(0, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(accessor.Close());
}

// Reading straight after writing, or writing straight after reading, on a stream open for update
// must go through a flush or a seek, or buffered bytes never reach the disk.
TEST(LocalFileSystemPosixTest, AlternatingReadsAndWritesKeepEveryWrittenByte)
{
    struct Step
    {
        char kind; // 'W' write, 'A' write at, 'R' read, 'P' read at
        uint64_t position;
        std::string bytes; // written, or for reads a count as text
    };
    struct Case
    {
        const char* what;
        std::string before;
        std::vector<Step> steps;
        std::string after;
    };
    const Case cases[] = {
        {"write at, then a read", "", {{'A', 100, "abc"}, {'R', 0, "8192"}}, std::string(100, '\0') + "abc"},
        {"write, then a read at the end", "", {{'W', 0, "abc"}, {'R', 0, "10"}, {'W', 0, "de"}}, "abcde"},
        {"read, then a write", "0123456789", {{'R', 0, "2"}, {'W', 0, "ab"}}, "01ab456789"},
        {"read at, write, read", "0123456789", {{'P', 4, "1"}, {'W', 0, "x"}, {'R', 0, "1"}, {'W', 0, "y"}},
         "01234x6y89"},
        {"write, read at, write", "0123", {{'W', 0, "ab"}, {'P', 0, "1"}, {'W', 0, "c"}}, "ac23"},
    };
    for (const Case& c : cases)
    {
        TemporaryDirectory temporary;
        const std::string path = temporary / "file";
        if (!c.before.empty())
        {
            ASSERT_TRUE(WriteBytesToFile(c.before.data(), c.before.size(), path.c_str()));
        }
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::ReadWrite)) << c.what;
        std::vector<char> buffer(8192);
        for (const Step& step : c.steps)
        {
            uint64_t count = 0;
            if (step.kind == 'W')
                EXPECT_TRUE(accessor.Write(step.bytes.size(), step.bytes.data(), &count)) << c.what;
            else if (step.kind == 'A')
                EXPECT_TRUE(accessor.WriteAt(step.position, step.bytes.size(), step.bytes.data(), &count)) << c.what;
            else if (step.kind == 'R')
                accessor.Read(std::stoull(step.bytes), buffer.data(), &count);
            else
                EXPECT_TRUE(accessor.ReadAt(step.position, std::stoull(step.bytes), buffer.data(), &count)) << c.what;
        }
        EXPECT_TRUE(accessor.Close()) << c.what;
        EXPECT_EQ(filecomparison::WholeLocalFile(path), c.after) << c.what;
    }
}

TEST(LocalFileSystemPosixTest, ReadsAndWritesTheModeRefusesLeaveThePosition)
{
    TemporaryDirectory temporary;
    const std::string path = temporary / "file";
    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, path.c_str()));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::Read));
    char buffer[4];
    uint64_t count = 7;
    ASSERT_TRUE(accessor.Read(2, buffer, &count));
    EXPECT_FALSE(accessor.WriteAt(8, 1, "x", &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(accessor.Position(), 2u);
    ASSERT_TRUE(accessor.Read(1, buffer, &count));
    EXPECT_EQ(buffer[0], '2');
    EXPECT_TRUE(accessor.Close());
}

// Random sequences against a memory file: every answer, byte, position and size must agree.
TEST(LocalFileSystemPosixTest, RandomSequencesMatchAMemoryFile)
{
    ASSERT_NE(GetFileSystem().MountMemoryFileSystem(), nullptr);
    TemporaryDirectory temporary;
    const std::string local = temporary / "file";
    std::mt19937 random(116);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> script(40 + random() % 400);
        for (uint8_t& byte : script)
            byte = uint8_t(random());
        EXPECT_EQ(CompareFileScript(script.data(), script.size(), "mem:/compared", local), "") << "round " << round;
    }
    DeleteFileOrDirectory("mem:/compared");
}
} // namespace
