// Tests of the local handler's path part: parents, listings and their filters, deletes and
// links, locks, the backup flag and resolving links.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystemHandler.h"
#include "Runtime/Files/ShellFolders.h"

namespace
{
// The handler is dereferenced unchecked, so a local handler must be registered before any test
// here runs.
LocalFileSystemHandler& Local() { return *GetFileSystem().GetLocalHandler(); }

// The file gets one byte. ASSERT_TRUE leaves only this helper: on failure the test is marked
// failed, yet its next lines still run.
void Touch(const std::string& path) { ASSERT_TRUE(WriteBytesToFile("x", 1, path.c_str())) << path; }

// Cuts the base and the slash after it from each path: with base "/t/x", "/t/x/sub/inner" becomes
// "sub/inner". The base must carry no trailing slash, or the first letter of each name is lost.
std::vector<std::string> Names(const dynamic_array<DirectoryEntry>& list, const std::string& base)
{
    std::vector<std::string> names;
    for (const DirectoryEntry& record : list)
        names.push_back(std::string(record.path).substr(base.size() + 1));
    return names;
}

// Works on its own copy, so the listing keeps its order. Tests that only care which names are
// present compare through this.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LocalFileSystemTest, GetParent)
{
    struct Case
    {
        const char* path;
        bool answer;
        const char* parent;
    };
    // Trailing slashes do not count as a level, backslashes come back as slashes, and a path
    // directly below the root has an empty parent yet still answers true.
    const Case cases[] = {
        {"/a/b/", true, "/a"}, {"/a/b//", true, "/a"}, {"/a", true, ""}, {"a\\b\\c", true, "a/b"}, {"name", false, "kept"},
    };
    for (const Case& c : cases)
    {
        // Preset so that the "name" case shows a refused call leaves the output string untouched.
        std::string parent = "kept";
        EXPECT_EQ(Local().GetParent(c.path, parent), c.answer) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }
}

class LocalListingTest : public testing::Test
{
protected:
    // Builds four entries at the top, a hidden and a visible one of each kind, with one file in
    // each directory. The directories must come before the files inside them.
    void SetUp() override
    {
        base = temporary.Path();
        Touch(base + "/.hidden");
        Touch(base + "/visible");
        ASSERT_TRUE(CreateDirectory((base + "/sub").c_str()));
        ASSERT_TRUE(CreateDirectory((base + "/.hiddendir").c_str()));
        Touch(base + "/sub/inner");
        Touch(base + "/.hiddendir/secret");
    }
    std::vector<std::string> List(uint32_t filter, bool recursive = false)
    {
        dynamic_array<DirectoryEntry> list;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(GetFileSystem().Enumerate(base.c_str(), list, recursive, filter));
        return Names(list, base);
    }
    TemporaryDirectory temporary;
    std::string base;
};

TEST_F(LocalListingTest, Filters)
{
    struct Case
    {
        uint32_t filter;
        std::vector<std::string> names;
    };
    // SkipFiles alone still lists ".hidden", and SkipDirectories is paired with
    // SkipHiddenDirectories to lose ".hiddendir": the plain and hidden flags each cover their own
    // entries. SkipDotNames drops hidden names of both kinds.
    const Case cases[] = {
        {0, {".hidden", ".hiddendir", "sub", "visible"}},
        {SkipFiles, {".hidden", ".hiddendir", "sub"}},
        {SkipDotNames, {"sub", "visible"}},
        {SkipFiles | SkipHiddenFiles, {".hiddendir", "sub"}},
        {SkipDirectories | SkipHiddenDirectories, {".hidden", "visible"}},
        {SkipHiddenFiles | SkipHiddenDirectories, {"sub", "visible"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(List(c.filter)), c.names) << c.filter;
}

TEST_F(LocalListingTest, RecursiveListingIsDepthFirstPreOrderAndSkipsWhatIsFilteredOut)
{
    std::vector<std::string> names = List(0, true);
    // Four entries at the top plus one inside each of the two directories.
    ASSERT_EQ(names.size(), 6u);
    for (const char* directory : {"sub", ".hiddendir"})
    {
        auto at = std::find(names.begin(), names.end(), directory);
        ASSERT_NE(at, names.end());
        // Guards the dereference below: a directory listed last would have no entry after it.
        ASSERT_NE(at + 1, names.end());
        // Each directory holds exactly one file, so in pre-order that file must follow it at once.
        // The order among siblings is left open.
        EXPECT_EQ(*(at + 1), std::string(directory) + (directory[0] == 's' ? "/inner" : "/secret"));
    }
    // A filtered directory is not descended into.
    EXPECT_EQ(Sorted(List(SkipDotNames, true)), (std::vector<std::string>{"sub", "sub/inner", "visible"}));
}

TEST_F(LocalListingTest, RecordsCarryKindTimeAndLinks)
{
    struct stat status;
    ASSERT_EQ(stat((base + "/visible").c_str(), &status), 0);
    // A link back up the tree is listed once and not followed.
    ASSERT_EQ(symlink(base.c_str(), (base + "/sub/up").c_str()), 0);

    dynamic_array<DirectoryEntry> list;
    ASSERT_TRUE(GetFileSystem().Enumerate(base.c_str(), list, true, 0));
    // The six entries of SetUp and the link; following the link would list the tree again and
    // raise the count.
    EXPECT_EQ(list.size(), 7u);
    for (const DirectoryEntry& record : list)
    {
        std::string name = std::string(record.path).substr(base.size() + 1);
        // For a name without a slash rfind gives npos, and adding one wraps to 0, so the whole
        // name is kept; "sub/up" gives "up".
        std::string last = name.substr(name.rfind('/') + 1);
        EXPECT_EQ(record.isHidden, last[0] == '.') << name;
        // The link counts as a directory because its target is one, and as a link as well.
        EXPECT_EQ(record.isDirectory, name == "sub" || name == ".hiddendir" || name == "sub/up") << name;
        EXPECT_EQ(record.isSymbolicLink, name == "sub/up") << name;
        // Whole seconds sit in the upper 32 bits and the lower half stays zero: 5 seconds are
        // stored as 5 << 32, and shifting right by 32 gives 5 again.
        EXPECT_EQ(record.modificationTime & 0xffffffffu, 0u);
        if (name == "visible")
        {
            EXPECT_EQ(record.modificationTime >> 32, (uint64_t)status.st_mtime);
        }
    }
    FileSystemEntry entry((base + "/visible").c_str());
    EXPECT_EQ(Local().GetModificationTime(entry), (uint64_t)status.st_mtime << 32);
}

TEST(LocalFileSystemTest, DeletingALinkToADirectoryLeavesTheTarget)
{
    TemporaryDirectory temporary;
    std::string target = temporary / "target";
    std::string link = temporary / "link";
    ASSERT_TRUE(CreateDirectory(target.c_str()));
    Touch(target + "/file");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    FileSystemEntry linkEntry(link.c_str());
    // Both answers hold for the same entry, so a delete that asked only IsDir would go on into the
    // target.
    EXPECT_TRUE(linkEntry.IsDir());
    EXPECT_TRUE(Local().IsSymbolicLink(linkEntry));
    EXPECT_TRUE(DeleteFileOrDirectory(link.c_str()));
    EXPECT_FALSE(FileSystemEntry(link.c_str()).Exists());
    EXPECT_TRUE(IsFileCreated((target + "/file").c_str()));

    // Without recursion a directory that holds something stays.
    EXPECT_FALSE(FileSystemEntry(target.c_str()).Delete(false));
    EXPECT_TRUE(IsFileCreated((target + "/file").c_str()));
}

TEST(LocalFileSystemTest, ResolveSymbolicLink)
{
    TemporaryDirectory temporary;
    Touch(temporary / "real");
    // The link text is relative to the folder holding the link, not to the working folder, so the
    // expected answer is the full path.
    ASSERT_EQ(symlink("real", (temporary / "relative").c_str()), 0);
    std::string absolute = temporary / "real";
    ASSERT_EQ(symlink(absolute.c_str(), (temporary / "absolute").c_str()), 0);

    struct Case
    {
        std::string path;
        std::string target;
    };
    // The last case is no link at all: it resolves to itself and still answers true.
    const Case cases[] = {
        {temporary / "relative", temporary / "real"},
        {temporary / "absolute", temporary / "real"},
        {temporary / "real", temporary / "real"},
    };
    for (const Case& c : cases)
    {
        FileSystemEntry target;
        EXPECT_TRUE(Local().ResolveSymbolicLink(FileSystemEntry(c.path.c_str()), target)) << c.path;
        EXPECT_EQ(std::string(target.Path()), c.target) << c.path;
    }
}

TEST(LocalFileSystemTest, LocksHeldByAnotherProcess)
{
    TemporaryDirectory temporary;
    std::string folder = temporary / "folder";
    // Two levels below the folder, so the folder counts as locked only if the check looks into
    // nested directories.
    std::string file = folder + "/nested/locked";
    ASSERT_TRUE(CreateDirectoryRecursive((folder + "/nested").c_str()));
    Touch(file);
    Touch(temporary / "free");
    EXPECT_FALSE(IsFileLocked(file.c_str()));
    EXPECT_FALSE(IsFileLocked(folder.c_str()));

    // The first pipe tells the parent that the lock is taken, the second tells the child to let
    // go. Without them the checks could run before the lock exists or after it is gone.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int descriptor = open(file.c_str(), O_RDONLY);
        // Sends 1 only when the lock was obtained; a failed open makes flock fail too and sends 0,
        // which stops the parent at its assertion.
        char byte = flock(descriptor, LOCK_EX) == 0 ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        // Ends the child without running destructors, so its copy of the temporary directory
        // object does not act on the folder the parent still uses. The exit also drops the lock.
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);

    EXPECT_TRUE(IsFileLocked(file.c_str()));
    EXPECT_TRUE(IsFileLocked(folder.c_str()));
    EXPECT_FALSE(IsFileLocked((temporary / "free").c_str()));
    // A path that does not exist counts as unlocked.
    EXPECT_FALSE(IsFileLocked((temporary / "missing").c_str()));

    char byte = 0;
    (void)!write(release[1], &byte, 1);
    int status = 0;
    // Waiting for the child's end makes sure its lock is released before the last check.
    waitpid(child, &status, 0);
    for (int descriptor : {ready[0], ready[1], release[0], release[1]})
        close(descriptor);
    EXPECT_FALSE(IsFileLocked(file.c_str()));
}

TEST(LocalFileSystemTest, BackupFlag)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "file";
    Touch(path);
    // Gives the stored byte when the value is one byte long, otherwise the length getxattr
    // returned, which is -1 when the attribute is absent. The temporary folder must lie on a
    // filesystem that takes user attributes.
    auto attribute = [&]() -> int {
        unsigned char value[4] = {};
        ssize_t length = getxattr(path.c_str(), kNoBackupAttributeName, value, sizeof(value));
        return length == 1 ? value[0] : (int)length;
    };
    EXPECT_STREQ(kNoBackupAttributeName, "user.com.apple.MobileBackup");

    // The second argument picks the bits to change and the third gives their values. Each call
    // builds on the state left by the one before, so the order matters.
    EXPECT_TRUE(SetFileFlags(path.c_str(), 3, 3));
    EXPECT_EQ(attribute(), 1);
    EXPECT_TRUE(SetFileFlags(path.c_str(), 2, 0));
    EXPECT_EQ(attribute(), 1);
    // Clearing removes the attribute rather than storing a zero, hence -1.
    EXPECT_TRUE(SetFileFlags(path.c_str(), 3, 0));
    EXPECT_EQ(attribute(), -1);
    EXPECT_TRUE(SetFileFlags(path.c_str(), 8, 0));
    EXPECT_TRUE(SetFileFlags(path.c_str(), 8, 8));
    EXPECT_EQ(attribute(), 1);

    // With 1, setting and clearing both need the file to exist, while 4 is accepted even for a
    // missing path.
    EXPECT_FALSE(SetFileFlags((temporary / "missing").c_str(), 1, 1));
    EXPECT_FALSE(SetFileFlags((temporary / "missing").c_str(), 1, 0));
    EXPECT_TRUE(SetFileFlags((temporary / "missing").c_str(), 4, 4));
}

TEST(LocalFileSystemTest, CreateExistAndSize)
{
    TemporaryDirectory temporary;
    FileSystemEntry file((temporary / "file").c_str());
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(file.CreateAsFile());
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDir());
    EXPECT_EQ(file.Size(), 0u);

    FileSystemEntry directory((temporary / "dir").c_str());
    EXPECT_TRUE(directory.CreateAsDir());
    // Creating a directory that already exists is refused, and an error text must still be there
    // after the IsDir call.
    EXPECT_FALSE(directory.CreateAsDir());
    EXPECT_TRUE(directory.IsDir());
    EXPECT_NE(GetFileSystem().GetLastErrorText(), "");
}
} // namespace
