// Files: memory files through the file layer and the "archive:/" redirect.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystemHandler.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// A file system with the memory handler installed and mounted.
class MemoryFilesTest : public testing::Test
{
protected:
    // The test program creates the file system once before all tests, so it is torn down and made
    // anew here to keep one test's mounts out of the next. The fatal assert matters: when SetUp
    // fails this way, gtest skips the test body, which would otherwise go through a null handler.
    void SetUp() override
    {
        DestroyFileSystem();
        CreateFileSystem();
        memory = static_cast<MemoryFileSystem*>(GetFileSystem().MountMemoryFileSystem());
        ASSERT_NE(memory, nullptr);
    }
    // A file system is created again rather than left destroyed, because main destroys it once
    // more after the last test.
    void TearDown() override
    {
        DestroyFileSystem();
        CreateFileSystem();
    }

    // Uses a non-fatal check because gtest's fatal asserts cannot stand in a function that returns
    // a value. After a failed read the test goes on with whatever text holds.
    std::string ReadAll(const char* path)
    {
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
        return text;
    }

    // Turns a listing into strings that compare as one value, in the order Enumerate gave them, so
    // the tests check the order too. Directories get a trailing slash, and a refused listing shows
    // "<failed>", which tells it apart from an empty one.
    std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        dynamic_array<DirectoryEntry> list;
        std::vector<std::string> paths;
        if (!GetFileSystem().Enumerate(path, list, recursive, filter))
            paths.push_back("<failed>");
        for (const DirectoryEntry& record : list)
            paths.push_back(std::string(record.path) + (record.isDirectory ? "/" : ""));
        return paths;
    }

    MemoryFileSystem* memory = nullptr;
};

TEST_F(MemoryFilesTest, KeysIgnoreLetterCaseAndTheRoot)
{
    // Only the slashes right after the root are dropped, one here and three on the next line; the
    // double slash inside the name stays part of the key.
    EXPECT_EQ(memory->KeyOf("mem:/Web//Data.BIN"), "web//data.bin");
    EXPECT_EQ(memory->KeyOf("mem:///x"), "x");
    // No directory node is made for "mem:/Dir" first; a write does not need one.
    ASSERT_TRUE(WriteBytesToFile("hello", 5, "mem:/Dir/File.TXT"));
    EXPECT_EQ(ReadAll("mem:/dir/file.txt"), "hello");
    EXPECT_EQ(GetFileSystem().FindHandler("mem:/a"), memory);
    EXPECT_EQ(GetFileSystem().FindHandler("/tmp/a"), static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()));
}

TEST_F(MemoryFilesTest, BlockStoreGrowsInBlocksAndReadsGapsAsZeros)
{
    MultiBlocksMemoryFileData data(MemoryLabel::File);
    // 5000 bytes take two blocks and 100 bytes take one, so a block holds at least 2500 and fewer
    // than 5000 bytes.
    std::vector<uint8_t> bytes(5000, 7);
    EXPECT_EQ(data.Write(0, bytes.size(), bytes.data()), 5000u);
    EXPECT_EQ(data.GetLength(), 5000u);
    EXPECT_EQ(data.CountAllocatedBlocks(), 2u);

    data.SetLength(100);
    EXPECT_EQ(data.GetLength(), 100u);
    EXPECT_EQ(data.CountAllocatedBlocks(), 1u);
    // Growing again shows zeros, not the bytes cut off before.
    data.SetLength(200);
    uint8_t out[200];
    EXPECT_EQ(data.Read(0, 200, out), 200u);
    // Byte 99 is the last one kept by the cut to 100, and byte 100 is the first one cut off. Both
    // lie in the block that survived, where byte 100 held a 7 before.
    EXPECT_EQ(out[99], 7);
    EXPECT_EQ(out[100], 0);

    // Grown past its blocks and cut back inside that range: no block there to clear.
    data.SetLength(1000000);
    data.SetLength(500001);
    EXPECT_EQ(data.GetLength(), 500001u);

    MultiBlocksMemoryFileData sparse(MemoryLabel::File);
    uint8_t one = 9;
    // The length becomes 10000 + 1, yet only the block that holds byte 10000 is allocated.
    sparse.Write(10000, 1, &one);
    EXPECT_EQ(sparse.GetLength(), 10001u);
    EXPECT_EQ(sparse.CountAllocatedBlocks(), 1u);
    // Filled with 0xFF so that a gap the read merely skipped would show up as 255. The request for
    // 20000 bytes is cut to the 10001 that exist.
    std::vector<uint8_t> all(20000, 0xFF);
    EXPECT_EQ(sparse.Read(0, all.size(), all.data()), 10001u);
    for (size_t i = 0; i < 10000; ++i)
        ASSERT_EQ(all[i], 0) << i;
    EXPECT_EQ(all[10000], 9);
    EXPECT_EQ(sparse.Read(10001, 1, all.data()), 0u);

    // Lock gives the first block itself when it fits, else a contiguous copy.
    void* pointer = nullptr;
    // Byte 10000 lies beyond the first block, so this takes the copying way, and the pointer has
    // to go back through Unlock.
    sparse.Lock(&pointer);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(pointer)[10000], 9);
    sparse.Unlock(pointer);
}

