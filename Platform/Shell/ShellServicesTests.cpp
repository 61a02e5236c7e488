// Settings file, user defaults and player preferences, device facts and platform services of the
// shell stand-in.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Shell/PlatformServices.h"
#include "Platform/Shell/PlayerPrefs.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellSettings.h"
#include "Platform/Shell/ShellUserDefaults.h"
#include "Platform/Shell/SystemFontIndex.h"
#include "Runtime/Files/ShellFolders.h"

namespace
{
// Parse returns how many lines it could not take as a pair: here "not a pair" and "= no key",
// while the comment line is not counted. A value such as 12x still makes a pair and only fails
// when read as a number.
TEST(ShellSettingsTest, LinesGiveTrimmedPairsAndTypedLookupsFallBack)
{
    const std::string text = "# comment\n CFBundleIdentifier = com.example.golf \r\nnot a pair\n= no key\n"
                             "Count = 12\nBad = 12x\nHuge = 99999999999\nFlag = Yes\nOff = false\nOther = maybe\n"
                             "List = a, b,, c \nCount = 13";
    ShellSettings settings;
    EXPECT_EQ(2, settings.Parse(text.data(), text.size()));
    EXPECT_EQ("com.example.golf", settings.GetString("CFBundleIdentifier"));
    // The key appears twice, as 12 and then 13, and the later line wins.
    EXPECT_EQ(13, settings.GetInt("Count", -1));
    // 12x is not read as 12, and 99999999999 does not fit in 32 bits; both give the default, just
    // as a missing key does.
    EXPECT_EQ(-1, settings.GetInt("Bad", -1));
    EXPECT_EQ(-1, settings.GetInt("Huge", -1));
    EXPECT_EQ(-1, settings.GetInt("Missing", -1));
    EXPECT_TRUE(settings.GetBool("Flag", false));
    EXPECT_FALSE(settings.GetBool("Off", true));
    EXPECT_TRUE(settings.GetBool("Other", true));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), settings.GetList("List"));
    EXPECT_FALSE(settings.Has("# comment"));
}

// Points the process-wide defaults store at a file in a fresh temporary folder, so that tests
// share neither each other's values nor a user's.
class PreferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velto-shell-prefs-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        m_Path = m_Folder + "/config/velto3d/com.example.golf.prefs";
        ShellUserDefaults::Standard().SetPath(m_Path);
    }
    void TearDown() override
    {
        // The store outlives the test, so it is pointed away from the test's file before the
        // folder is deleted.
        ShellUserDefaults::Standard().SetPath(m_Folder + "/unused.prefs");
        std::filesystem::remove_all(m_Folder);
    }
    std::string m_Folder;
    std::string m_Path;
};

TEST_F(PreferencesTest, AtSignsAndUnderscoresNameOneEntry)
{
    PlayerPrefsSetInt("a@b", 7);
    EXPECT_EQ(7, PlayerPrefsGetInt("a_b", 0));
    EXPECT_TRUE(PlayerPrefsHasKey("a@b"));
    PlayerPrefsDeleteKey("a_b");
    EXPECT_FALSE(PlayerPrefsHasKey("a@b"));
}

TEST_F(PreferencesTest, EachGetterReturnsOnlyItsOwnTypeElseTheDefault)
{
    PlayerPrefsSetInt("int", 3);
    PlayerPrefsSetFloat("float", 2.5f);
    PlayerPrefsSetString("string", "text");
    ShellUserDefaults::Standard().SetDouble("double", 0.25);
    // A stored 3 is not converted to 3.0, nor 2.5 to an integer. The double further down is the
    // exception: the float getter accepts it.
    EXPECT_FLOAT_EQ(-1.0f, PlayerPrefsGetFloat("int", -1.0f));
    EXPECT_EQ(-1, PlayerPrefsGetInt("float", -1));
    EXPECT_EQ("d", PlayerPrefsGetString("int", "d"));
    EXPECT_EQ(-1, PlayerPrefsGetInt("string", -1));
    EXPECT_FLOAT_EQ(0.25f, PlayerPrefsGetFloat("double", 0.0f));
    EXPECT_EQ(-1, PlayerPrefsGetInt("missing", -1));
    for (const char* key : {"int", "float", "string", "double"})
        EXPECT_TRUE(PlayerPrefsHasKey(key)) << key;
    // A 64-bit integer reads back as its low 32 bits.
    ShellUserDefaults::Standard().SetInteger("wide", (int64_t(1) << 32) + 5);
    EXPECT_EQ(5, PlayerPrefsGetInt("wide", 0));
}

