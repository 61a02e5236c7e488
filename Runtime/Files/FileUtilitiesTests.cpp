// Tests of the whole-file and directory tasks by path.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Files/FileUtilities.h"

namespace
{
TEST(FileUtilitiesTest, ReadStringFromFile)
{
    TemporaryDirectory temporary;
    std::string text = "unchanged";
    // A failed read must leave the caller's string as it was, so the starting value is one that no
    // successful read here could produce.
    EXPECT_FALSE(ReadStringFromFile(&text, (temporary / "missing").c_str()));
    EXPECT_EQ(text, "unchanged");

    // A write of zero bytes still creates the file. Reading it back succeeds and replaces
    // "unchanged" with an empty string, although the local handler's Read returns false when it
    // gets no byte: an empty file must not be taken for a failed read.
    ASSERT_TRUE(WriteBytesToFile("", 0, (temporary / "empty").c_str()));
    EXPECT_TRUE(ReadStringFromFile(&text, (temporary / "empty").c_str()));
    EXPECT_EQ(text, "");

    // The zero byte in the middle shows that lengths, not terminators, decide how much is written
    // and read. The expected string needs the explicit 3 as well, since building it from the
    // pointer alone would stop after 'a'.
    const char bytes[] = {'a', '\0', 'b'};
    ASSERT_TRUE(WriteBytesToFile(bytes, 3, (temporary / "bytes").c_str()));
    EXPECT_TRUE(ReadStringFromFile(&text, (temporary / "bytes").c_str()));
    EXPECT_EQ(text, std::string(bytes, 3));
    EXPECT_EQ(GetFileLength((temporary / "bytes").c_str()), 3u);
    // A missing file and an empty one both have length 0, so the length cannot tell whether a file
    // exists.
    EXPECT_EQ(GetFileLength((temporary / "missing").c_str()), 0u);
}

TEST(FileUtilitiesTest, WriteBytesToFileReportsBytesThatNeverReachTheFile)
{
    TemporaryDirectory temporary;
    // /dev/full opens normally and refuses the data with ENOSPC. Three bytes fit in a C stream's
    // buffer, so fwrite can report success and the error appears only at the flush or close, whose
    // result therefore has to count.
    EXPECT_FALSE(WriteBytesToFile("abc", 3, "/dev/full"));
    EXPECT_FALSE(WriteBytesToFile("abc", 3, temporary.Path().c_str()));
    EXPECT_FALSE(WriteBytesToFile("abc", 3, (temporary / "missing/dir/file").c_str()));
}

TEST(FileUtilitiesTest, ReadFromFileFillsTheWholeRangeOrFails)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "file";
    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, path.c_str()));
    char buffer[8] = {};
    // Position 6 and size 4 cover bytes 6 to 9, the exact end of the file. With the two numbers
    // swapped the buffer would start with "4567".
    EXPECT_TRUE(ReadFromFile(path.c_str(), buffer, 6, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // Bytes 8 to 11 are asked for and only 8 and 9 exist. The local handler's ReadAt returns true
    // for such a short read and reports a count of 2, so success has to be judged by the count.
    EXPECT_FALSE(ReadFromFile(path.c_str(), buffer, 8, 4));
    EXPECT_FALSE(ReadFromFile((temporary / "missing").c_str(), buffer, 0, 1));
}

TEST(FileUtilitiesTest, CreateDirectory)
{
    TemporaryDirectory temporary;
    std::string file = temporary / "file";
    ASSERT_TRUE(WriteBytesToFile("x", 1, file.c_str()));
    {
        // The inner scope ends this capture before the next one starts. A file in the way fails
        // without a message, and a folder that already exists counts as success.
        TestConsoleCapture console;
        EXPECT_FALSE(CreateDirectory(file.c_str()));
        EXPECT_TRUE(CreateDirectory(temporary.Path().c_str()));
        EXPECT_TRUE(console.Empty());
    }
    // Only one level is created, so the absent parent makes this fail with ENOENT, whose system
    // text must end the message.
    std::string orphan = temporary / "missing/child";
    TestConsoleCapture console;
    EXPECT_FALSE(CreateDirectory(orphan.c_str()));
    std::string expected = "CreateDirectory '" + orphan + "' failed: No such file or directory";
    EXPECT_TRUE(console.Contains(expected.c_str())) << console.Text();
}

TEST(FileUtilitiesTest, CreateDirectoryRecursive)
{
    TemporaryDirectory temporary;
    std::string deep = temporary / "a/b/c/d";
    EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(deep.c_str()));
    // Repeating the call on an existing tree succeeds.
    EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));

    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "file").c_str()));
    TestConsoleCapture console;
    EXPECT_FALSE(CreateDirectoryRecursive((temporary / "file").c_str()));
    // A file in the middle of the path blocks the call just as a file at its end does.
    EXPECT_FALSE(CreateDirectoryRecursive((temporary / "file/below/deeper").c_str()));

    // A single name is created in the current directory, not answered without creating.
    ASSERT_TRUE(SetCurrentDirectory(temporary.Path().c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive("single"));
    SetCurrentDirectory("");
    // Looked up through the temporary folder's own path after the current directory has changed
    // again, so this shows where the folder was really made.
    EXPECT_TRUE(IsDirectoryCreated((temporary / "single").c_str()));
}