TEST_F(MemoryFilesTest, SingleBufferOverCallerMemoryNeverGrows)
{
    // Capacity 100, length 100: a write of 10 at 95 stops at the end of the caller's memory.
    std::vector<uint8_t> caller(100, 1);
    SingleBlockMemoryFileData wrapped(MemoryLabel::File, caller.data(), caller.size(), false);
    uint8_t ten[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    // Of the ten bytes only 100 - 95 = 5 fit. A write that starts right at the end stores nothing
    // and returns 0.
    EXPECT_EQ(wrapped.Write(95, 10, ten), 5u);
    EXPECT_EQ(wrapped.Write(100, 10, ten), 0u);
    EXPECT_EQ(wrapped.GetLength(), 100u);
    EXPECT_EQ(caller[99], 2);
    // A longer length copies the bytes into memory of its own.
    wrapped.SetLength(150);
    // Changes the caller's array only; the file now has its own copy and still reads the 1 from
    // before.
    caller[0] = 5;
    uint8_t first = 0;
    wrapped.Read(0, 1, &first);
    EXPECT_EQ(first, 1);

    // Without caller memory, 16 is only the starting capacity and the length is 0. Writing 10
    // bytes at 20 passes that capacity and gives length 30, with the skipped bytes 0 to 19 read as
    // zeros.
    SingleBlockMemoryFileData owned(MemoryLabel::File, nullptr, 16, true);
    EXPECT_EQ(owned.GetLength(), 0u);
    EXPECT_EQ(owned.Write(20, 10, ten), 10u);
    EXPECT_EQ(owned.GetLength(), 30u);
    uint8_t gap = 0xFF;
    owned.Read(19, 1, &gap);
    EXPECT_EQ(gap, 0);
}

TEST_F(MemoryFilesTest, SeeksStayWithinTheLength)
{
    std::vector<uint8_t> bytes(100, 3);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "mem:/s"));
    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/s", FileOpenMode::Read));
    struct Step
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    };
    // Each step starts where the one before ended, so the order matters. An offset from End counts
    // back towards the start: 10 gives 100 - 10 = 90, and 101 would give -1 and is refused.
    // Position 100, the length itself, is allowed, and a refused seek leaves the position at 95.
    const Step steps[] = {
        {10, FileOrigin::End, true, 90},     {5, FileOrigin::Current, true, 95},
        {101, FileOrigin::Begin, false, 95}, {6, FileOrigin::Current, false, 95},
        {101, FileOrigin::End, false, 95},   {100, FileOrigin::Begin, true, 100},
        {-100, FileOrigin::Current, true, 0},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(file.Seek(step.offset, step.origin), step.ok) << step.offset;
        EXPECT_EQ(file.Position(), step.position) << step.offset;
    }
    uint8_t byte;
    uint64_t count = 0;
    // Written data is not writable through a reader.
    EXPECT_FALSE(file.Write(1, &byte, &count));
    EXPECT_TRUE(file.Close());
}

