// Tests of the accessor and the engine's file object over the local handler: open modes,
// reads at the end, seeking, closing, large offsets, positions and retried opens.
#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

using namespace std::string_literals;

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystemHandler.h"

namespace
{
// The result of the read is dropped: a file that cannot be read gives an empty text, which then
// fails the caller's comparison.
std::string ReadText(const std::string& path)
{
    std::string text;
    ReadStringFromFile(&text, path.c_str());
    return text;
}

TEST(FileAccessorTest, OpenModes)
{
    struct Case
    {
        const char* name;
        bool existing;
        // A plain int, so that the table can hold 7, which is no FileOpenMode.
        int mode;
        bool opens;
        const char* after; // content after writing "XY" at the position the open leaves
    };
    // An existing file starts as "abcd". ReadWrite leaves the position at 0, so "XY" replaces "ab"
    // and "cd" stays; Append writes after the fourth byte. A null result means that the file must
    // not exist afterwards.
    const Case cases[] = {
        {"read missing", false, 0, false, nullptr},
        {"write truncates", true, 1, true, "XY"},
        {"read-write keeps", true, 2, true, "XYcd"},
        {"read-write creates", false, 2, true, "XY"},
        {"append", true, 3, true, "abcdXY"},
        {"append creates", false, 3, true, "XY"},
        {"unknown mode", true, 7, false, "abcd"},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own directory, so a file made by one cannot be found by the next.
        TemporaryDirectory temporary;
        std::string path = temporary / "file";
        if (c.existing)
        {
            ASSERT_TRUE(WriteBytesToFile("abcd", 4, path.c_str()));
        }
        {
            FileAccessor accessor;
            EXPECT_EQ(accessor.Open(path.c_str(), (FileOpenMode)c.mode), c.opens) << c.name;
            // Expected for the failing cases too: the flag tells that Open was called, not that a
            // stream is open.
            EXPECT_TRUE(accessor.IsOpenFlagSet());
            if (c.opens)
            {
                uint64_t written = 0;
                EXPECT_TRUE(accessor.Write(2, "XY", &written)) << c.name;
                EXPECT_EQ(written, 2u);
                EXPECT_TRUE(accessor.Close());
            }
        }
        if (c.after)
        {
            EXPECT_EQ(ReadText(path), c.after) << c.name;
        }
        else
        {
            EXPECT_FALSE(IsFileCreated(path.c_str())) << c.name;
        }
    }
}

TEST(FileAccessorTest, ReadsNearTheEndAndSeekOrigins)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "file";
    ASSERT_TRUE(WriteBytesToFile("0123456789abcd", 14, path.c_str()));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::Read));
    char buffer[16] = {};
    // Starts at a value no read here returns, so a count left unwritten would show.
    uint64_t count = 99;

    ASSERT_TRUE(accessor.Seek(10, FileOrigin::Begin));
    // Only 14 - 10 = 4 bytes remain. A partial read succeeds and reports its count; the next one
    // finds nothing, fails and sets the count to 0.
    EXPECT_TRUE(accessor.Read(10, buffer, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_FALSE(accessor.Read(10, buffer, &count));
    EXPECT_EQ(count, 0u);

    // ReadAt past the end is no stream error; it reports what it found.
    EXPECT_TRUE(accessor.ReadAt(12, 10, buffer, &count));
    EXPECT_EQ(count, 2u);

    // Offsets count from the chosen origin: 14 - 3 = 11 from the end, then 11 + 2 = 13 from the
    // current position.
    EXPECT_TRUE(accessor.Seek(-3, FileOrigin::End));
    EXPECT_EQ(accessor.Position(), 11u);
    EXPECT_TRUE(accessor.Seek(2, FileOrigin::Current));
    EXPECT_EQ(accessor.Position(), 13u);
    // 0 is no named origin and is treated as Begin, so the position becomes 2.
    EXPECT_TRUE(accessor.Seek(2, (FileOrigin)0));
    EXPECT_EQ(accessor.Position(), 2u);
    EXPECT_EQ(accessor.Size(), 14u);
}

TEST(FileAccessorTest, CloseOfANeverOpenedAccessorAndTheClosingDestructor)
{
    FileAccessor never;
    EXPECT_TRUE(never.Close());
    // With no open stream the call returns before it uses the buffer or the count, so null is
    // accepted for both.
    EXPECT_FALSE(never.Read(1, nullptr, nullptr));
    EXPECT_EQ(never.Size(), 0u);

    TemporaryDirectory temporary;
    std::string path = temporary / "file";
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::Write));
        uint64_t written = 0;
        ASSERT_TRUE(accessor.Write(4, "data", &written));
        // The size by path already sees what the stream holds back.
        EXPECT_EQ(accessor.Size(), 4u);
        // Reopening the same accessor closes the first stream.
        ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::Append));
        // The accessor is not closed by hand: its destructor at the end of this block must write
        // the bytes out before the file is read below.
        ASSERT_TRUE(accessor.Write(4, "more", &written));
    }
    EXPECT_EQ(ReadText(path), "datamore");
}

