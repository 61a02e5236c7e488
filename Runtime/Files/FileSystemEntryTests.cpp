// Tests of entries: binding and its limits, and the tree operations that span handlers
// (delete, copy, move).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystemHandler.h"

namespace
{
// Exercises entries against real files in a temporary directory and against a map-backed handler
// mounted under "x:/". The two text helpers prepare and check file contents, while the tests bind
// entries and run copies and moves within one handler and across both. The map handler is a local
// object of its test, and the mounted list keeps only its address, so each test that mounts it
// unmounts it again before it goes out of scope.
std::string ReadText(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, path.c_str())) << path;
    return text;
}

void WriteText(const std::string& path, const std::string& text)
{
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper; the
    // calling test goes on.
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path.c_str())) << path;
}

TEST(FileSystemEntryTest, BackslashesAreStoredAndHandedOnAsSlashes)
{
    MapFileSystemHandler map("x:/");
    GetFileSystem().Mount(&map);
    FileSystemEntry entry("x:\\dir\\file");
    // The handler was chosen when the entry was constructed, so unmounting does not change what
    // the entry reports. The entry's destructor then finds the handler no longer live and does not
    // call it.
    GetFileSystem().Unmount(&map);
    EXPECT_STREQ(entry.Path(), "x:/dir/file");
    EXPECT_EQ(entry.Handler(), &map);
}

TEST(FileSystemEntryTest, OverlongPathIsRefusedRatherThanCut)
{
    TemporaryDirectory temporary;
    // One slash and 1038 letters make exactly 1039 characters, the longest path accepted.
    std::string longest = "/" + std::string(kMaxFilePathLength - 1, 'a');
    FileSystemEntry fits(longest.c_str());
    EXPECT_EQ(strlen(fits.Path()), 1039u);
    EXPECT_NE(fits.Handler(), nullptr);

    // Cut to 1039 characters this would name the directory itself.
    std::string overlong = temporary.Path() + "/" + std::string(2000, 'b');
    std::string cut = overlong.substr(0, kMaxFilePathLength);
    // Captures the error that the refusal logs, which is checked below.
    TestConsoleCapture console;
    FileSystemEntry refused(overlong.c_str());
    EXPECT_TRUE(refused.IsEmpty());
    EXPECT_STREQ(refused.Path(), "");
    // A refused entry has no handler, so these calls answer false or 0 without reaching the disk.
    EXPECT_FALSE(refused.CreateAsDir());
    EXPECT_FALSE(refused.Delete(true));
    EXPECT_EQ(refused.Size(), 0u);
    EXPECT_TRUE(console.Contains("refused"));
    // Shows that no directory was made under the shortened name either.
    EXPECT_FALSE(IsDirectoryCreated(cut.c_str()));
}

TEST(FileSystemEntryTest, LastPathComponent)
{
    struct Case
    {
        const char* path;
        const char* last;
    };
    const Case cases[] = {{"/a/b", "b"}, {"/a/b/", ""}, {"name", "name"}, {"dir/f.txt", "f.txt"}};
    for (const Case& c : cases)
    {
        FileSystemEntry entry(c.path);
        EXPECT_STREQ(entry.LastPathComponent(), c.last) << c.path;
    }
    // Asked of the handler directly, because binding an entry turns '\' into '/' and the backslash
    // case would not be reached.
    EXPECT_STREQ(GetFileSystem().GetLocalHandler()->LastPathComponent("a\\b"), "b");
}

TEST(FileSystemEntryTest, CopyBindsAgainWithoutTheOpenFileOrError)
{
    FileSystemEntry original("/tmp/x");
    // Only the address matters: any non-null pointer can stand as the open file for this check.
    int marker = 0;
    original.SetOpenFile(&marker);
    original.SetLastError(5);
    FileSystemEntry copy(original);
    EXPECT_STREQ(copy.Path(), "/tmp/x");
    EXPECT_EQ(copy.Handler(), original.Handler());
    EXPECT_EQ(copy.OpenFile(), nullptr);
    EXPECT_EQ(copy.LastError(), 0);
    // The marker is not a real file, so it is taken out before the entry's destructor hands the
    // entry to its handler.
    original.SetOpenFile(nullptr);

    copy.Set("/other");
    EXPECT_STREQ(copy.Path(), "/other");
    // Re-binding an entry to its own path text keeps the path.
    copy.Set(copy.Path());
    EXPECT_STREQ(copy.Path(), "/other");
    EXPECT_NE(copy.Handler(), nullptr);
}

TEST(FileSystemEntryTest, CopyingATreeReplacesAnExistingDestination)
{
    TemporaryDirectory temporary;
    std::string source = temporary / "source";
    std::string destination = temporary / "destination";
    ASSERT_TRUE(CreateDirectoryRecursive((source + "/sub").c_str()));
    WriteText(source + "/top.txt", "top");
    WriteText(source + "/sub/inner.txt", "inner");
    WriteText(source + "/empty", "");
    ASSERT_TRUE(CreateDirectory(destination.c_str()));
    // Exists only in the destination, so its absence after the copy proves that the old tree was
    // replaced and not merged.
    WriteText(destination + "/stale.txt", "stale");

    FileSystemEntry from(source.c_str());
    EXPECT_TRUE(from.CopyRecursive(FileSystemEntry(destination.c_str())));
    EXPECT_EQ(ReadText(destination + "/top.txt"), "top");
    EXPECT_EQ(ReadText(destination + "/sub/inner.txt"), "inner");
    EXPECT_TRUE(IsFileCreated((destination + "/empty").c_str()));
    EXPECT_FALSE(IsFileCreated((destination + "/stale.txt").c_str()));
    // The source must come through a copy unchanged.
    EXPECT_EQ(ReadText(source + "/top.txt"), "top");
}

