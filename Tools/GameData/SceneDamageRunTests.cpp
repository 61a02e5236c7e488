// A golf bundle with a level file or an asset file missing or damaged, played headless as a user
// runs it: the title loads the play scene ("level0" with "sharedassets1.assets") after its logo;
// every level refers to "resources.assets". Each run ends with exit code 1 and one error naming the
// file and the reason: at start-up for the first scene's files, right after the frame of the
// failed load for the play scene's, instead of waiting on the title's "Loading" for good.
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace playerrun;

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

uint32_t LittleU32(const std::vector<char>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Where the level byte of the first stored type tree's root node lies in a little-endian file of
// the current format: after the header, the engine version, the build target, the type-tree flag,
// the type count, the first class (with a script hash for a script type), its type hash and the
// tree's two counts, 2 bytes into the node.
size_t FirstTreeRootLevel(const std::vector<char>& bytes)
{
    size_t at = 20;
    while (at < bytes.size() && bytes[at] != 0)
        ++at;
    at += 1 + 4 + 1 + 4;
    const int32_t classID = int32_t(LittleU32(bytes, at));
    at += 4 + (classID < 0 ? 16 : 0) + 16;
    return at + 8 + 2;
}

enum Damage
{
    kRemoved,
    kHeaderSize,   // 3 bytes of the stored file size
    kMetadataSize, // the metadata size set to all ones
    kTypeTree,     // the first tree's root one level down
    kCutInHalf,
};

void DamageFile(const std::string& path, Damage damage)
{
    if (damage == kRemoved)
    {
        ASSERT_TRUE(std::filesystem::remove(path)) << path;
        return;
    }
    std::vector<char> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 64u) << path;
    switch (damage)
    {
    case kHeaderSize:
        for (size_t i = 4; i < 7; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        break;
    case kMetadataSize:
        std::memset(bytes.data(), 0xff, 4);
        break;
    case kTypeTree:
    {
        const size_t level = FirstTreeRootLevel(bytes);
        ASSERT_LT(level, bytes.size());
        ASSERT_EQ(0, bytes[level]) << "the writer's layout moved";
        bytes[level] = 1;
        break;
    }
    case kCutInHalf:
        bytes.resize(bytes.size() / 2);
        break;
    default:
        break;
    }
    WriteBytes(path, bytes);
}

class SceneDamageRunTest : public BundleRunTest
{
protected:
    SceneDamageRunTest() : BundleRunTest("scene-damage") {}
    void SetUp() override
    {
        BundleRunTest::SetUp();
        // Past the tutorial: the title goes on to the play scene.
        FirstPlay();
    }
};
} // namespace

TEST_F(SceneDamageRunTest, AMissingOrDamagedLevelOrAssetFileEndsTheRunWith1NamingTheFile)
{
    struct Case
    {
        const char* file;
        Damage damage;
        // The logged error, from its start.
        const char* error;
        // Found at start-up (the first scene needs the file) rather than at the play scene's load.
        bool atStart;
    } cases[] = {
        {"level0", kRemoved, "The level file 'level0' could not be loaded: file not found", false},
        {"level0", kHeaderSize, "The level file 'level0' could not be loaded: it is cut short or damaged: its header gives ",
         false},
        {"level0", kTypeTree, "The level file 'level0' could not be loaded: the stored type tree of class ", false},
        {"level0", kCutInHalf, "The level file 'level0' could not be loaded: it is cut short or damaged: its header gives ",
         false},
        {"sharedassets1.assets", kRemoved,
         "The asset file 'sharedassets1.assets' of the level 'level0' could not be loaded: file not found", false},
        {"sharedassets1.assets", kMetadataSize,
         "The asset file 'sharedassets1.assets' of the level 'level0' could not be loaded: its header is damaged", false},
        {"resources.assets", kRemoved,
         "The asset file 'resources.assets' of the level 'mainData' could not be loaded: file not found", true},
        {"resources.assets", kCutInHalf,
         "The asset file 'resources.assets' of the level 'mainData' could not be loaded: it is cut short or damaged", true},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.file << " damage " << int(c.damage));
        // A copy of the bundle and the save per case: the damage of one does not carry over.
        const std::string work = m_Work + "/case" + std::to_string(i);
        std::filesystem::create_directories(work);
        std::filesystem::copy(m_Work + "/bundle", work + "/bundle", std::filesystem::copy_options::recursive);
        std::filesystem::copy(m_Work + "/config", work + "/config", std::filesystem::copy_options::recursive);
        DamageFile(work + "/bundle/Data/" + c.file, c.damage);
        if (HasFatalFailure())
            return;
        // The title hands over to the play scene about 7 seconds (some 220 frames) in.
        const ProcessRun run = PlayHeadless(work, VELTO_PLAYER_PROGRAM, 600, 100, "");
        EXPECT_EQ(1, run.exitCode) << run.output;
        const size_t error = run.output.find(c.error);
        ASSERT_NE(std::string::npos, error) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find(c.error, error + 1)) << "logged once\n" << run.output;
        // Only a level that is not in the build settings gets the build-settings text.
        EXPECT_EQ(std::string::npos, run.output.find("build settings")) << run.output;
        if (c.atStart)
        {
            EXPECT_NE(std::string::npos, run.output.find("The first scene cannot be loaded; quitting player.")) << run.output;
            continue;
        }
        // The run ends as a normal termination does, soon after the failed load, not at the
        // frame count.
        EXPECT_NE(std::string::npos, run.output.find("A level could not be loaded; quitting player.", error)) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("-> applicationWillTerminate()", error)) << run.output;
        EXPECT_TRUE(std::filesystem::exists(FramePath(work + "/frames", 100)));
        EXPECT_FALSE(std::filesystem::exists(FramePath(work + "/frames", 400)));
    }
}
