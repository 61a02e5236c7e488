// Tests of the build settings: level file names, scene lookups, hash lookups and the stored form.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// The oldest stored form a converting read meets: scenes and version only.
struct StoredScenesOnly
{
    // Gives the same root type name as the real class, so the generated tree passes for an older
    // BuildSettings.
    static const char* GetTypeString() { return "BuildSettings"; }
    std::vector<std::string> scenes;
    std::string version;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scenes, "scenes");
        // Fields are matched by the stored name, so the member may be called something else.
        transfer.Transfer(version, "m_Version");
    }
};

// Each test gets a freshly produced object, not yet awakened, and TearDown deletes it. A test that
// puts it into the manager table must take it out again first.
class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = Object::Produce<BuildSettings>();
        ASSERT_NE(m_Settings, nullptr);
    }
    void TearDown() override { DeleteObject(m_Settings); }

    BuildSettings* m_Settings = nullptr;
};

Hash128 HashOf(uint64_t first, uint64_t second)
{
    return Hash128(first, second);
}

TEST_F(BuildSettingsTest, Defaults)
{
    // Checks the constructor alone: Awake has not run, so levelPaths is still empty and
    // versionNumber comes from the default version.
    EXPECT_TRUE(m_Settings->hasRenderTexture && m_Settings->enableDynamicBatching && m_Settings->hasShadows &&
                m_Settings->hasSoftShadows && m_Settings->hasLocalLightShadows && m_Settings->isDebugBuild &&
                m_Settings->usesOnMouseEvents);
    EXPECT_FALSE(m_Settings->hasClusterRendering);
    EXPECT_EQ(m_Settings->m_Version, "1.6.0");
    EXPECT_EQ(m_Settings->versionNumber, int32_t(VersionStringToNumber("1.6.0")));
    EXPECT_TRUE(m_Settings->scenes.empty() && m_Settings->levelPaths.empty() && m_Settings->m_GraphicsAPIs.empty());
    EXPECT_STREQ(m_Settings->GetName(), "BuildSettings");

    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
    SetManagerPtrByIndex(kBuildSettingsSlot, m_Settings);
    EXPECT_EQ(&GetBuildSettings(), m_Settings);
    // Emptied again because TearDown deletes the object, and the table would otherwise keep a
    // pointer to it for the tests that follow.
    SetManagerPtrByIndex(kBuildSettingsSlot, nullptr);
}

TEST_F(BuildSettingsTest, AwakeDerivesLevelPathsAndTheVersionNumber)
{
    struct Case
    {
        std::vector<std::string> scenes;
        std::vector<std::string> levelPaths;
        // Kept apart from scenes because Awake adds an entry to an empty list: the first case goes
        // in with 0 scenes and comes out with 1.
        size_t sceneCount;
    } cases[] = {
        {{}, {"mainData"}, 1},
        {{"Title.scene"}, {"mainData"}, 1},
        {{"a.scene", "b.scene", "c.scene"}, {"mainData", "level0", "level1"}, 3},
    };
    for (const Case& c : cases)
    {
        // The same object serves all the cases, so an Awake that appended to levelPaths instead of
        // rebuilding it would fail from the second case on.
        m_Settings->scenes = c.scenes;
        m_Settings->Awake(kDidLoadFromDisk);
        EXPECT_EQ(m_Settings->levelPaths, c.levelPaths);
        EXPECT_EQ(m_Settings->scenes.size(), c.sceneCount);
        EXPECT_EQ(m_Settings->GetLevelCount(), int(c.sceneCount));
    }
    // No scenes: one unnamed scene behind "mainData".
    m_Settings->scenes.clear();
    m_Settings->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Settings->scenes, std::vector<std::string>{""});

    m_Settings->m_Version = "5.1.1p4";
    m_Settings->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Settings->versionNumber, int32_t(VersionStringToNumber("5.1.1p4")));
    // The same unsigned comparison that decides whether the player sends focus messages.
    EXPECT_GT(uint32_t(m_Settings->versionNumber), VersionStringToNumber("2.6.1f3"));
}