TEST_F(MemoryFilesTest, OneWriterAtATimeAndNoReaderWhileItWrites)
{
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/w", FileOpenMode::Write));
    FileAccessor second;
    // Append counts as writing, and "mem:/W" is the same file as "mem:/w".
    EXPECT_FALSE(second.Open("mem:/W", FileOpenMode::Append));
    FileAccessor reader;
    EXPECT_FALSE(reader.Open("mem:/w", FileOpenMode::Read));
    EXPECT_TRUE(IsFileLocked("mem:/w"));
    uint64_t count = 0;
    ASSERT_TRUE(writer.Write(3, "abc", &count));
    ASSERT_TRUE(writer.Close());

    ASSERT_TRUE(reader.Open("mem:/w", FileOpenMode::Read));
    // The rule is one-sided: a writer keeps new readers out, but an open reader does not keep a
    // writer out.
    ASSERT_TRUE(second.Open("mem:/w", FileOpenMode::Append));
    ASSERT_TRUE(second.Write(2, "de", &count));
    // Appending starts at the end, so the position is 3 + 2 = 5.
    EXPECT_EQ(second.Position(), 5u);
    ASSERT_TRUE(second.Close());
    // The writer is gone although the reader is open: others may read again.
    FileAccessor another;
    EXPECT_TRUE(another.Open("mem:/w", FileOpenMode::Read));
    char text[8] = {};
    // The reader was opened when the file held three bytes and still sees all five, so its length
    // is not fixed at opening. Asking for 8 succeeds with fewer, and the zeros left in text end
    // the string.
    ASSERT_TRUE(reader.Read(8, text, &count));
    EXPECT_STREQ(text, "abcde");

    // Directories are not files to write.
    ASSERT_TRUE(CreateDirectory("mem:/d"));
    FileAccessor intoDirectory;
    EXPECT_FALSE(intoDirectory.Open("mem:/d", FileOpenMode::Write));
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/none", FileOpenMode::Read));
}

TEST_F(MemoryFilesTest, OpenFilesOutliveDeletesAndReplacements)
{
    ASSERT_TRUE(WriteBytesToFile("old", 3, "mem:/f"));
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/f", FileOpenMode::Read));

    // The buffer comes from the engine's allocator and is not freed here; it is handed to the file
    // below.
    char* fresh = static_cast<char*>(VELTO_MALLOC(MemoryLabel::File, 3));
    memcpy(fresh, "new", 3);
    // "mem:/F" has the same key as "mem:/f", so this replaces the file while the reader keeps the
    // old data.
    ASSERT_TRUE(memory->CreateFileWithData("mem:/F", fresh, 3, true));
    EXPECT_EQ(ReadAll("mem:/f"), "new");

    char text[4] = {};
    uint64_t count = 0;
    ASSERT_TRUE(reader.ReadAt(0, 3, text, &count));
    EXPECT_STREQ(text, "old");

    EXPECT_TRUE(DeleteFileOrDirectory("mem:/f"));
    EXPECT_FALSE(IsFileCreated("mem:/f"));
    // Cleared so that "old" must come from the second read and not from the first.
    memset(text, 0, sizeof(text));
    ASSERT_TRUE(reader.ReadAt(0, 3, text, &count));
    EXPECT_STREQ(text, "old");
    EXPECT_TRUE(reader.Close());
}

TEST_F(MemoryFilesTest, DeletesAndListingsFollowKeyOrder)
{
    ASSERT_TRUE(WriteBytesToFile("1", 1, "mem:/a.txt"));
    ASSERT_TRUE(CreateDirectory("mem:/d"));
    ASSERT_TRUE(WriteBytesToFile("2", 1, "mem:/d/b.txt"));
    ASSERT_TRUE(WriteBytesToFile("3", 1, "mem:/d/.hidden"));
    // A listing without recursion names the directory but nothing inside it.
    EXPECT_EQ(List("mem:/", false), (std::vector<std::string>{"mem:/a.txt", "mem:/d/"}));
    EXPECT_EQ(List("mem:/", true),
              (std::vector<std::string>{"mem:/a.txt", "mem:/d/", "mem:/d/.hidden", "mem:/d/b.txt"}));
    // The result shows "mem:/d/b.txt", without the capital letter of the path asked for.
    EXPECT_EQ(List("mem:/D/", false, SkipDotNames), (std::vector<std::string>{"mem:/d/b.txt"}));
    EXPECT_EQ(List("mem:/", true, SkipFiles), (std::vector<std::string>{"mem:/d/"}));
    // A file written without its directory node exists; its directory cannot be listed.
    ASSERT_TRUE(WriteBytesToFile("4", 1, "mem:/x/y"));
    EXPECT_EQ(List("mem:/x", false), (std::vector<std::string>{"<failed>"}));

    // "a/bc" does not lie inside "a/b"; a directory with contents needs a recursive delete.
    ASSERT_TRUE(CreateDirectory("mem:/a"));
    ASSERT_TRUE(CreateDirectory("mem:/a/b"));
    ASSERT_TRUE(WriteBytesToFile("5", 1, "mem:/a/b/c"));
    // '-' sorts before '/', so the key order is "a/b", "a/b-c", "a/b/c", "a/bc". A foreign name
    // stands between the directory and its contents, and a delete that stopped at the first key
    // outside the directory would miss "a/b/c".
    ASSERT_TRUE(WriteBytesToFile("6", 1, "mem:/a/b-c"));
    ASSERT_TRUE(WriteBytesToFile("7", 1, "mem:/a/bc"));
    FileSystemEntry directory("mem:/a/b");
    EXPECT_FALSE(directory.Delete(false));
    EXPECT_TRUE(IsFileCreated("mem:/a/b/c"));
    EXPECT_TRUE(directory.Delete(true));
    EXPECT_EQ(List("mem:/a", true), (std::vector<std::string>{"mem:/a/b-c", "mem:/a/bc"}));
    FileSystemEntry root("mem:/");
    // The root cannot be deleted, even recursively.
    EXPECT_FALSE(root.Delete(true));
}