TEST_F(PreferencesTest, YesNoPreferencesAreStringsAndOtherTextGivesTheDefault)
{
    SetPrefBool("sound", true);
    EXPECT_EQ("yes", GetPrefString("sound"));
    EXPECT_TRUE(GetPrefBool("sound", false));
    SetPrefBool("sound", false);
    EXPECT_FALSE(GetPrefBool("sound", true));
    SetPrefString("sound", "YES");
    // Case matters: "YES" is not "yes", so the default passed in, false, comes back. The integer 1
    // below is no string and gives its default too.
    EXPECT_FALSE(GetPrefBool("sound", false));
    EXPECT_TRUE(GetPrefBool("missing", true));
    PlayerPrefsSetInt("number", 1);
    EXPECT_TRUE(GetPrefBool("number", true));
}

// Tabs and line ends separate fields and entries in the file, and the backslash starts an escape,
// so a key and a value holding them only come back if they are escaped on writing and unescaped on
// reading.
TEST_F(PreferencesTest, SavedValuesKeepTheirTypesAcrossAReadOfTheFile)
{
    PlayerPrefsSetInt("score", -42);
    PlayerPrefsSetFloat("volume", 0.1f);
    PlayerPrefsSetString("name\twith\ntabs\\", "line\none\ttab\\");
    EXPECT_FALSE(std::filesystem::exists(m_Path));
    ASSERT_TRUE(PlayerPrefsSave());
    ASSERT_TRUE(std::filesystem::exists(m_Path));
    // Setting the path again forgets what is in memory: the reads come from the file.
    ShellUserDefaults::Standard().SetPath(m_Path);
    EXPECT_EQ(-42, PlayerPrefsGetInt("score", 0));
    EXPECT_EQ(0.1f, PlayerPrefsGetFloat("volume", 0.0f));
    EXPECT_EQ(-1, PlayerPrefsGetInt("volume", -1));
    EXPECT_EQ("line\none\ttab\\", PlayerPrefsGetString("name\twith\ntabs\\"));
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Windows line ends are line ends; lines that are not entries (a bad number, an unknown type, a
// bad escape, a zero byte, a note) stay in the file as they were, and nothing is written while no
// value changed.
TEST_F(PreferencesTest, LinesThatCannotBeReadAreKeptAndTheFileIsWrittenOnlyOnAChange)
{
    // The explicit length of 21 is what carries the zero byte and the text after it; built from
    // the plain literal, the string would end at "before". The last "\r\n" is an empty line, which
    // has to be kept too.
    const std::string bad = std::string("q\tbad\tfive\r\nx\tkind\t1\r\ns\tescape\t\\q\nno tabs at all\r\n") +
                            std::string("s\tzero\tbefore\0after\r\n", 21) + "\r\n";
    // Numbers are written as hexadecimal floats, which name their bits exactly: 0x1.99999ap-4 is
    // 0.1f and 0x1p-1074 the smallest positive double. The last line has no line end and must be
    // read all the same.
    const std::string file = "q\tgood\t5\r\n" + bad + "f\tratio\t0x1.99999ap-4\r\ns\tname\tgolf\r\nd\ttiny\t0x1p-1074";
    WriteFile(m_Path, file);
    ShellUserDefaults::Standard().SetPath(m_Path);
    EXPECT_EQ(5, PlayerPrefsGetInt("good", 0));
    EXPECT_EQ(0.1f, PlayerPrefsGetFloat("ratio", 0.0f));
    EXPECT_EQ("golf", PlayerPrefsGetString("name"));
    EXPECT_EQ(0x1p-1074, ShellUserDefaults::Standard().ValueForKey("tiny")->number);
    for (const char* key : {"bad", "kind", "escape", "zero"})
        EXPECT_FALSE(PlayerPrefsHasKey(key)) << key;

    // Setting what is stored already is no change.
    PlayerPrefsSetInt("good", 5);
    SetPrefString("name", "golf");
    EXPECT_TRUE(PlayerPrefsSave());
    // Equal to the byte, Windows line ends included, which a rewrite would have turned into plain
    // ones on the readable entries.
    EXPECT_EQ(file, ReadFile(m_Path));

    PlayerPrefsSetInt("good", 6);
    ASSERT_TRUE(PlayerPrefsSave());
    const std::string written = ReadFile(m_Path);
    EXPECT_NE(std::string::npos, written.find(bad)) << written;
    ShellUserDefaults::Standard().SetPath(m_Path);
    EXPECT_EQ(6, PlayerPrefsGetInt("good", 0));
    EXPECT_EQ(0.1f, PlayerPrefsGetFloat("ratio", 0.0f));
    EXPECT_EQ(0x1p-1074, ShellUserDefaults::Standard().ValueForKey("tiny")->number);
    PlayerPrefsDeleteKey("name");
    ASSERT_TRUE(PlayerPrefsSave());
    // A rewrite puts the readable entries first, with plain line ends, and then the unread lines
    // untouched. The number of tiny is spelled differently but is the same: thirteen hex digits
    // after the point make 2^-52, and 2^-52 * 2^-1022 = 2^-1074.
    EXPECT_EQ("q\tgood\t6\nf\tratio\t0x1.99999ap-4\nd\ttiny\t0x0.0000000000001p-1022\n" + bad, ReadFile(m_Path));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(std::filesystem::path(m_Path).parent_path()),
                               std::filesystem::directory_iterator()))
        << "no temporary file left";
}