TEST(FileUtilitiesTest, KindsOfPath)
{
    TemporaryDirectory temporary;
    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "file").c_str()));
    struct Case
    {
        std::string path;
        bool file;
        bool directory;
    };
    // The missing path answers false to both questions, so neither query may be written as the
    // negation of the other.
    const Case cases[] = {
        {temporary / "file", true, false},
        {temporary.Path(), false, true},
        {temporary / "missing", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsFileCreated(c.path.c_str()), c.file) << c.path;
        EXPECT_EQ(IsDirectoryCreated(c.path.c_str()), c.directory) << c.path;
    }
}

TEST(FileUtilitiesTest, GetFolderContentsGivesSortedFullPathsAndReportsAMissingFolder)
{
    TemporaryDirectory temporary;
    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "b").c_str()));
    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "a").c_str()));
    ASSERT_TRUE(CreateDirectory((temporary / "c").c_str()));
    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "c/inner").c_str()));
    std::set<std::string> contents;
    EXPECT_TRUE(GetFolderContents(temporary.Path().c_str(), contents));
    // The listing covers one level: folder "c" is in it, "c/inner" is not.
    EXPECT_EQ(contents, (std::set<std::string>{temporary / "a", temporary / "b", temporary / "c"}));
    EXPECT_FALSE(GetFolderContents((temporary / "missing").c_str(), contents));
}