TEST_F(BuildSettingsTest, ScenesAreFoundByFileNameInAnyCase)
{
    // Two entries share a file name apart from case and folder, so a search for it must stop at
    // the first, index 1. The last entry has no extension to remove.
    m_Settings->scenes = {"Levels/Title.scene", "Levels/Stage2.scene", "Other/stage2.scene", "Levels/Stage10"};
    m_Settings->Awake(kDidLoadFromDisk);
    struct Case
    {
        // "Stage2.scene" and "Levels/Title" fail because the argument is compared as given,
        // against a file name without folder or extension.
        const char* name;
        int32_t index;
    } cases[] = {{"stage2", 1}, {"STAGE2", 1}, {"Stage2.scene", -1}, {"Stage10", 3}, {"title", 0},
                 {"Levels/Title", -1}, {"Missing", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(m_Settings->GetSceneIndex(c.name), c.index) << c.name;

    EXPECT_EQ(m_Settings->GetSceneName(1), "Stage2");
    EXPECT_EQ(m_Settings->GetSceneName(3), "Stage10");
    // Four scenes give the indices 0 to 3, so 4 is the first one past the end; it and -1 are the
    // two edges of the range check.
    EXPECT_EQ(m_Settings->GetSceneName(4), "");
    EXPECT_EQ(m_Settings->GetSceneName(-1), "");
    EXPECT_EQ(m_Settings->GetLevelPathName(3), "level2");
    EXPECT_EQ(m_Settings->GetLevelPathName(-1), "");
    EXPECT_EQ(m_Settings->GetLevelPathName(4), "");
}

TEST_F(BuildSettingsTest, HashLookups)
{
    // The last eight bytes compare as an unsigned number.
    const Hash128 low = HashOf(5, 1), high = HashOf(5, 0x8000000000000000ull);
    EXPECT_TRUE(ScriptHashLess(low, high));
    EXPECT_FALSE(ScriptHashLess(high, low));
    // The first word wins over the second, even when the second holds its largest value on the
    // smaller side.
    EXPECT_TRUE(ScriptHashLess(HashOf(1, 0xFFFFFFFFFFFFFFFFull), HashOf(2, 0)));
    // A hash is not less than itself, which the sort and the binary search both require of their
    // ordering.
    EXPECT_FALSE(ScriptHashLess(low, low));

    // Appended in ascending key order because no read takes place here, and so nothing sorts them
    // before the lookups.
    m_Settings->runtimeClassHashes.push_back(ClassHashPair{1, HashOf(11, 12)});
    m_Settings->runtimeClassHashes.push_back(ClassHashPair{114, HashOf(13, 14)});
    m_Settings->scriptHashes.push_back(ScriptHashPair{low, HashOf(21, 22)});
    m_Settings->scriptHashes.push_back(ScriptHashPair{high, HashOf(23, 24)});

    EXPECT_EQ(m_Settings->GetRuntimeClassHash(114), HashOf(13, 14));
    EXPECT_EQ(m_Settings->GetRuntimeClassHash(1), HashOf(11, 12));
    // The missing keys cover both ways to fail: 2 falls between 1 and 114, so the search stops on
    // a different key, while 500 runs off the end.
    EXPECT_EQ(m_Settings->GetRuntimeClassHash(2), Hash128());
    EXPECT_EQ(m_Settings->GetRuntimeClassHash(500), Hash128());
    EXPECT_EQ(m_Settings->GetScriptHash(high), HashOf(23, 24));
    EXPECT_EQ(m_Settings->GetScriptHash(low), HashOf(21, 22));
    // Falls between low and high: the first word matches both, the second neither.
    EXPECT_EQ(m_Settings->GetScriptHash(HashOf(5, 2)), Hash128());
}

TEST_F(BuildSettingsTest, StoredFormRoundTripsInBothByteOrders)
{
    m_Settings->scenes = {"Levels/Title.scene", "Levels/Stage1.scene"};
    m_Settings->preloadedPlugins = {"libsocial"};
    // These three differ from the constructor's values, so a field the read skipped would show up
    // as its default.
    m_Settings->hasShadows = false;
    m_Settings->usesOnMouseEvents = false;
    m_Settings->hasClusterRendering = true;
    m_Settings->m_Version = "5.1.1p4";
    // Stored out of order: read back sorted, so lookups still find them.
    m_Settings->runtimeClassHashes.push_back(ClassHashPair{114, HashOf(3, 4)});
    m_Settings->runtimeClassHashes.push_back(ClassHashPair{4, HashOf(1, 2)});
    // This key has the larger second word and is stored first, so the pair comes back in order
    // only if the read sorts with ScriptHashLess.
    m_Settings->scriptHashes.push_back(ScriptHashPair{HashOf(9, 0x8000000000000000ull), HashOf(7, 8)});
    m_Settings->scriptHashes.push_back(ScriptHashPair{HashOf(9, 1), HashOf(5, 6)});
    // Descending on purpose: this list holds an order of preference, and the read must leave it as
    // stored.
    m_Settings->m_GraphicsAPIs = {16, 11, 8};

    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Settings, tree, 0);
    Bytes bytes = WriteToBytes(*m_Settings);
    // The swapped copy is made with the help of the type tree, which tells how wide each value is;
    // the same content can then be read in the other byte order.
    Bytes swapped = SwappedCopy(tree, bytes);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        BuildSettings* read = Object::Produce<BuildSettings>();
        // Three stale entries against two stored ones: the read must replace the list, not add to
        // it or leave a remainder.
        read->scenes = {"stale", "stale", "stale"};
        if (swap)
            ReadFromBytes<StreamReadSwapped>(swapped, *read);
        else
            EXPECT_EQ(ReadFromBytes<StreamRead>(bytes, *read), bytes.size());
        // The level names and the version number are not in the stored bytes, so they can be
        // checked only after this call.
        read->Awake(kDidLoadFromDisk);
        EXPECT_EQ(read->scenes, m_Settings->scenes);
        EXPECT_EQ(read->levelPaths, (std::vector<std::string>{"mainData", "level0"}));
        EXPECT_EQ(read->preloadedPlugins, m_Settings->preloadedPlugins);
        EXPECT_TRUE(read->hasRenderTexture);
        EXPECT_FALSE(read->hasShadows);
        EXPECT_FALSE(read->usesOnMouseEvents);
        EXPECT_TRUE(read->hasClusterRendering);
        EXPECT_EQ(read->m_Version, "5.1.1p4");
        EXPECT_EQ(read->versionNumber, int32_t(VersionStringToNumber("5.1.1p4")));
        ASSERT_EQ(read->runtimeClassHashes.size(), 2u);
        // Class 4 was written after class 114, so finding it in front shows that the read sorted
        // the list.
        EXPECT_EQ(read->runtimeClassHashes[0].first, 4);
        EXPECT_EQ(read->GetRuntimeClassHash(114), HashOf(3, 4));
        EXPECT_EQ(read->GetScriptHash(HashOf(9, 1)), HashOf(5, 6));
        EXPECT_EQ(read->GetScriptHash(HashOf(9, 0x8000000000000000ull)), HashOf(7, 8));
        EXPECT_EQ(read->m_GraphicsAPIs, m_Settings->m_GraphicsAPIs);
        DeleteObject(read);
    }
}