TEST_F(PreferencesTest, NumbersComeBackWithTheirExactBits)
{
    const double doubles[] = {0.1, -0.0, 0x1p-1074, 1.7976931348623157e308, -3.5, INFINITY, -INFINITY};
    const float floats[] = {0.1f, -0.0f, 0x1p-149f, 3.4028235e38f, 1.0f / 3.0f};
    for (size_t i = 0; i < std::size(doubles); ++i)
        ShellUserDefaults::Standard().SetDouble("d" + std::to_string(i), doubles[i]);
    for (size_t i = 0; i < std::size(floats); ++i)
        PlayerPrefsSetFloat(("f" + std::to_string(i)).c_str(), floats[i]);
    PlayerPrefsSetInt("low", INT32_MIN);
    ShellUserDefaults::Standard().SetInteger("wide", INT64_MIN);
    ASSERT_TRUE(PlayerPrefsSave());
    ShellUserDefaults::Standard().SetPath(m_Path);
    for (size_t i = 0; i < std::size(doubles); ++i)
    {
        const ShellDefaultsValue* value = ShellUserDefaults::Standard().ValueForKey("d" + std::to_string(i));
        ASSERT_NE(nullptr, value) << i;
        // Bits are compared rather than values, since -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(0, std::memcmp(&doubles[i], &value->number, sizeof(double))) << doubles[i];
    }
    for (size_t i = 0; i < std::size(floats); ++i)
    {
        const float read = PlayerPrefsGetFloat(("f" + std::to_string(i)).c_str(), 1.0f);
        EXPECT_EQ(0, std::memcmp(&floats[i], &read, sizeof(float))) << floats[i];
    }
    EXPECT_EQ(INT32_MIN, PlayerPrefsGetInt("low", 0));
    EXPECT_EQ(INT64_MIN, ShellUserDefaults::Standard().ValueForKey("wide")->integer);
}

TEST_F(PreferencesTest, AStringWithAZeroByteIsRefusedAndTheStoredValueKept)
{
    PlayerPrefsSetString("name", "before");
    // The length is given so that the zero byte is part of the string. A line holding one cannot
    // be read back from the file, so the setter returns false and leaves the old value.
    EXPECT_FALSE(PlayerPrefsSetString("name", std::string("a\0b", 3)));
    EXPECT_EQ("before", PlayerPrefsGetString("name"));
    // A carriage return at the end of the value would sit right before the line end and look like
    // part of a Windows one, unless it is escaped.
    EXPECT_TRUE(PlayerPrefsSetString("name", "line\rend\r"));
    ASSERT_TRUE(PlayerPrefsSave());
    ShellUserDefaults::Standard().SetPath(m_Path);
    EXPECT_EQ("line\rend\r", PlayerPrefsGetString("name"));
}

