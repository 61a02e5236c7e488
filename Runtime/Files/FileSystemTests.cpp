// Tests of the process-wide file system: handler choice, mounting, the memory handler slot,
// absolute paths, the current directory and directory creation.
#include <gtest/gtest.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystemHandler.h"

namespace
{
// An entry is bound to its handler while that handler is mounted and keeps it afterwards, so
// claimed still reports the map once the map is unmounted.
TEST(FileSystemTest, PathClaimedByNoMountedHandlerBindsToTheLocalHandler)
{
    MapFileSystemHandler map("x:/");
    GetFileSystem().Mount(&map);
    // This path does not begin with "x:/", so the map declines it and the local handler is the
    // fallback.
    FileSystemEntry local("/tmp/anything");
    FileSystemEntry claimed("x:/file");
    GetFileSystem().Unmount(&map);

    EXPECT_EQ(local.Handler(), GetFileSystem().GetLocalHandler());
    EXPECT_STREQ(local.Handler()->Name(), "Local");
    EXPECT_EQ(local.AccessorHandler(), local.Handler());
    EXPECT_EQ(claimed.Handler(), &map);
}

TEST(FileSystemTest, LaterMountedHandlerIsAskedFirstAndUnmountRemovesEveryOccurrence)
{
    FileSystem& fileSystem = GetFileSystem();
    MapFileSystemHandler first("x:/", "First");
    MapFileSystemHandler second("x:/", "Second");
    fileSystem.Mount(&first);
    fileSystem.Mount(&second);
    // A handler may stand in the list more than once: it now reads first, second, first, and the
    // newest entry is asked first, so first wins.
    fileSystem.Mount(&first);
    // A null handler is ignored, which is why the count below is 3 and not 4.
    fileSystem.Mount(nullptr);
    EXPECT_EQ(fileSystem.GetMountedHandlers().size(), 3u);
    EXPECT_EQ(fileSystem.FindHandler("x:/a"), &first);

    // Both occurrences of first go in one call, so 3 entries shrink to 1 and second answers for
    // the prefix.
    fileSystem.Unmount(&first);
    EXPECT_EQ(fileSystem.GetMountedHandlers().size(), 1u);
    EXPECT_EQ(fileSystem.FindHandler("x:/a"), &second);

    // The handlers live on this test's stack while the file system is shared by the process, so
    // none may stay mounted after the test returns.
    fileSystem.Unmount(&second);
    EXPECT_EQ(fileSystem.FindHandler("x:/a"), fileSystem.GetLocalHandler());
}

// A fresh file system, its memory handler not yet mounted; a new one again afterwards.
class MemoryHandlerTest : public testing::Test
{
protected:
    // The file system is global, so a mount left by an earlier test would spoil the counts here;
    // replacing it gives an empty handler list.
    void SetUp() override
    {
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        CreateFileSystem();
    }
};

TEST_F(MemoryHandlerTest, MountedOnceAndUnmountedByTheDeleteThatEmptiesIt)
{
    FileSystem& fileSystem = GetFileSystem();
    FileSystemHandler* memory = fileSystem.GetMemoryHandler();
    ASSERT_NE(memory, nullptr);
    EXPECT_FALSE(fileSystem.IsMounted(memory));

    EXPECT_EQ(fileSystem.MountMemoryFileSystem(), memory);
    // Mounting again returns the same handler without adding a second entry, so the list stays at
    // 1.
    EXPECT_EQ(fileSystem.MountMemoryFileSystem(), memory);
    EXPECT_EQ(fileSystem.GetMountedHandlers().size(), 1u);

    ASSERT_TRUE(WriteBytesToFile("ab", 2, "mem:/a"));
    ASSERT_TRUE(WriteBytesToFile("cd", 2, "mem:/b"));
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/a"));
    // "mem:/b" is still stored, so deleting "mem:/a" must not unmount the handler; only the delete
    // of the last file does.
    EXPECT_TRUE(fileSystem.IsMounted(memory));
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/b"));
    EXPECT_FALSE(fileSystem.IsMounted(memory));

    // Unmounting leaves the handler itself alive: the same pointer can be mounted again.
    fileSystem.MountMemoryFileSystem();
    EXPECT_TRUE(fileSystem.IsMounted(memory));
}

TEST_F(MemoryHandlerTest, NotMountedUntilAskedForSoMemoryPathsStayLocal)
{
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_TRUE(fileSystem.GetMountedHandlers().empty());
    // The "mem:" prefix has no meaning of its own; until the handler is mounted, such a path falls
    // to the local handler like any unclaimed one.
    EXPECT_EQ(fileSystem.FindHandler("mem:/a"), fileSystem.GetLocalHandler());
    EXPECT_EQ(fileSystem.MountMemoryFileSystem(), fileSystem.GetMemoryHandler());
    EXPECT_EQ(fileSystem.FindHandler("mem:/a"), fileSystem.GetMemoryHandler());
}

TEST(FileSystemTest, AbsolutePathsAskMountedHandlersThenJoinTheCurrentDirectory)
{
    FileSystem& fileSystem = GetFileSystem();
    // The prefix has no slash, so "x:name" is claimed, and the map calls each path it claims
    // absolute.
    MapFileSystemHandler map("x:");
    fileSystem.Mount(&map);

    // With an empty current directory there is nothing to join, and a relative path comes back
    // unchanged. This needs the tests that ran earlier to have reset the directory.
    EXPECT_EQ(fileSystem.ToAbsolutePath("relative/name"), "relative/name");
    ASSERT_TRUE(SetCurrentDirectory("/base/dir"));
    EXPECT_EQ(fileSystem.ToAbsolutePath("relative/name"), "/base/dir/relative/name");
    EXPECT_EQ(fileSystem.ToAbsolutePath("/abs/name"), "/abs/name");
    EXPECT_EQ(fileSystem.ToAbsolutePath("x:name"), "x:name");
    EXPECT_TRUE(IsAbsoluteFilePath("x:name"));
    EXPECT_TRUE(IsAbsoluteFilePath("/abs"));
    EXPECT_FALSE(IsAbsoluteFilePath("rel"));

    fileSystem.Unmount(&map);
    // Without the map, "x:name" is an ordinary relative name and is joined like any other.
    EXPECT_EQ(PathToAbsolutePath("x:name"), "/base/dir/x:name");
    // The current directory is shared by the process, so it is emptied again for the tests that
    // follow.
    SetCurrentDirectory("");
}

TEST(FileSystemTest, CurrentDirectoryRefusesAnOverlongPathAndKeepsTheOldOne)
{
    ASSERT_TRUE(SetCurrentDirectory("/kept"));
    TestConsoleCapture console;
    // 1040 characters is one more than kMaxFilePathLength, as the terminating zero needs the last
    // place of the 1040.
    EXPECT_FALSE(SetCurrentDirectory(std::string(1040, 'a').c_str()));
    EXPECT_EQ(GetCurrentDirectory(), "/kept");
    // One slash and 1038 letters make 1039 characters, the longest path that fits.
    EXPECT_TRUE(SetCurrentDirectory(("/" + std::string(1038, 'a')).c_str()));
    EXPECT_EQ(GetCurrentDirectory().size(), 1039u);
    SetCurrentDirectory("");
}

TEST(FileSystemTest, CreateDirectoriesMakesEveryLevelAndReportsWhenItCannot)
{
    TemporaryDirectory temporary;
    std::string deep = temporary / "a/b/c";
    EXPECT_TRUE(GetFileSystem().CreateDirectories(deep.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(deep.c_str()));
    // Asking for a tree that already stands succeeds too, so callers need not check first.
    EXPECT_TRUE(GetFileSystem().CreateDirectories(deep.c_str()));

    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "file").c_str()));
    // A regular file stands where a parent directory is needed, so the level below it cannot be
    // made.
    EXPECT_FALSE(GetFileSystem().CreateDirectories((temporary / "file/below").c_str()));
}

TEST(FileSystemTest, EnumerateAppendsToTheCallersList)
{
    TemporaryDirectory temporary;
    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "one").c_str()));
    dynamic_array<DirectoryEntry> list;
    // A record already in the list shows whether Enumerate appends or clears: afterwards there
    // must be 2 records, the new one at index 1.
    list.push_back_uninitialized().path[0] = '\0';
    EXPECT_TRUE(GetFileSystem().Enumerate(temporary.Path().c_str(), list, false, 0));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::string(list[1].path), temporary / "one");
    EXPECT_FALSE(GetFileSystem().Enumerate((temporary / "missing").c_str(), list, false, 0));
}
} // namespace

namespace
{
TEST(FileSystemTest, EntryThatOutlivesTheFileSystemIsDestroyedSafely)
{
    FileSystemEntry* entry = new FileSystemEntry("/tmp/outliving");
    DestroyFileSystem();
    // With no file system the current directory reads as empty text, and the call is still
    // allowed.
    EXPECT_EQ(GetCurrentDirectory(), "");
    delete entry;
    // Later tests use the global file system, so it has to exist again before this one ends.
    CreateFileSystem();
    EXPECT_NE(GetFileSystem().GetLocalHandler(), nullptr);
}
} // namespace
