// Tests of the tag manager: the built-in state, duplicate registrations, sorting layers and the stored forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// The text is copied into a string, so a record stays readable after the hook has returned.
struct Logged
{
    std::string text;
    LogType type;
    int32_t instanceID;
};
// The hook is a plain function with no context argument, so its records have to go into a global.
// SetUp empties it, which keeps one test's messages out of the next.
std::vector<Logged> g_Logged;

void CaptureLog(const char* message, std::string&, std::string&, int, std::string&, int&, uint32_t mode,
                int32_t instanceID)
{
    g_Logged.push_back(Logged{message, LogTypeForMode(mode), instanceID});
}

// The stored layout of a tag manager, in either version, built by hand.
struct StoredTagManager
{
    static const char* GetTypeString() { return "TagManager"; }
    // The version picks the layout in Transfer as well as the number that is stored, so one struct
    // can play both the old and the current form.
    int32_t version = 2;
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    std::vector<SortingLayerEntry> sortingLayers;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(tags, "tags", 2048);
        if (version >= 2)
            transfer.Transfer(layers, "layers", 2048);
        else
        {
            // Each layer has its own static buffer, so all 32 field names stay distinct and valid
            // after Transfer returns. The format strings must match those in
            // TransferLayersVersion1, because a converting read finds the fields by name.
            static char names[kLayerCount][64];
            // The loop indexes every layer, so a shorter list has to be brought up to 32 first.
            // The names added are empty.
            layers.resize(kLayerCount);
            for (int i = 0; i < kLayerCount; ++i)
            {
                snprintf(names[i], sizeof(names[i]), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
                transfer.Transfer(layers[size_t(i)], names[i]);
            }
        }
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

class TagManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Logged.clear();
        // The manager is deliberately left without a Reset, so each test begins with empty maps
        // and picks its own way of filling them.
        m_Manager = Object::Produce<TagManager>(MemoryLabel::BaseObject);
        ASSERT_NE(m_Manager, nullptr);
        // The hook goes in after the manager is made, so g_Logged holds only what the test itself
        // causes.
        SetLogPreprocessHook(&CaptureLog);
    }
    void TearDown() override
    {
        // The hook is removed before the manager is deleted, so messages from the deletion are not
        // recorded and no later test inherits the hook.
        SetLogPreprocessHook(nullptr);
        DeleteObject(m_Manager);
    }

    // A plain stream read gets the bytes without a description of their layout, so this helper
    // suits only data in the current version. Older data has to go through ConvertStored.
    void ReadStored(StoredTagManager& stored)
    {
        Bytes bytes = WriteToBytes(stored);
        ReadFromBytes<StreamRead>(bytes, *m_Manager);
    }
    // The type tree is generated from the same stored value as the bytes, so it describes exactly
    // the layout that was written, including its version. That description is what lets the reader
    // recognise version 1 and look fields up by name.
    void ConvertStored(StoredTagManager& stored)
    {
        TypeTree tree;
        GenerateTree(stored, tree);
        Bytes bytes = WriteToBytes(stored);
        BlockedByteStream stream(bytes);
        ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        transfer.TransferWithTypeString(*m_Manager, "Base", "TagManager");
    }

    TagManager* m_Manager = nullptr;
};

TEST_F(TagManagerTest, ACreatedManagerKnowsNoNamesUntilReset)
{
    EXPECT_EQ(m_Manager->StringToTag("Untagged"), -1);
    EXPECT_EQ(m_Manager->StringToLayer("Default"), -1);
    EXPECT_EQ(m_Manager->TagToString(0), "");
    EXPECT_EQ(m_Manager->LayerToString(0), "");
    EXPECT_EQ(m_Manager->GetSortingLayerCount(), 0);
    EXPECT_EQ(m_Manager->GetSortingLayerValue(5), 0);
    EXPECT_TRUE(m_Manager->IsExcludedFromDependencyScan());
    EXPECT_STREQ(m_Manager->GetName(), "TagManager");
}