// Each saves through a temporary file of its own: neither ever fails, and the file is whole.
TEST_F(PreferencesTest, TwoStoresSavingOneFileAtOnceKeepEachOthersKeys)
{
    ShellUserDefaults first, second;
    first.SetPath(m_Path);
    second.SetPath(m_Path);
    // Both read the file before either writes: each holds only its own key until it saves.
    EXPECT_EQ(nullptr, first.ValueForKey("second"));
    EXPECT_EQ(nullptr, second.ValueForKey("first"));
    std::atomic<int> failures{0};
    // Each thread has a store of its own, so besides the failure count the file is all they share.
    // Failures are counted in an atomic and checked after the joins.
    auto save = [&](ShellUserDefaults& defaults, const char* key) {
        for (int i = 0; i < 200; ++i)
        {
            defaults.SetInteger(key, i);
            if (!defaults.Synchronize())
                ++failures;
        }
    };
    std::thread a(save, std::ref(first), "first");
    std::thread b(save, std::ref(second), "second");
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());
    std::map<std::string, ShellDefaultsValue> values;
    const std::string text = ReadFile(m_Path);
    EXPECT_EQ(0, ShellUserDefaults::ParseText(text.data(), text.size(), values)) << text;
    ASSERT_EQ(2u, values.size()) << text;
    // The loops end at 199; a save that wrote back an old copy of the other's key would leave a
    // smaller number or none.
    EXPECT_EQ(199, values["first"].integer);
    EXPECT_EQ(199, values["second"].integer);
    // A save brings in what the other wrote.
    first.SetInteger("first", 200);
    ASSERT_TRUE(first.Synchronize());
    ASSERT_NE(nullptr, first.ValueForKey("second"));
    EXPECT_EQ(199, first.ValueForKey("second")->integer);
}

// Twenty players launched at once on one file: each raises the launch counter, sets a key of its
// own and removes a key they all read; none of their changes is lost.
TEST_F(PreferencesTest, TwentyConcurrentPlayersEachCountAndKeepTheirKeys)
{
    {
        ShellUserDefaults seed;
        seed.SetPath(m_Path);
        seed.SetInteger("shared", 7);
        seed.SetString("untouched", "as it was");
        ASSERT_TRUE(seed.Synchronize());
    }
    constexpr int kPlayers = 20;
    // Each player says on `ready` that it has read the file, then waits for `start` to close.
    int start[2], ready[2];
    ASSERT_EQ(0, pipe(start));
    ASSERT_EQ(0, pipe(ready));
    std::vector<pid_t> players;
    for (int i = 0; i < kPlayers; ++i)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // The player must drop its own copy of the write end: the read below returns 0 only
            // when no process holds that end open any more.
            close(start[1]);
            close(ready[0]);
            ShellUserDefaults defaults;
            defaults.SetPath(m_Path);
            // Every player reads the file before any writes.
            bool ok = defaults.ValueForKey("shared") != nullptr;
            char byte = 1;
            ok = write(ready[1], &byte, 1) == 1 && ok;
            // Blocks until the parent closes its end of start; end of file, not a byte, is the
            // signal, so one close wakes all players.
            ok = read(start[0], &byte, 1) == 0 && ok;
            // An addition rather than a set: each player read the file before LaunchCount was in
            // it, so each would otherwise write 1.
            defaults.AddInteger("LaunchCount", 1);
            defaults.SetInteger("player" + std::to_string(i), i);
            defaults.RemoveObject("shared");
            ok = defaults.Synchronize() && ok;
            // _exit leaves at once, without running the exit handlers or flushing the output
            // buffers copied from the test process.
            _exit(ok ? 0 : 1);
        }
        players.push_back(pid);
    }
    // Once all have read, closing the pipe lets them all go at once.
    close(ready[1]);
    for (int i = 0; i < kPlayers; ++i)
    {
        char byte;
        ASSERT_EQ(1, read(ready[0], &byte, 1)) << "player " << i << " did not read the file";
    }
    close(ready[0]);
    close(start[0]);
    // The players' signal to go: with this the last write end of start is closed.
    close(start[1]);
    for (pid_t pid : players)
    {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::map<std::string, ShellDefaultsValue> values;
    const std::string text = ReadFile(m_Path);
    EXPECT_EQ(0, ShellUserDefaults::ParseText(text.data(), text.size(), values)) << text;
    EXPECT_EQ(20, values["LaunchCount"].integer) << text;
    // A player saving just its own view of the file would wipe out the keys that others had saved
    // after its read.
    for (int i = 0; i < kPlayers; ++i)
        EXPECT_EQ(i, values["player" + std::to_string(i)].integer) << i;
    EXPECT_EQ(0u, values.count("shared"));
    EXPECT_EQ("as it was", values["untouched"].text);
}