// A file replaced whole: the new bytes and permissions; or, whatever step fails (a write cut off as
// a full disk cuts it, a rename onto a folder, a folder that is not there), the old copy unchanged.
// Either way nothing is left beside it.
TEST(FileUtilitiesTest, ReplaceFileWithBytesLeavesTheOldOrTheNewCopyAndNothingBesideIt)
{
    TemporaryDirectory temporary;
    const std::string path = temporary / "file";
    const std::string folder = temporary / "folder";
    ASSERT_TRUE(CreateDirectory(folder.c_str()));
    ASSERT_TRUE(WriteBytesToFile("x", 1, (folder + "/inner").c_str()));
    ASSERT_TRUE(WriteBytesToFile("old", 3, path.c_str()));
    auto text = [&] {
        std::string read;
        EXPECT_TRUE(ReadStringFromFile(&read, path.c_str()));
        return read;
    };
    // The mask drops the file type bits of st_mode and keeps the permissions.
    auto mode = [&] {
        struct stat status = {};
        stat(path.c_str(), &status);
        return status.st_mode & 0777;
    };
    // Whole sets are compared, so a leftover under any name, in either folder, is noticed.
    auto nothingBeside = [&] {
        std::set<std::string> top, inner;
        GetFolderContents(temporary.Path().c_str(), top);
        GetFolderContents(folder.c_str(), inner);
        return top == std::set<std::string>{path, folder} && inner == std::set<std::string>{folder + "/inner"};
    };

    // Set to 0600 first, so that 0644 afterwards can only come from the replacement.
    chmod(path.c_str(), 0600);
    // The result describes a failure, so false means the file was replaced.
    EXPECT_FALSE(ReplaceFileWithBytes(path, "new", 3));
    EXPECT_EQ(text(), "new");
    EXPECT_EQ(mode(), 0644u) << "an ordinary file";
    FileReplacement keep;
    keep.keepMode = true;
    keep.sync = true;
    chmod(path.c_str(), 0600);
    EXPECT_FALSE(ReplaceFileWithBytes(path, "kept", 4, keep));
    EXPECT_EQ(text(), "kept");
    EXPECT_EQ(mode(), 0600u) << "the replaced file's permissions";
    EXPECT_TRUE(nothingBeside());

    // Past the file-size limit a write stops after its first bytes, as on a full disk.
    rlimit previous = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again. Of
    // the 15 bytes 2 fit, and the next write fails with EFBIG.
    small.rlim_cur = 2;
    // The default action of SIGXFSZ ends the process, so it must be ignored before the limit
    // drops.
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileReplaceFailure cut = ReplaceFileWithBytes(path, "longer than two", 15);
    // The limit goes back before the signal handler does, and before any check can print, since
    // output sent to a file would be cut as well.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(cut.error, EFBIG);
    EXPECT_FALSE(cut.renaming);

    const FileReplaceFailure onto = ReplaceFileWithBytes(folder, "x", 1);
    EXPECT_NE(onto.error, 0);
    EXPECT_TRUE(onto.renaming) << "written, then the rename onto a folder refused";
    const FileReplaceFailure missing = ReplaceFileWithBytes(temporary / "missing/file", "x", 1);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(missing.renaming);
    EXPECT_EQ(text(), "kept");
    EXPECT_TRUE(nothingBeside());
}

TEST(FileUtilitiesTest, DeleteFileOrDirectoryRemovesWholeTrees)
{
    TemporaryDirectory temporary;
    std::string root = temporary / "root";
    ASSERT_TRUE(CreateDirectoryRecursive((root + "/x/y").c_str()));
    ASSERT_TRUE(WriteBytesToFile("x", 1, (root + "/x/y/file").c_str()));
    // A listing that left out dot names would leave this file behind, and the final rmdir would
    // fail on a folder that is not empty.
    ASSERT_TRUE(WriteBytesToFile("x", 1, (root + "/.hidden").c_str()));
    EXPECT_TRUE(DeleteFileOrDirectory(root.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(root.c_str()));
    EXPECT_FALSE(DeleteFileOrDirectory(root.c_str()));
}
TEST(FileUtilitiesTest, GetFolderSizeRecursiveSumsFilesAtEveryDepth)
{
    TemporaryDirectory temporary;
    ASSERT_TRUE(CreateDirectory((temporary / "empty").c_str()));
    EXPECT_EQ(GetFolderSizeRecursive((temporary / "empty").c_str()), 0u);
    ASSERT_TRUE(WriteBytesToFile("12345", 5, (temporary / "file").c_str()));
    // The path of a file gives 0, not its 5 bytes: only what lies inside a folder is summed.
    EXPECT_EQ(GetFolderSizeRecursive((temporary / "file").c_str()), 0u);
    EXPECT_EQ(GetFolderSizeRecursive((temporary / "missing").c_str()), 0u);
    ASSERT_TRUE(CreateDirectoryRecursive((temporary / "tree/a/b").c_str()));
    ASSERT_TRUE(WriteBytesToFile("1", 1, (temporary / "tree/top").c_str()));
    ASSERT_TRUE(WriteBytesToFile("12", 2, (temporary / "tree/a/mid").c_str()));
    ASSERT_TRUE(WriteBytesToFile("1234", 4, (temporary / "tree/a/b/deep").c_str()));
    // 1 + 2 + 4 = 7. Each depth has its own power of two, so a wrong sum tells which file was
    // missed or counted twice.
    EXPECT_EQ(GetFolderSizeRecursive((temporary / "tree").c_str()), 7u);
    // The 5 bytes of "file" plus the 7 of the tree; the folders themselves add nothing.
    EXPECT_EQ(GetFolderSizeRecursive(temporary.Path().c_str()), 12u);
}
} // namespace