// Reset (what a manager made from code gets) and the registration give the same built-in state.
TEST_F(TagManagerTest, BuiltInTagsAndLayers)
{
    // Both rounds use the same manager, so the second starts from a filled state and also proves
    // that the defaults can be registered again.
    for (bool byReset : {true, false})
    {
        SCOPED_TRACE(byReset ? "Reset" : "RegisterDefaultTagsAndLayers");
        if (byReset)
            m_Manager->Reset();
        else
            m_Manager->RegisterDefaultTagsAndLayers();
        // Tags 4 and 8 and the first project tag, 20000, are listed with empty names to pin down
        // the numbers that must stay unused.
        struct TagCase
        {
            int tag;
            const char* name;
        } tags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {4, ""},
                    {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}, {8, ""}, {20000, ""}};
        for (const TagCase& c : tags)
            EXPECT_EQ(m_Manager->TagToString(c.tag), c.name) << c.tag;
        EXPECT_EQ(m_Manager->StringToTag("Player"), 6);
        EXPECT_EQ(m_Manager->StringToTag("Enemy"), -1);

        struct LayerCase
        {
            const char* name;
            int layer;
        } layers[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}, {"Nope", -1}};
        for (const LayerCase& c : layers)
            EXPECT_EQ(m_Manager->StringToLayer(c.name), c.layer) << c.name;
        EXPECT_EQ(m_Manager->LayerToString(3), "");
        EXPECT_EQ(m_Manager->LayerToString(31), "");

        ASSERT_EQ(m_Manager->GetSortingLayerCount(), 1);
        EXPECT_EQ(m_Manager->GetSortingLayer(0).name, "Default");
        EXPECT_EQ(m_Manager->GetSortingLayer(0).uniqueID, 0u);
        EXPECT_EQ(m_Manager->GetDefaultSortingLayer(), 0);
        EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName(EngineString("Default")), 0u);
        // A second reset starts over instead of registering the names twice.
        EXPECT_TRUE(g_Logged.empty());
    }
}

TEST_F(TagManagerTest, LayerNumbersOutOfRangeAreErrors)
{
    m_Manager->RegisterDefaultTagsAndLayers();
    // 32 is the first number past the end, 1000 lies far beyond it, and -1 covers the lower bound.
    // The log is emptied in each pass so that exactly one message per lookup can be checked.
    for (int layer : {32, 1000, -1})
    {
        g_Logged.clear();
        EXPECT_EQ(m_Manager->LayerToString(layer), "");
        ASSERT_EQ(g_Logged.size(), 1u);
        EXPECT_EQ(g_Logged[0].text, "Layer index out of bounds");
        EXPECT_EQ(g_Logged[0].type, kLogTypeError);
    }
    g_Logged.clear();
    m_Manager->RegisterLayer(32, "Beyond");
    EXPECT_EQ(g_Logged.size(), 1u);
    // The range check comes before the name map is touched, so a refused layer leaves no entry
    // behind.
    EXPECT_EQ(m_Manager->StringToLayer("Beyond"), -1);
}

TEST_F(TagManagerTest, DuplicateRegistrationsAreLoggedAndTheFirstStays)
{
    m_Manager->RegisterDefaultTagsAndLayers();
    const int32_t id = m_Manager->GetInstanceID();

    // An unnamed layer takes a name that is already registered: logged, and still named.
    m_Manager->RegisterLayer(3, "Water");
    // A named layer keeps its name.
    m_Manager->RegisterLayer(4, "Lava");
    // Here the number is taken and the name is new; the next call is the opposite case, a known
    // name with a free number. Each produces one message, from a different map.
    m_Manager->RegisterTag(6, "Hero");
    m_Manager->RegisterTag(9, "Player");
    // Empty names are entered without a message for the name.
    m_Manager->RegisterLayer(9, "");
    m_Manager->RegisterLayer(10, "");

    // Six registrations give four messages, in the order of the calls. The two empty names add
    // none.
    std::vector<std::string> expected = {
        "Default GameObject BitMask: Water already registered",
        "Default GameObject BitMask for name: Lava already registered",
        "Default GameObject Tag for name: Hero already registered",
        "Default GameObject Tag: Player already registered",
    };
    ASSERT_EQ(g_Logged.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(g_Logged[i].text, expected[i]);
        EXPECT_EQ(g_Logged[i].type, kLogTypeLog);
        EXPECT_EQ(g_Logged[i].instanceID, id);
    }
    EXPECT_EQ(m_Manager->LayerToString(3), "Water");
    // The two directions now disagree: layer 3 is called "Water", but the name still leads to
    // layer 4, where it was registered first.
    EXPECT_EQ(m_Manager->StringToLayer("Water"), 4);
    EXPECT_EQ(m_Manager->LayerToString(4), "Water");
    EXPECT_EQ(m_Manager->StringToLayer("Lava"), 4);
    EXPECT_EQ(m_Manager->TagToString(6), "Player");
    EXPECT_EQ(m_Manager->StringToTag("Hero"), 6);
    EXPECT_EQ(m_Manager->TagToString(9), "Player");
    EXPECT_EQ(m_Manager->StringToTag("Player"), 6);
    // Both 9 and 10 were registered with an empty name, and the first one keeps the entry. The
    // built-in list registers no empty name, so nothing came before it.
    EXPECT_EQ(m_Manager->StringToLayer(""), 9);
}