// Additions wait as amounts until the save adds them to what the file then holds. The second store
// saves 5; the first, which has added 1 + 1 = 2 without seeing that, brings the file to 5 + 2 = 7.
// A set carries its value instead, so the later 3 replaces the 1.
TEST_F(PreferencesTest, AnAdditionIsMergedAsOneAndASetAfterItWins)
{
    ShellUserDefaults first, second;
    first.SetPath(m_Path);
    second.SetPath(m_Path);
    EXPECT_EQ(1, first.AddInteger("count", 1));
    EXPECT_EQ(2, first.AddInteger("count", 1));
    EXPECT_EQ(5, second.AddInteger("count", 5));
    second.SetInteger("absolute", 1);
    ASSERT_TRUE(second.Synchronize());
    first.SetInteger("absolute", 3);
    ASSERT_TRUE(first.Synchronize());
    EXPECT_EQ(7, first.ValueForKey("count")->integer);
    EXPECT_EQ(3, first.ValueForKey("absolute")->integer);
    // A set after an addition is a set; a string in the way counts as 0.
    second.SetString("count", "text");
    ASSERT_TRUE(second.Synchronize());
    EXPECT_EQ(1, first.AddInteger("count", 1) - 7);
    // The set discards the waiting addition of 1: 40 + 2 = 42 goes into the file, whatever is
    // there.
    first.SetInteger("count", 40);
    first.AddInteger("count", 2);
    ASSERT_TRUE(first.Synchronize());
    EXPECT_EQ(42, first.ValueForKey("count")->integer);
}

TEST_F(PreferencesTest, AnUnwritableOrUnreadableFileReportsFailureAndKeepsTheValues)
{
    ShellUserDefaults::Standard().SetPath("/proc/velto-cannot-write/player.prefs");
    PlayerPrefsSetInt("kept", 1);
    EXPECT_FALSE(PlayerPrefsSave());
    EXPECT_EQ(1, PlayerPrefsGetInt("kept", 0));
    // What cannot be read is not written over.
    std::filesystem::create_directories(m_Path);
    ShellUserDefaults::Standard().SetPath(m_Path);
    PlayerPrefsSetInt("kept", 1);
    // A folder stands where the file should be: it cannot be read as one, and the save then
    // refuses instead of putting a new file in its place.
    EXPECT_FALSE(PlayerPrefsSave());
    EXPECT_TRUE(std::filesystem::is_directory(m_Path));
}

TEST(ShellDeviceTest, ModelsGiveTheirGenerationAndDensity)
{
    // iPhone2,2 and iPhone8,1 both give 10001, so that number stands for no single model, yet it
    // still has a density. x86_64 gives generation 0, for which the fallback passed in, -1, comes
    // back.
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    } cases[] = {
        {"iPhone2,1", 3, 163},   {"iPhone2,2", 10001, 326}, {"iPhone5,2", 13, 326}, {"iPhone5,3", 17, 326},
        {"iPhone7,2", 21, 326},  {"iPhone7,1", 22, 401},    {"iPhone8,1", 10001, 326}, {"iPod4,1", 9, 326},
        {"iPad2,4", 10, 132},    {"iPad2,5", 15, 163},      {"iPad4,3", 19, 264},   {"iPad4,5", 20, 326},
        {"iPad4,7", 23, 326},    {"iPad5,1", 10002, 264},   {"iPad5,3", 24, 264},   {"iPod9,1", 10003, 326},
        {"x86_64", 0, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.generation, DeviceGenerationForModel(c.model)) << c.model;
        EXPECT_EQ(c.dpi, ScreenDPIForGeneration(c.generation, -1.0f)) << c.model;
    }
}