TEST_F(MemoryFilesTest, EmptiedHandlerIsUnmountedAndCopiesGoThroughAccessors)
{
    ASSERT_TRUE(WriteBytesToFile("abc", 3, "mem:/only"));
    FileSystemEntry source("mem:/only");
    FileSystemEntry destination("mem:/copy");
    EXPECT_TRUE(source.CopyRecursive(destination));
    EXPECT_EQ(ReadAll("mem:/copy"), "abc");
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/only"));
    // "mem:/copy" still exists, so the handler stays mounted until the next delete.
    EXPECT_TRUE(GetFileSystem().IsMounted(memory));
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/copy"));
    EXPECT_TRUE(memory->HasOnlyRoot());
    EXPECT_FALSE(GetFileSystem().IsMounted(memory));
}

TEST_F(MemoryFilesTest, ArchiveNamesRedirectToTheirTargets)
{
    AssetBundleFileSystem& archive = GetAssetBundleFileSystem();
    ASSERT_TRUE(WriteBytesToFile("bundle", 6, "mem:/CAB-1/data"));
    archive.SetRedirect("archive:/CAB-1/Data", "mem:/CAB-1/data");
    EXPECT_TRUE(GetFileSystem().IsMounted(&archive));

    // The entry takes on the target's path and handler, so code that uses it works on the memory
    // file directly.
    FileSystemEntry entry("archive:/CAB-1/Data");
    EXPECT_STREQ(entry.Path(), "mem:/CAB-1/data");
    EXPECT_EQ(entry.Handler(), memory);
    EXPECT_EQ(ReadAll("archive:/CAB-1/Data"), "bundle");

    // Exact keys: another letter case is not redirected and names no file.
    FileSystemEntry otherCase("archive:/cab-1/data");
    EXPECT_STREQ(otherCase.Path(), "archive:/cab-1/data");
    EXPECT_EQ(otherCase.Handler(), static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()));
    EXPECT_FALSE(otherCase.Exists());

    // The same redirect with or without the root.
    archive.SetRedirect("CAB-1/Other", "mem:/CAB-1/data");
    // Two names may share one target and count as two redirects.
    EXPECT_EQ(archive.RedirectCount(), 2u);
    // Each removal spells the name the other way from how it was set, with the root here and
    // without it below. The archive stays mounted until its last redirect is gone.
    archive.RemoveRedirect("archive:/CAB-1/Other");
    EXPECT_TRUE(GetFileSystem().IsMounted(&archive));
    archive.RemoveRedirect("CAB-1/Data");
    EXPECT_FALSE(GetFileSystem().IsMounted(&archive));
    FileSystemEntry after("archive:/CAB-1/Data");
    EXPECT_EQ(after.Handler(), static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()));

    // A target under the root itself binds locally instead of looping.
    archive.SetRedirect("loop", "archive:/loop");
    FileSystemEntry loop("archive:/loop");
    EXPECT_EQ(loop.Handler(), static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()));
    archive.RemoveRedirect("loop");
}
} // namespace