TEST(FileAccessorTest, OffsetsBeyondFourGiB)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "sparse";
    // 5 GiB + 7 is 5368709127. Cut to 32 bits it would be 1073741831, so a narrowed offset
    // anywhere would break the positions below. The cast comes before the shift because 5 << 30
    // does not fit an int.
    const uint64_t far = (uint64_t(5) << 30) + 7;
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::ReadWrite));
    uint64_t count = 0;
    // Only the last 4 bytes are written; where the file system supports sparse files, the gap
    // before them takes no disk space.
    ASSERT_TRUE(accessor.WriteAt(far, 4, "tail", &count));
    EXPECT_EQ(accessor.Position(), far + 4);
    EXPECT_EQ(accessor.Size(), far + 4);
    char buffer[4] = {};
    ASSERT_TRUE(accessor.ReadAt(far, 4, buffer, &count));
    EXPECT_EQ(std::string(buffer, 4), "tail");
    EXPECT_TRUE(accessor.Seek(-4, FileOrigin::End));
    EXPECT_EQ(accessor.Position(), far);
    ASSERT_TRUE(accessor.Close());

    FileSystemEntry entry(path.c_str());
    // Changes the length by path, with no stream open, and cuts the file from over 5 GiB to 10
    // bytes.
    EXPECT_TRUE(GetFileSystem().GetLocalHandler()->SetLength(entry, 10));
    EXPECT_EQ(GetFileLength(path.c_str()), 10u);
}

TEST(FileTest, PositionFollowsReadsAndWrites)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "file";
    File file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(path.c_str(), FileOpenMode::ReadWrite));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_STREQ(file.GetEntry()->Path(), path.c_str());

    EXPECT_TRUE(file.Write("hello", 5));
    EXPECT_EQ(file.GetPosition(), 5u);
    // Writing at a position moves the file's own position as well: 10 + 2 = 12. Bytes 5 to 9 were
    // never written and read as zeros.
    EXPECT_TRUE(file.WriteAt(10, "xy", 2));
    EXPECT_EQ(file.GetPosition(), 12u);
    EXPECT_EQ(file.Size(), 12u);

    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(1, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "ell");
    EXPECT_EQ(file.GetPosition(), 4u);
    // Goes on from position 4, where ReadAt left off, and gets the "o" of "hello" and the first
    // zero of the gap.
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    // The s suffix keeps the zero in the expected text; a plain literal would end at it.
    EXPECT_EQ(std::string(buffer, 2), "o\0"s);
    EXPECT_EQ(file.GetPosition(), 6u);
    // The file has 12 bytes, so of the 8 asked for only the one at 11 is there, and the position
    // moves by that one.
    EXPECT_EQ(file.ReadAt(11, buffer, 8), 1u);
    EXPECT_EQ(file.GetPosition(), 12u);

    // Opening again with the file's own entry starts over at position 0.
    ASSERT_TRUE(file.Open(*file.GetEntry(), FileOpenMode::Read));
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // A closed file answers with 0 bytes or false, so callers may use it without checking IsOpen
    // first.
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_FALSE(file.Write("a", 1));
}

TEST(FileTest, FailedCloseIsLoggedAndStillClosesTheFile)
{
    // The device takes the bytes into the stream's buffer and refuses them on close.
    File file;
    ASSERT_TRUE(file.Open("/dev/full", FileOpenMode::Write));
    EXPECT_TRUE(file.Write("abc", 3));
    TestConsoleCapture console;
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(console.Contains("Closing file /dev/full"));
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileTest, OpenWithoutRetryMakesOneAttemptAndLeavesTheFileClosed)
{
    MapFileSystemHandler map("x:/");
    GetFileSystem().Mount(&map);
    File file;
    TestConsoleCapture console;
    EXPECT_FALSE(file.Open("x:/missing", FileOpenMode::Read));
    // A failed open without retries is silent; reporting it is left to the caller.
    EXPECT_TRUE(console.Empty()) << console.Text();
    EXPECT_EQ(map.openCalls, 1);
    EXPECT_FALSE(file.IsOpen());
    // The entry is given up as well, so GetEntry is null after a failed open.
    EXPECT_EQ(file.GetEntry(), nullptr);
    // The file system holds a pointer to this local handler, so it must be unmounted before the
    // test returns.
    GetFileSystem().Unmount(&map);
}

TEST(FileTest, RetryOpenMakesFiveAttemptsSpreadOverAboutEightTenthsOfASecond)
{
    MapFileSystemHandler map("x:/");
    GetFileSystem().Mount(&map);
    File file;
    // A steady clock is not moved by changes to the system time, so the measured span can be
    // relied on.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open("x:/missing", FileOpenMode::Read, RetryOpen));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(map.openCalls, 5);
    // Slightly below the expected 0.8 seconds, to leave room for timing; there is no upper bound,
    // as a busy machine may take longer.
    EXPECT_GE(seconds, 0.75);
    EXPECT_FALSE(file.IsOpen());

    // A file that frees up during the retries opens.
    map.openCalls = 0;
    // Two attempts fail and the third succeeds, hence 3 calls and not the full 5.
    map.failOpens = 2;
    map.nodes["x:/busy"].data = "free";
    // The extra bit makes the options 3, which shows that RetryOpen is tested as a bit and not by
    // equality.
    EXPECT_TRUE(file.Open("x:/busy", FileOpenMode::Read, RetryOpen | 1));
    EXPECT_EQ(map.openCalls, 3);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_TRUE(file.Close());
    GetFileSystem().Unmount(&map);
}
} // namespace