TEST(ShellDeviceTest, FactsComeFromTheBundleSettingsAndAnUnknownModelIsAskedAgain)
{
    ShellSettings info;
    info.Set("DeviceModel", "x86_64");
    info.Set("DeviceSystemName", "Linux");
    info.Set("DeviceSystemVersion", "7.1.2");
    ShellBundle::Main().SetInfoForTests(info);
    ShellResetDeviceInfoForTests();
    EXPECT_STREQ("x86_64", ShellGetDeviceModel());
    EXPECT_EQ(0, ShellGetDeviceGeneration());
    EXPECT_EQ(-1.0f, ShellGetScreenDPI());
    EXPECT_EQ("Linux 7.1.2", GetOperatingSystemDescription());
    // The model is kept; the generation, being 0, is worked out again from it.
    ShellResetDeviceInfoForTests();
    info.Set("DeviceModel", "iPhone5,2");
    ShellBundle::Main().SetInfoForTests(info);
    EXPECT_EQ(13, ShellGetDeviceGeneration());
    EXPECT_EQ(326.0f, ShellGetScreenDPI());
    info.Set("DeviceModel", "iPad4,7");
    ShellBundle::Main().SetInfoForTests(info);
    // iPad4,7 would be 23, but a generation that is not 0 is kept once worked out.
    EXPECT_EQ(13, ShellGetDeviceGeneration());
    // Without a setting the identifier is a UUID of the machine and bundle, never the machine's own.
    ShellResetDeviceInfoForTests();
    // The form of the identifier is checked only when there is one, as the call may return null.
    if (const char* vendor = ShellGetVendorIdentifier())
    {
        EXPECT_EQ(36u, std::strlen(vendor));
        EXPECT_EQ('-', vendor[8]);
        EXPECT_STREQ(vendor, ShellGetDeviceUniqueIdentifier());
        ShellResetDeviceInfoForTests();
    }
    info.Set("DeviceIdentifierForVendor", "0A1B");
    ShellBundle::Main().SetInfoForTests(info);
    EXPECT_STREQ("0A1B", ShellGetDeviceUniqueIdentifier());
    EXPECT_EQ(0, GetInstallMode());
    // Bundle settings and cached facts are both shared by the process, so both are put back for
    // later tests.
    ShellBundle::Main().Reload();
    ShellResetDeviceInfoForTests();
}

TEST(ShellBundleTest, TheVersionPrefersCFBundleVersionAndResourcesMustExist)
{
    ShellSettings info;
    info.Set("CFBundleShortVersionString", "1.2");
    ShellBundle::Main().SetInfoForTests(info);
    EXPECT_EQ("1.2", ShellBundle::Main().GetVersion());
    info.Set("CFBundleVersion", "1.2.7");
    info.Set("CFBundleIdentifier", "com.example.golf");
    ShellBundle::Main().SetInfoForTests(info);
    EXPECT_EQ("1.2.7", ShellBundle::Main().GetVersion());
    EXPECT_EQ("com.example.golf", ShellBundle::Main().GetBundleIdentifier());
    EXPECT_EQ("", ShellBundle::Main().PathForResource("embedded", "mobileprovision"));
    ShellBundle::Main().Reload();
    EXPECT_EQ("", ShellBundle::Main().GetVersion());
    const char* library = ShellGetLibraryPath();
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(std::string(ShellGetDocumentsPath()) + "/Library", library);
}

TEST(ShellDeviceTest, TargetResolutionSettingsScaleOrFixTheSize)
{
    struct Case
    {
        // Settings 3 and 4 scale by generation: with 3, 640 * 0.6 = 384 for generation 8 but 640 *
        // 0.75 = 480 for 13. Setting 7 is a fixed size, as 768 by 1024 does not have the shape of
        // 640 by 960. Settings 0 and 9 leave the size as it was.
        int setting, generation, width, height;
    } cases[] = {{3, 8, 384, 576}, {3, 13, 480, 720}, {4, 8, 512, 768}, {4, 13, 640, 960},
                 {5, 8, 320, 480}, {6, 8, 640, 960}, {7, 8, 768, 1024}, {0, 8, 640, 960}, {9, 8, 640, 960}};
    for (const Case& c : cases)
    {
        int width = 0, height = 0;
        ShellComputeTargetResolution(c.setting, c.generation, 640, 960, width, height);
        EXPECT_EQ(c.width, width) << c.setting << " " << c.generation;
        EXPECT_EQ(c.height, height) << c.setting << " " << c.generation;
    }
}