TEST_F(BuildSettingsTest, StoredBooleansReadAnyNonZeroByteAsTrue)
{
    Bytes bytes = WriteToBytes(*m_Settings);
    // Two empty lists, then the switches from byte 8 on.
    ASSERT_GT(bytes.size(), 16u);
    // Each empty list takes four bytes for its count, which puts hasRenderTexture at byte 8 and
    // hasShadows, the next one stored, at byte 9. The value 0x6f is non-zero but not 1.
    bytes[8] = 0x6f;
    bytes[9] = 0;
    ReadFromBytes<StreamRead>(bytes, *m_Settings);
    EXPECT_TRUE(m_Settings->hasRenderTexture);
    EXPECT_FALSE(m_Settings->hasShadows);
    uint8_t copy;
    // Looks at the byte in memory, because testing the bool could hide a 0x6f copied straight in;
    // the read has to turn it into 1.
    memcpy(&copy, &m_Settings->hasRenderTexture, 1);
    EXPECT_EQ(copy, 1);
}

TEST_F(BuildSettingsTest, TypeTreeNamesTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Settings, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "BuildSettings");
    // The version that Transfer sets before it stores the first field.
    EXPECT_EQ(root.GetNode().m_Version, 2);
    // Listed in stored order, since the loop walks the children of the root one by one alongside
    // this table. A field moved in Transfer fails here.
    const char* const fields[][2] = {
        {"scenes", "vector"}, {"preloadedPlugins", "vector"}, {"hasRenderTexture", "bool"},
        {"hasShadows", "bool"}, {"hasSoftShadows", "bool"}, {"hasLocalLightShadows", "bool"},
        {"enableDynamicBatching", "bool"}, {"isDebugBuild", "bool"}, {"usesOnMouseEvents", "bool"},
        {"hasClusterRendering", "bool"}, {"m_Version", "string"}, {"runtimeClassHashes", "map"},
        {"scriptHashes", "map"}, {"m_GraphicsAPIs", "vector"},
    };
    TypeTreeIterator child = root.Children();
    for (const auto& field : fields)
    {
        // An assertion and not an expectation, so the test ends before it asks a missing node for
        // its name.
        ASSERT_FALSE(child.IsNull()) << field[0];
        EXPECT_STREQ(child.Name(), field[0]);
        EXPECT_STREQ(child.Type(), field[1]);
        child = child.Next();
    }
    // No child may be left over, which also shows that the derived levelPaths and versionNumber
    // stay out of the stored form.
    EXPECT_TRUE(child.IsNull());
    // The alignment flag belongs to the last switch only; on an earlier one it would put padding
    // between the single bytes.
    EXPECT_TRUE(FindTypeTreeNodeByPath(root, "hasClusterRendering").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_FALSE(FindTypeTreeNodeByPath(root, "usesOnMouseEvents").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "scenes.Array.data").Type(), "string");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_GraphicsAPIs.Array.data").Type(), "int");

    TypeTreeIterator pair = FindTypeTreeNodeByPath(root, "runtimeClassHashes.Array.data");
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ(pair.Type(), "pair");
    EXPECT_STREQ(FindTypeTreeNodeByPath(pair, "first").Type(), "int");
    TypeTreeIterator hash = FindTypeTreeNodeByPath(pair, "second");
    EXPECT_STREQ(hash.Type(), "Hash128");
    int bytes = 0;
    // The hash is stored as separately named bytes. The counter both builds the expected name,
    // from "bytes[0]" to "bytes[15]", and proves there are sixteen.
    for (TypeTreeIterator b = hash.Children(); !b.IsNull(); b = b.Next(), ++bytes)
    {
        EXPECT_EQ(std::string(b.Name()), "bytes[" + std::to_string(bytes) + "]");
        EXPECT_STREQ(b.Type(), "UInt8");
        EXPECT_EQ(b.GetNode().m_ByteSize, 1);
    }
    EXPECT_EQ(bytes, 16);
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "scriptHashes.Array.data.first").Type(), "Hash128");
}

