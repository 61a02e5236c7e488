// Tests of the application folders: bundle, data and managed folders, the XDG documents and
// caches folders, the user configuration folder, and the created persistent and cache folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystemHandler.h"
#include "Runtime/Files/LocalFolders.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"

namespace
{
// Restores the environment and the shell's folders that a test changes.
class LocalFoldersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        {
            const char* value = getenv(name);
            m_Saved.push_back({name, value ? value : "", value != nullptr});
        }
    }
    void TearDown() override
    {
        for (const Saved& saved : m_Saved)
        {
            if (saved.set)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
        ShellSetBundlePath(nullptr);
        ShellSetDocumentsPath(nullptr);
        ShellSetCachesPath(nullptr);
    }
    LocalFileSystemHandler& Local() { return *GetFileSystem().GetLocalHandler(); }

    struct Saved
    {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> m_Saved;
    TemporaryDirectory temporary;
};

TEST_F(LocalFoldersTest, BundleIsTheExecutablesFolderUnlessGiven)
{
    char executable[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    std::string folder = executable;
    folder.resize(folder.rfind('/'));
    EXPECT_EQ(ShellDefaultBundlePath(), folder);

    ShellSetBundlePath("/opt/game");
    EXPECT_EQ(Local().GetApplicationFolder(), "/opt/game");
    EXPECT_EQ(Local().GetApplicationContentsFolder(), "/opt/game");
    EXPECT_EQ(Local().GetDataFolder(), "/opt/game/Data");
    EXPECT_EQ(Local().GetManagedFolder(), "/opt/game/Data/Managed");
    ShellSetBundlePath(nullptr);
    EXPECT_EQ(std::string(ShellGetBundlePath()), folder);

    // A folder given relative to the working folder is kept absolute, whatever the file layer's
    // current folder becomes later; one that does not exist (yet) as well.
    const std::string given = temporary / "bundle";
    std::filesystem::create_directories(given);
    const std::string relative = std::filesystem::relative(given, std::filesystem::current_path()).string();
    const std::string missing = std::filesystem::relative(temporary / "missing", std::filesystem::current_path()).string();
    ASSERT_NE(relative[0], '/');
    for (const std::string& path : {relative, missing})
    {
        const char* arguments[] = {"player", "-bundlePath", path.c_str()};
        SetupCommandLine(3, arguments);
        const std::string absolute = ShellDefaultBundlePath();
        ASSERT_EQ(absolute[0], '/') << path;
        EXPECT_EQ(std::filesystem::weakly_canonical(absolute), std::filesystem::weakly_canonical(path)) << path;
    }
    CleanupCommandLine();
}

TEST_F(LocalFoldersTest, DocumentsAndCachesFollowTheXdgBaseFolders)
{
    struct Case
    {
        const char* home;
        const char* data;
        const char* cache;
        const char* documents;
        const char* caches;
    };
    const Case cases[] = {
        {"/home/u", nullptr, nullptr, "/home/u/.local/share/velto3d", "/home/u/.cache/velto3d"},
        {"/home/u", "/xdg/data", "/xdg/cache", "/xdg/data/velto3d", "/xdg/cache/velto3d"},
        {"/home/u", "relative", "", "/home/u/.local/share/velto3d", "/home/u/.cache/velto3d"},
        {nullptr, nullptr, nullptr, "", ""},
        {nullptr, "/xdg/data", nullptr, "/xdg/data/velto3d", ""},
    };
    for (const Case& c : cases)
    {
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(ShellDefaultDocumentsPath(), c.documents);
        EXPECT_EQ(ShellDefaultCachesPath(), c.caches);
    }
}

TEST_F(LocalFoldersTest, UserConfigFolderIsCreatedOnceBelowHome)
{
    unsetenv("HOME");
    {
        TestConsoleCapture console;
        EXPECT_EQ(Local().GetUserConfigFolder(), "");
        EXPECT_TRUE(console.Empty());
    }

    setenv("HOME", temporary.Path().c_str(), 1);
    std::string expected = temporary / ".config/velto3d";
    {
        TestConsoleCapture console;
        EXPECT_EQ(Local().GetUserConfigFolderCreated(), expected);
        EXPECT_TRUE(console.Contains(("Creating user config folder: " + expected + "\n").c_str())) << console.Text();
    }
    EXPECT_TRUE(IsDirectoryCreated(expected.c_str()));
    TestConsoleCapture console;
    EXPECT_EQ(Local().GetUserConfigFolder(), expected);
    EXPECT_TRUE(console.Empty());

    // A home where the folder cannot be made gives no folder.
    std::string blocked = temporary / "blocked";
    ASSERT_TRUE(WriteBytesToFile("x", 1, blocked.c_str()));
    setenv("HOME", blocked.c_str(), 1);
    EXPECT_EQ(Local().GetUserConfigFolderCreated(), "");
}

TEST_F(LocalFoldersTest, PersistentAndCacheFoldersAreCreatedWithTheirParents)
{
    std::string documents = temporary / "share/app/documents";
    std::string caches = temporary / "cache/app";
    ShellSetDocumentsPath(documents.c_str());
    ShellSetCachesPath(caches.c_str());
    EXPECT_EQ(GetPersistentDataFolder(), documents);
    EXPECT_EQ(GetTemporaryCacheFolder(), caches);
    EXPECT_TRUE(IsDirectoryCreated(documents.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(caches.c_str()));
    EXPECT_EQ(Local().GetCachesFolder(), caches);

    ShellSetDocumentsPath("");
    EXPECT_EQ(GetPersistentDataFolder(), "");
    EXPECT_TRUE(WasPersistentDataLost());
    ASSERT_TRUE(WriteBytesToFile("x", 1, (temporary / "file").c_str()));
    const std::string below = temporary / "file/below";
    ShellSetCachesPath(below.c_str());
    // Named once, with the part that cannot be made and why, however often it is asked for.
    TestConsoleCapture console;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetTemporaryCacheFolder(), "");
    EXPECT_EQ(console.Total(), 1) << console.Text();
    const std::string named = "The temporary cache folder '" + below + "' cannot be made ('" + temporary.Path() + "/file' is a file)";
    EXPECT_TRUE(console.Contains(named.c_str())) << console.Text();
}

// A folder that refused something explains a later failure in it, in a folder inside it or in one
// it lies in, whatever the reason of each (a file in its place, no permission, a full disk): one
// line names it. A folder beside it is named again.
TEST_F(LocalFoldersTest, AFolderRefusalIsNamedOnceForTheFoldersAboveAndBelowIt)
{
    const std::string data = temporary / "data";
    const std::string saves = data + "/saves";
    {
        TestConsoleCapture console;
        ReportPersistentDataNotKept("Saves refused", saves);
        ReportPersistentDataNotKept("Saves refused again", saves);
        EXPECT_TRUE(WasPersistentDataLost());
        const struct
        {
            std::string folder;
            bool named;
        } cases[] = {
            {data + "/", false},
            {saves + "/deeper", false},
            {data + "/other/..", false},
            {data + "b", true},
            {data + "b/inside", false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(ReportFolderRefusal("Refused " + c.folder, c.folder), c.named) << c.folder;
        EXPECT_EQ(console.Total(), 2) << console.Text();
        EXPECT_EQ(console.CountContaining("Saves refused"), 1) << console.Text();
        EXPECT_EQ(console.CountContaining(("Refused " + data + "b").c_str()), 1) << console.Text();
    }

    // A persistent data folder that cannot be made is that folder's one line: a file that cannot
    // be written into it, for the reason of its own, is not named again.
    TestConsoleCapture console;
    const std::string documents = temporary / "documents";
    ASSERT_TRUE(WriteBytesToFile("x", 1, documents.c_str()));
    ShellSetDocumentsPath(documents.c_str());
    EXPECT_EQ(GetPersistentDataFolder(), "");
    EXPECT_FALSE(ReportFolderRefusal("Could not write " + documents + "/file: Not a directory", documents));
    EXPECT_EQ(console.Total(), 1) << console.Text();
    EXPECT_TRUE(console.Contains(("The persistent data folder '" + documents + "' cannot be made").c_str())) << console.Text();
}

// A folder the user may not write into: one error names the folder and the system's reason.
TEST_F(LocalFoldersTest, AnUnwritableDataFolderIsNamedOnceWithTheReason)
{
    const std::string parent = temporary / "read-only";
    ASSERT_TRUE(CreateDirectory(parent.c_str()));
    const std::string documents = parent + "/velto3d";
    ShellSetDocumentsPath(documents.c_str());
    chmod(parent.c_str(), 0555);
    // Root may write anywhere: there the folder is made and there is nothing to see.
    if (access(parent.c_str(), W_OK) == 0)
    {
        chmod(parent.c_str(), 0755);
        GTEST_SKIP() << "this user may write into a read-only folder";
    }
    TestConsoleCapture console;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetPersistentDataFolder(), "");
    chmod(parent.c_str(), 0755);
    EXPECT_EQ(console.Total(), 1) << console.Text();
    const std::string named = "'" + documents + "': Permission denied";
    EXPECT_TRUE(console.Contains(named.c_str())) << console.Text();
}
} // namespace