TEST_F(TagManagerTest, ReadNumbersProjectTagsAndKeepsBuiltInLayers)
{
    StoredTagManager stored;
    // The empty name in the middle shows that blanks take no number: "Coin" has to come out as
    // 20001, not 20002.
    stored.tags = {"Enemy", "", "Coin"};
    stored.layers.assign(kLayerCount, "");
    stored.layers[0] = "Renamed";
    stored.layers[4] = "NotWater";
    stored.layers[9] = "Ground";
    // The default layer stands in the middle so that values on both sides of it, negative and
    // positive, can be checked.
    stored.sortingLayers = {SortingLayerEntry("Back", 5), SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 7)};

    // Big-endian data reads the same through the swapped kind.
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    // Swapping needs the type tree, since the bytes alone do not tell where each field begins or
    // how wide it is.
    Bytes swapped = SwappedCopy(tree, bytes);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        if (swap)
            ReadFromBytes<StreamReadSwapped>(swapped, *m_Manager);
        else
            ReadFromBytes<StreamRead>(bytes, *m_Manager);

        EXPECT_EQ(m_Manager->StringToTag("Enemy"), 20000);
        EXPECT_EQ(m_Manager->StringToTag("Coin"), 20001);
        EXPECT_EQ(m_Manager->TagToString(20001), "Coin");
        EXPECT_EQ(m_Manager->TagToString(5), "MainCamera");
        EXPECT_EQ(m_Manager->LayerToString(0), "Default");
        EXPECT_EQ(m_Manager->LayerToString(4), "Water");
        // The stored name of a built-in layer is dropped entirely: it neither replaces "Water" nor
        // becomes a second name for layer 4.
        EXPECT_EQ(m_Manager->StringToLayer("NotWater"), -1);
        EXPECT_EQ(m_Manager->LayerToString(9), "Ground");
        EXPECT_EQ(m_Manager->StringToLayer("Ground"), 9);

        EXPECT_EQ(m_Manager->GetDefaultSortingLayer(), 1);
        EXPECT_EQ(m_Manager->GetSortingLayerValue(5), -1);
        EXPECT_EQ(m_Manager->GetSortingLayerValue(7), 1);
        EXPECT_EQ(m_Manager->GetSortingLayerValue(0), 0);
        // An unknown identifier gives the same 0 as the default layer, so callers cannot tell the
        // two apart by this value.
        EXPECT_EQ(m_Manager->GetSortingLayerValue(99), 0);
        EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName("Front"), 7u);
        EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName("Fron"), 0u);
        EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName(""), 0u);
    }

    // Written back: only the project tags, all 32 layer names, the sorting layers as they are.
    Bytes written = WriteToBytes(*m_Manager);
    StoredTagManager back;
    ReadFromBytes<StreamRead>(written, back);
    // The blank between the two tags is gone after one read and write, because only registered
    // tags in the project range are written.
    EXPECT_EQ(back.tags, (std::vector<std::string>{"Enemy", "Coin"}));
    ASSERT_EQ(back.layers.size(), size_t(kLayerCount));
    EXPECT_EQ(back.layers[4], "Water");
    EXPECT_EQ(back.layers[9], "Ground");
    ASSERT_EQ(back.sortingLayers.size(), 3u);
    EXPECT_EQ(back.sortingLayers[2].name, "Front");
    EXPECT_EQ(back.sortingLayers[2].uniqueID, 7u);
}