TEST_F(BuildSettingsTest, ConvertingReadKeepsTheDefaultsOfMissingFields)
{
    StoredScenesOnly stored;
    stored.scenes = {"A.scene", "B.scene"};
    stored.version = "4.6.1f1";
    TypeTree tree;
    // The tree describes the two-field form, and the converting read goes by it to find which
    // fields of the real class are present.
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    // The list is empty by default, so a non-empty value set beforehand shows that the read leaves
    // a missing field alone and does not clear it.
    m_Settings->m_GraphicsAPIs = {8};
    BlockedByteStream stream(bytes);
    ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
    // The reader has to be set to the start of the bytes before the object is read.
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    ConvertingReadObject(*m_Settings, transfer);
    m_Settings->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Settings->scenes, stored.scenes);
    EXPECT_EQ(m_Settings->m_Version, "4.6.1f1");
    // Neither switch is in the stored data, so both still have their constructor values.
    EXPECT_TRUE(m_Settings->hasRenderTexture && m_Settings->usesOnMouseEvents);
    EXPECT_FALSE(m_Settings->hasClusterRendering);
    EXPECT_EQ(m_Settings->m_GraphicsAPIs, std::vector<int32_t>{8});
    // Derived by Awake from the two scenes that were read; index 1 is the second of them.
    EXPECT_EQ(m_Settings->GetLevelPathName(1), "level0");
}
} // namespace