TEST(ShellDeviceTest, VersionsCompareNumericallyForTheStartUpFlags)
{
    // Parts compare as numbers, so 10 is above 2 and 02 equals 2. When all shared parts match, the
    // string with fewer parts is the lower: 7 comes before 7.0.
    EXPECT_EQ(1, CompareVersionStrings("8.10", "8.2"));
    EXPECT_EQ(0, CompareVersionStrings("8.02", "8.2"));
    EXPECT_EQ(-1, CompareVersionStrings("7", "7.0"));
    const ShellVersionFlags flags = ComputeShellVersionFlags("8.0.2");
    EXPECT_TRUE(flags.atLeast70);
    EXPECT_TRUE(flags.atLeast80);
    EXPECT_FALSE(flags.atLeast81);
    EXPECT_FALSE(flags.atLeast82);
    EXPECT_FALSE(ComputeShellVersionFlags("6.1").atLeast70);
}

TEST(PlatformServicesTest, ReachabilityFlagsAndSmallServices)
{
    // 2 alone gives 2, and adding 4 turns that into 0. With 0x40000 beside the 2 the answer is 1,
    // whether or not 4 is set.
    EXPECT_EQ(0, InternetReachabilityForFlags(0));
    EXPECT_EQ(0, InternetReachabilityForFlags(4));
    EXPECT_EQ(2, InternetReachabilityForFlags(2));
    EXPECT_EQ(0, InternetReachabilityForFlags(2 | 4));
    EXPECT_EQ(1, InternetReachabilityForFlags(2 | 4 | 0x40000));
    EXPECT_EQ(1, InternetReachabilityForFlags(2 | 0x40000));
    std::string text = "Hello WORLD \xc3\x84";
    ToLowerAsciiInPlace(text);
    EXPECT_EQ("hello world \xc3\x84", text);
    EXPECT_STREQ(".LastResort", ShellGetFallbackFontNames()[5]);
    EXPECT_STREQ("DejaVu Sans", ShellGetFallbackFontNames()[6]);
    // A null ends the list, so callers can walk it without a count.
    EXPECT_EQ(nullptr, ShellGetFallbackFontNames()[7]);
    SetIdleTimerEnabled(false);
    EXPECT_FALSE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());
}
// The installed DejaVu files (fonts-dejavu-core) are found by family and style; the bundle's
// setting comes first; names that are no installed family, paths among them, find nothing.
TEST(PlatformServicesTest, SystemFontsAreFoundByFamilyAndStyle)
{
    const auto endsWith = [](const std::string& path, const char* tail) {
        // The size is checked first, because the unsigned subtraction would wrap round for a path
        // shorter than the tail.
        return path.size() >= strlen(tail) && path.compare(path.size() - strlen(tail), std::string::npos, tail) == 0;
    };
    EXPECT_PRED2(endsWith, GetSystemFontPath("DejaVu Sans"), "/dejavu/DejaVuSans.ttf");
    EXPECT_PRED2(endsWith, GetSystemFontPath("DejaVu Sans", true), "/dejavu/DejaVuSans-Bold.ttf");
    EXPECT_PRED2(endsWith, GetSystemFontPath("DejaVu Sans Mono"), "/dejavu/DejaVuSansMono.ttf");
    // Family names match with their case, and a path finds nothing even when it leads to an
    // installed font file.
    for (const char* unknown : {"No Such Font", "dejavu sans", "", "../truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        EXPECT_EQ("", GetSystemFontPath(unknown)) << unknown;
    EXPECT_EQ("", GetSystemFontPath(nullptr));

    ShellSettings info;
    info.Set("Font.DejaVu Sans", "/bundle/Fonts/Own.ttf");
    ShellBundle::Main().SetInfoForTests(info);
    // The setting has no style in its key, so it is used for bold as well.
    EXPECT_EQ("/bundle/Fonts/Own.ttf", GetSystemFontPath("DejaVu Sans", true));
    ShellBundle::Main().Reload();
}

TEST(SystemFontIndexTest, AMissingFolderIndexesNothing)
{
    SystemFontIndex index;
    // A folder that does not exist is no error: Build leaves an empty index, which can still be
    // searched.
    index.Build("/nonexistent/velto-fonts");
    EXPECT_EQ(0u, index.Size());
    EXPECT_EQ("", index.Find("DejaVu Sans", 0));
}
} // namespace