TEST(FileSystemEntryTest, CopyThatWouldLoseDataIsRefusedAndKeepsTheDestination)
{
    TemporaryDirectory temporary;
    std::string directory = temporary / "dir";
    ASSERT_TRUE(CreateDirectory(directory.c_str()));
    WriteText(directory + "/kept.txt", "kept");
    TestConsoleCapture console;

    struct Case
    {
        std::string source;
        std::string destination;
    };
    // The missing source is caught by the existence check, the other three by the path comparison.
    // The third relies on trailing slashes being removed before comparing.
    const Case cases[] = {
        {temporary / "missing", directory},   // missing source
        {directory, directory},               // onto itself
        {directory, directory + "/"},         // onto itself, written differently
        {temporary.Path(), directory + "/x"}, // into itself
    };
    for (const Case& c : cases)
    {
        FileSystemEntry source(c.source.c_str());
        EXPECT_FALSE(source.CopyRecursive(FileSystemEntry(c.destination.c_str()))) << c.source << " -> " << c.destination;
        // A copy deletes its destination before writing, so a surviving file shows that the
        // refusal came first.
        EXPECT_EQ(ReadText(directory + "/kept.txt"), "kept");
    }
}

TEST(FileSystemEntryTest, CopyBetweenHandlersReadsInPiecesOfAtMost64KiB)
{
    TemporaryDirectory temporary;
    MapFileSystemHandler map("x:/");
    GetFileSystem().Mount(&map);
    std::string content(200000, '\0');
    // Multiplying by 7 and keeping the low byte runs through all 256 byte values, zero included,
    // so content cut at a terminator would be noticed.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = (char)(i * 7);
    map.nodes["x:/big"].data = content;
    map.nodes["x:/none"].data = "";

    std::string destination = temporary / "big";
    FileSystemEntry source("x:/big");
    EXPECT_TRUE(source.CopyRecursive(FileSystemEntry(destination.c_str())));
    // 200000 bytes are three pieces of 65536, together 196608, and a last one of 3392: four reads.
    // The count is checked before the later copies can add to it.
    EXPECT_EQ(map.readCalls, 4);
    EXPECT_EQ(ReadText(destination), content);

    // Back the other way, and an empty file gives an empty file.
    FileSystemEntry local(destination.c_str());
    EXPECT_TRUE(local.CopyRecursive(FileSystemEntry("x:/copy")));
    EXPECT_EQ(map.nodes["x:/copy"].data, content);
    // The destination starts with one byte, so a length of 0 afterwards shows that the empty file
    // really replaced it.
    WriteText(temporary / "nonempty", "x");
    EXPECT_TRUE(FileSystemEntry("x:/none").CopyRecursive(FileSystemEntry((temporary / "nonempty").c_str())));
    EXPECT_TRUE(IsFileCreated((temporary / "nonempty").c_str()));
    EXPECT_EQ(GetFileLength((temporary / "nonempty").c_str()), 0u);

    // A destination that cannot close cleanly fails the copy.
    map.failClose = true;
    EXPECT_FALSE(local.CopyRecursive(FileSystemEntry("x:/copy")));
    GetFileSystem().Unmount(&map);
}

TEST(FileSystemEntryTest, MoveRenamesWithinAHandlerAndCopiesThenDeletesAcrossHandlers)
{
    TemporaryDirectory temporary;
    std::string first = temporary / "first";
    std::string second = temporary / "second";
    WriteText(first, "moved");
    // Both paths belong to the local handler, so its own Move is tried first.
    EXPECT_TRUE(FileSystemEntry(first.c_str()).Move(FileSystemEntry(second.c_str())));
    EXPECT_FALSE(IsFileCreated(first.c_str()));
    EXPECT_EQ(ReadText(second), "moved");

    MapFileSystemHandler map("x:/");
    GetFileSystem().Mount(&map);
    // The handlers differ, so this goes through CopyRecursive and then deletes the source.
    EXPECT_TRUE(FileSystemEntry(second.c_str()).Move(FileSystemEntry("x:/moved")));
    EXPECT_EQ(map.nodes["x:/moved"].data, "moved");
    EXPECT_FALSE(IsFileCreated(second.c_str()));

    // A failed move leaves both sides alone.
    TestConsoleCapture console;
    // The copy step finds no source and returns before it deletes the destination, so the earlier
    // content must still be there.
    EXPECT_FALSE(FileSystemEntry((temporary / "missing").c_str()).Move(FileSystemEntry("x:/moved")));
    EXPECT_EQ(map.nodes["x:/moved"].data, "moved");
    GetFileSystem().Unmount(&map);
}
} // namespace