TEST_F(TagManagerTest, StoredSortingLayersWithoutTheDefaultGetItInFront)
{
    StoredTagManager stored;
    // Neither identifier is 0, so the read has to add the default itself. It lands at index 0 and
    // pushes "Front" to index 2, hence the value 2 - 0 = 2 below.
    stored.sortingLayers = {SortingLayerEntry("Back", 5), SortingLayerEntry("Front", 7)};
    ReadStored(stored);
    ASSERT_EQ(m_Manager->GetSortingLayerCount(), 3);
    EXPECT_EQ(m_Manager->GetSortingLayer(0).name, "Default");
    EXPECT_EQ(m_Manager->GetSortingLayer(0).uniqueID, 0u);
    EXPECT_EQ(m_Manager->GetDefaultSortingLayer(), 0);
    EXPECT_EQ(m_Manager->GetSortingLayerValue(7), 2);
    // Fewer than 32 stored layers: the rest stay unnamed.
    EXPECT_EQ(m_Manager->LayerToString(20), "");
    EXPECT_EQ(m_Manager->LayerToString(2), "Ignore Raycast");
}

TEST_F(TagManagerTest, ConvertingReadAcceptsBothVersions)
{
    // Both versions must lead to the same result, so the expectations are shared. The second round
    // reads into the manager the first one filled, which works because a read starts by restoring
    // the defaults.
    for (int32_t version : {1, 2})
    {
        SCOPED_TRACE(version);
        StoredTagManager stored;
        stored.version = version;
        stored.tags = {"Enemy"};
        stored.layers.assign(kLayerCount, "");
        // Layer 1 is built in and layer 9 is not, so one value must be ignored and the other kept,
        // whichever way the layers are stored.
        stored.layers[1] = "Renamed";
        stored.layers[9] = "Ground";
        stored.sortingLayers = {SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 7)};
        ConvertStored(stored);
        EXPECT_EQ(m_Manager->StringToTag("Enemy"), 20000);
        EXPECT_EQ(m_Manager->LayerToString(1), "TransparentFX");
        EXPECT_EQ(m_Manager->LayerToString(9), "Ground");
        EXPECT_EQ(m_Manager->StringToLayer("Renamed"), -1);
        EXPECT_EQ(m_Manager->GetSortingLayerValue(7), 1);
    }
}

TEST_F(TagManagerTest, TypeTreeNamesTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Manager, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "TagManager");
    EXPECT_EQ(root.GetNode().m_Version, 2);

    TypeTreeIterator tags = FindTypeTreeNodeByPath(root, "tags");
    ASSERT_FALSE(tags.IsNull());
    EXPECT_STREQ(tags.Type(), "vector");
    EXPECT_TRUE(tags.GetNode().m_MetaFlag & 2048);
    TypeTreeIterator tagData = FindTypeTreeNodeByPath(tags, "Array.data");
    ASSERT_FALSE(tagData.IsNull());
    EXPECT_STREQ(tagData.Type(), "string");
    // The flag is passed only for the list, yet the strings inside it must carry it too, since
    // child nodes inherit it.
    EXPECT_TRUE(tagData.GetNode().m_MetaFlag & 2048);
    EXPECT_FALSE(FindTypeTreeNodeByPath(root, "layers").IsNull());

    TypeTreeIterator entry = FindTypeTreeNodeByPath(root, "m_SortingLayers.Array.data");
    ASSERT_FALSE(entry.IsNull());
    EXPECT_STREQ(entry.Type(), "SortingLayerEntry");
    TypeTreeIterator uniqueID = FindTypeTreeNodeByPath(entry, "uniqueID");
    ASSERT_FALSE(uniqueID.IsNull());
    EXPECT_STREQ(uniqueID.Type(), "unsigned int");
    EXPECT_EQ(uniqueID.GetNode().m_ByteSize, 4);
    // The alignment flag comes from the Align call that follows uniqueID in
    // SortingLayerEntry::Transfer; it marks the last field transferred before that call.
    EXPECT_TRUE(uniqueID.GetNode().m_MetaFlag & AlignAfter);
    EXPECT_STREQ(FindTypeTreeNodeByPath(entry, "name").Type(), "string");
}

TEST_F(TagManagerTest, GetTagManagerReadsSlotTwo)
{
    SetManagerPtrByIndex(kTagManagerSlot, m_Manager);
    EXPECT_EQ(GetTagManagerPtr(), m_Manager);
    EXPECT_EQ(&GetTagManager(), m_Manager);
    // Deleting the manager empties its slot.
    DeleteObject(m_Manager);
    // Clearing the member keeps TearDown from passing the address of an already deleted object to
    // DeleteObject.
    m_Manager = nullptr;
    EXPECT_EQ(GetTagManagerPtr(), nullptr);
}
} // namespace
