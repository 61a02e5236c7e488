// Tests of the built-in resource table and the resource manager: the table's order and lookups,
// lazy loading from the built-in file, unloading, resource paths, loading by class and
// dependency preloading.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Player/Loading/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// Stand-ins for asset classes of the higher layers: a texture family and two single classes.
class TResTexture : public NamedObject
{
    // Parent of TResTexture2D, which lets the tests contrast the two lookups: the built-in table
    // wants the exact class, while loading by path also accepts a derived one.
    VELTO_DECLARE_OBJECT_CLASS(TResTexture, 283, NamedObject)
public:
    explicit TResTexture(MemoryLabel label) : NamedObject(label) {}
};
class TResTexture2D : public TResTexture
{
    VELTO_DECLARE_OBJECT_CLASS(TResTexture2D, 284, TResTexture)
public:
    explicit TResTexture2D(MemoryLabel label) : TResTexture(label) {}
};
class TResFont : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TResFont, 285, NamedObject)
public:
    explicit TResFont(MemoryLabel label) : NamedObject(label) {}
};
class TResMaterial : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TResMaterial, 286, NamedObject)
public:
    explicit TResMaterial(MemoryLabel label) : NamedObject(label) {}
};
VELTO_IMPLEMENT_CLASS(TResTexture)
VELTO_IMPLEMENT_CLASS(TResTexture2D)
VELTO_IMPLEMENT_CLASS(TResFont)
VELTO_IMPLEMENT_CLASS(TResMaterial)

namespace
{
// The part of the message common to the misses; tests put the resource name in front of it when
// they check a particular one.
const char* const kMissingError = "could not be loaded from the resource file!";

bool IsLive(int32_t instanceID)
{
    // Looks only at the map of existing objects. Dereferencing the identifier instead could load
    // the object and so spoil the checks that something is not loaded yet.
    InstanceIDMap* map = GetInstanceIDMap();
    return map != nullptr && map->find(instanceID) != map->end();
}

class ResourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (Object::GetClassInfo(TResTexture::kClassID) == nullptr)
        {
            TResTexture::RegisterClass();
            TResTexture2D::RegisterClass();
            TResFont::RegisterClass();
            TResMaterial::RegisterClass();
            RegisterAllClasses();
        }
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/velto-resources-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_Folder = made;
        // Taken before the persistent manager is created and restored in TearDown, so identifiers
        // handed out by one test do not shift those of the next.
        m_RuntimeCounter = GetInstanceIDCounterForTests();
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the folder holding its files still exists; the counter and
        // the folder follow.
        CleanupPersistentManager();
        SetInstanceIDCounterForTests(m_RuntimeCounter);
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // A file holding one object of each stand-in class per local identifier; the objects made
    // for writing are deleted again.
    void WriteFile(const std::string& name, const std::vector<std::pair<int64_t, int>>& objects)
    {
        // Each pair is a local identifier and a class identifier. A failed ASSERT leaves only this
        // helper, not the calling test, which would carry on without the file.
        SerializedFileWriter writer;
        std::vector<Object*> made;
        for (const auto& o : objects)
        {
            Object* object = Object::Produce(o.second, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, object);
            // The writer was handed references, so the objects are kept alive until WriteToFile
            // has returned and are deleted only then.
            made.push_back(object);
            writer.AddObject(o.first, *object);
        }
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/" + name));
        for (Object* object : made)
            DeleteObject(object);
    }

    std::string m_Folder;
    int32_t m_RuntimeCounter = 0;
};

class BuiltinResourceTableTest : public ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // Three objects of different classes will share the name Arial.ttf in the table. Local
        // identifier 99999 is left out of the file on purpose, to give FillWithStandIns a row that
        // cannot be loaded.
        WriteFile("velto default resources", {{10100, TResMaterial::kClassID},
                                              {10102, TResFont::kClassID},
                                              {10103, TResTexture2D::kClassID},
                                              {17, TResFont::kClassID}});
        // Requests for the built-in file now reach the temporary one. The key is in lower case
        // although the table reports its path with a capital L.
        GetPersistentManager().SetPathRemap("library/velto default resources", m_Folder + "/velto default resources");
    }

    // A table over the stand-in classes, filled the way InitializeResources fills it.
    void FillWithStandIns(BuiltinResourceTable& table)
    {
        table.InitializeResources();
        table.RegisterResource(10100, "Arial.ttf", "TResMaterial");
        table.RegisterResource(10102, "Arial.ttf", "TResFont");
        table.RegisterResource(10103, "Arial.ttf", "TResTexture2D");
        table.RegisterResource(17, "Error.shader", "TResFont");
        table.RegisterResource(99999, "Nowhere.psd", "TResTexture2D");
    }
};

TEST_F(BuiltinResourceTableTest, FilledTableIsSortedByNameThenClassWithIdentifiersReserved)
{
    BuiltinResourceTable table;
    EXPECT_FALSE(table.IsReady());
    table.InitializeResources();
    EXPECT_TRUE(table.IsReady());
    EXPECT_EQ(table.GetResourcePath(), "Library/velto default resources");
    const auto& entries = table.GetEntries();
    // An exact count, so adding or removing a built-in row means changing this number as well.
    ASSERT_EQ(entries.size(), 80u);
    // Starts at 1 because each row is compared with the one before it. Names are compared as
    // bytes; rows with equal names must not go down in class identifier.
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const int order = strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].classID <= entries[i].classID)) << entries[i].name;
    }
    std::vector<int32_t> seen;
    for (const BuiltinResourceEntry& entry : entries)
    {
        // A reserved row has a non-zero identifier but no object behind it yet, which shows that
        // filling the table loads nothing.
        EXPECT_NE(entry.instanceID, 0) << entry.name;
        EXPECT_FALSE(IsLive(entry.instanceID)) << entry.name;
        seen.push_back(entry.instanceID);
    }
    // Sorting brings duplicates side by side, so std::unique returns the end only if all
    // identifiers differ.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    // Reserving asks the persistent manager, so the same place gives the same identifier.
    EXPECT_EQ(GetPersistentManager().InstanceIDForPathAndLocalID("library/velto default resources", 11001),
              table.GetResourceInstanceID(Object::GetClassIDByName("Texture2D"), "GameSkin/box.png"));
}

TEST_F(BuiltinResourceTableTest, ExactClassFindsTheRowAndLoadsItOnFirstRequest)
{
    BuiltinResourceTable table;
    FillWithStandIns(table);
    // Set up before the requests, so the Empty check below covers both of them and the repeated
    // lookup through the template.
    TestConsoleCapture console;
    // The same name with two classes must give two different objects, each of the class that was
    // asked for.
    Object* font = table.GetResource(TResFont::kClassID, "Arial.ttf");
    Object* material = table.GetResource(TResMaterial::kClassID, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_NE(font, material);
    EXPECT_EQ(font->GetClassID(), TResFont::kClassID);
    EXPECT_EQ(table.GetResource<TResFont>("Arial.ttf"), font);
    EXPECT_TRUE(console.Empty());

    struct Miss
    {
        int classID;
        const char* name;
    } misses[] = {
        {48, "Arial.ttf"},                      // a class the name has no row of
        {TResTexture::kClassID, "Arial.ttf"},   // the base class of the row's class
        {TResFont::kClassID, "Unknown.ttf"},    // no row
        {TResTexture2D::kClassID, "Nowhere.psd"}, // a row whose object the file lacks
        {TResFont::kClassID, "arial.ttf"},      // names compare exactly
    };
    for (const Miss& miss : misses)
    {
        // A new capture for each miss, so that the count of 1 belongs to this request alone and
        // not to the ones before it.
        TestConsoleCapture missConsole;
        EXPECT_EQ(table.GetResource(miss.classID, miss.name), nullptr) << miss.name;
        EXPECT_EQ(missConsole.CountContaining((std::string("The resource ") + miss.name + " " + kMissingError).c_str()),
                  1)
            << miss.name;
    }
    // These were loaded by the table's requests and the test does not unload the table, so it
    // deletes them itself.
    DeleteObject(font);
    DeleteObject(material);
}

TEST_F(BuiltinResourceTableTest, BeforeFillingOnlyAFewNamesLog)
{
    BuiltinResourceTable table;
    TestConsoleCapture console;
    // On a table that was not filled, both requests return null; the first stays silent and the
    // second writes the error, so the result alone does not tell the two cases apart.
    EXPECT_EQ(table.GetResource(48, "Internal-Clear.shader"), nullptr);
    EXPECT_TRUE(console.Empty());
    EXPECT_EQ(table.GetResource(48, "Internal-Halo.shader"), nullptr);
    EXPECT_EQ(console.CountContaining("The resource Internal-Halo.shader could not be loaded from the resource file!"), 1);
}

TEST_F(BuiltinResourceTableTest, UnloadingDestroysLoadedObjectsAndEmptiesTheTable)
{
    BuiltinResourceTable table;
    FillWithStandIns(table);
    Object* font = table.GetResource(TResFont::kClassID, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    // Both identifiers are taken now: after unloading, the font pointer is dead and the table
    // answers 0 for either name. The texture has been reserved but not requested.
    const int32_t fontID = font->GetInstanceID();
    const int32_t textureID = table.GetResourceInstanceID(TResTexture2D::kClassID, "Arial.ttf");
    table.UnloadAllResources();
    EXPECT_FALSE(IsLive(fontID));
    // Only loaded objects are destroyed; nothing is loaded to do it.
    EXPECT_FALSE(IsLive(textureID));
    EXPECT_TRUE(table.GetEntries().empty());
    // Emptying the table does not take its ready state back, so the request below counts as an
    // ordinary miss and is logged.
    EXPECT_TRUE(table.IsReady());
    EXPECT_EQ(table.GetResourceInstanceID(TResFont::kClassID, "Arial.ttf"), 0);
    TestConsoleCapture console;
    EXPECT_EQ(table.GetResource(TResFont::kClassID, "Arial.ttf"), nullptr);
    EXPECT_EQ(console.CountContaining(kMissingError), 1);
}

TEST_F(BuiltinResourceTableTest, ProcessWideTableExistsFromStaticSetUp)
{
    // Both calls must give the same object, not merely equal tables.
    BuiltinResourceTable& table = GetBuiltinResources();
    EXPECT_EQ(&table, &GetBuiltinResources());
}

class ResourceManagerTest : public ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // ResourcesLoadNative finds its manager through the slot, so a manager that is produced
        // but not installed would make those calls return null.
        m_Manager = Object::Produce<ResourceManager>();
        SetManagerPtrByIndex(kResourceManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is deleted, so a lookup in between gets null and
        // not a dead pointer. The base class runs last because it takes away the persistent
        // manager.
        SetManagerPtrByIndex(kResourceManagerSlot, nullptr);
        DeleteObject(m_Manager);
        for (Object* object : m_Made)
            DeleteObject(object);
        ResourceTest::TearDown();
    }
    template<class T>
    T* Make()
    {
        T* object = Object::Produce<T>();
        // The fixture owns what is made here and deletes it in TearDown, so a test must not delete
        // such an object itself.
        m_Made.push_back(object);
        return object;
    }

    ResourceManager* m_Manager = nullptr;
    std::vector<Object*> m_Made;
};

TEST_F(ResourceManagerTest, PathsFoldOnlyAsciiCapitalsAndKeepEntryOrder)
{
    TResFont* first = Make<TResFont>();
    TResFont* second = Make<TResFont>();
    TResFont* capital = Make<TResFont>();
    TResFont* accented = Make<TResFont>();
    m_Manager->AddResource("prefabs/ball", first);
    m_Manager->AddResource("prefabs/ball", second);
    m_Manager->AddResource("Prefabs/Stored", capital);
    m_Manager->AddResource("prefabs/\xC3\x89t\xC3\xA9", accented);
    // The neighbours in key order, one a prefix of the searched path and one an extension of it.
    // The lookup must still count 2, not 3 or 4.
    m_Manager->AddResource("prefabs/ballx", Make<TResFont>());
    m_Manager->AddResource("prefabs/bal", Make<TResFont>());

    // The capitals fold to "prefabs/ball"; the two entries must come back in the order they were
    // added, first and then second.
    ResourceManager::range balls = m_Manager->GetPathRange("Prefabs/Ball");
    ASSERT_EQ(std::distance(balls.first, balls.second), 2);
    EXPECT_EQ(balls.first->second.GetInstanceID(), first->GetInstanceID());
    EXPECT_EQ((balls.first + 1)->second.GetInstanceID(), second->GetInstanceID());
    // A key stored with capitals can never be found.
    EXPECT_EQ(std::distance(m_Manager->GetPathRange("Prefabs/Stored").first, m_Manager->GetPathRange("Prefabs/Stored").second), 0);
    // Bytes outside A-Z stay as they are.
    ResourceManager::range accent = m_Manager->GetPathRange("PREFABS/\xC3\x89t\xC3\xA9");
    EXPECT_EQ(std::distance(accent.first, accent.second), 1);
    // Asks with a small é where the stored key has a capital É. In UTF-8 these are C3 A9 and C3
    // 89, which the folding leaves distinct, so nothing is found.
    EXPECT_EQ(std::distance(m_Manager->GetPathRange("prefabs/\xC3\xA9t\xC3\xA9").first,
                            m_Manager->GetPathRange("prefabs/\xC3\xA9t\xC3\xA9").second),
              0);
    // Two fonts lie under this path and the one added first wins.
    EXPECT_EQ(ResourcesLoadNative("PREFABS/BALL", TResFont::kClassID), first);
    EXPECT_EQ(ResourcesLoadNative("prefabs/nothing", TResFont::kClassID), nullptr);
}

TEST_F(ResourceManagerTest, LoadByClassSkipsOtherTypesAndFindsComponentsOfGameObjects)
{
    TResTexture2D* texture = Make<TResTexture2D>();
    // The list of component names ends with the null pointer.
    GameObject& ball = CreateGameObjectWithComponents("Ball", "Transform", nullptr);
    m_Manager->AddResource("prefabs/ball", texture);
    m_Manager->AddResource("prefabs/ball", &ball);
    // An entry whose object no longer exists is skipped.
    m_Manager->AddResource("prefabs/ball", PPtr<Object>(987654));

    // The texture comes first but is no Transform, so the walk goes on to the game object, which
    // is no Transform either but has one as a component.
    EXPECT_EQ(ResourcesLoadNative("Prefabs/Ball", Transform::kClassID), ball.QueryComponent<Transform>());
    // The request names the base class and the stored object is a TResTexture2D; a derived class
    // is enough here.
    EXPECT_EQ(ResourcesLoadNative("Prefabs/Ball", TResTexture::kClassID), texture);
    EXPECT_EQ(ResourcesLoadNative("Prefabs/Ball", GameObject::kClassID), &ball);
    // The one search that gets as far as the entry for 987654: nothing before it matches, and the
    // dead entry must be passed over without harm.
    EXPECT_EQ(ResourcesLoadNative("Prefabs/Ball", TResFont::kClassID), nullptr);
    // The game object was not made through Make, so TearDown does not know it and the test has to
    // destroy it.
    DestroyGameObjectHierarchy(ball);
}

TEST_F(ResourceManagerTest, DependenciesLoadThroughCyclesButNotTheObjectItself)
{
    WriteFile("deps.assets", {{1, TResFont::kClassID}, {2, TResFont::kClassID}, {3, TResMaterial::kClassID},
                              {4, TResMaterial::kClassID}});
    PersistentManager& persistent = GetPersistentManager();
    const std::string path = m_Folder + "/deps.assets";
    // Asking for an identifier only reserves it; the check that none of the four is live comes
    // before any preloading.
    const int32_t a = persistent.InstanceIDForPathAndLocalID(path, 1);
    const int32_t b = persistent.InstanceIDForPathAndLocalID(path, 2);
    const int32_t c = persistent.InstanceIDForPathAndLocalID(path, 3);
    const int32_t d = persistent.InstanceIDForPathAndLocalID(path, 4);
    // A needs B, B needs A and C; D is needed by nobody.
    m_Manager->SetDependencies(PPtr<Object>(b), {PPtr<Object>(a), PPtr<Object>(c)});
    m_Manager->SetDependencies(PPtr<Object>(a), {PPtr<Object>(b)});
    ASSERT_FALSE(IsLive(a) || IsLive(b) || IsLive(c) || IsLive(d));

    // An object without a record loads nothing.
    m_Manager->PreloadDependencies(d);
    EXPECT_FALSE(IsLive(a) || IsLive(b) || IsLive(c) || IsLive(d));

    // No MonoScript is in the file, so the scripts pass loads nothing. The second pass starts at
    // A, loads B, enters B's record, loads A, stops at the mark on A, then loads C.
    m_Manager->PreloadDependencies(a);
    EXPECT_TRUE(IsLive(b));
    EXPECT_TRUE(IsLive(c));
    // A is loaded as B's dependency in the second pass: the cycle reaches it once.
    EXPECT_TRUE(IsLive(a));
    EXPECT_FALSE(IsLive(d));
    // Loaded from the file and not listed in m_Made, so they are deleted here, while the
    // persistent manager still exists.
    for (int32_t id : {a, b, c})
        DeleteObject(DereferenceInstanceID(id));
}

TEST_F(ResourceManagerTest, StoredFormRoundTripsAndSortsTheDependencyRecords)
{
    // The identifiers need not belong to any object; this test compares stored numbers and does
    // not load by them.
    m_Manager->AddResource("b", PPtr<Object>(7));
    m_Manager->AddResource("a", PPtr<Object>(9));
    m_Manager->AddResource("a", PPtr<Object>(3));
    m_Manager->SetDependencies(PPtr<Object>(-4), {PPtr<Object>(1), PPtr<Object>(2)});
    m_Manager->SetDependencies(PPtr<Object>(8), {});
    // Added last but expected first, since -20 is the lowest identifier.
    m_Manager->SetDependencies(PPtr<Object>(-20), {PPtr<Object>(5)});
    TypeTree tree;
    // SwappedCopy below needs the type tree to know the layout of the bytes it turns round.
    GenerateTypeTreeOfObject(*m_Manager, tree, 0);
    Bytes bytes = WriteToBytes(*m_Manager);
    for (bool swapped : {false, true})
    {
        ResourceManager* read = Object::Produce<ResourceManager>();
        // An entry left from before the read. If reading added to the list instead of replacing
        // it, the size would be 4 and not 3.
        read->AddResource("stale", PPtr<Object>(1));
        if (swapped)
            ReadFromBytes<StreamReadSwapped>(SwappedCopy(tree, bytes), *read);
        else
            EXPECT_EQ(ReadFromBytes<StreamRead>(bytes, *read), bytes.size());
        const ResourceContainer& container = read->GetContainer();
        ASSERT_EQ(container.size(), 3u);
        EXPECT_EQ(container[0].first, "a");
        // 9 stands before 3: entries under an equal key keep the order in which they were added
        // and are not sorted by identifier.
        EXPECT_EQ(container[0].second.GetInstanceID(), 9);
        EXPECT_EQ(container[1].second.GetInstanceID(), 3);
        EXPECT_EQ(container[2].first, "b");
        const auto& records = read->GetDependentAssets();
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].m_Object.GetInstanceID(), -20);
        EXPECT_EQ(records[1].m_Object.GetInstanceID(), -4);
        EXPECT_EQ(records[1].m_Dependencies.size(), 2u);
        // The record with an empty dependency list survives the round trip too.
        EXPECT_EQ(records[2].m_Object.GetInstanceID(), 8);
        DeleteObject(read);
    }
    TypeTreeIterator root = tree.Root();
    // These type names are part of the stored form. "map" and "pair" come from the GetTypeString
    // functions of the container types, although the data is held as a plain vector.
    EXPECT_STREQ(root.Type(), "ResourceManager");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_Container").Type(), "map");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_Container.Array.data").Type(), "pair");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_Container.Array.data.first").Type(), "string");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_Container.Array.data.second").Type(), "PPtr<Object>");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_DependentAssets.Array.data").Type(), "ResourceManager_Dependency");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_DependentAssets.Array.data.m_Dependencies.Array.data").Type(),
                 "PPtr<Object>");
    EXPECT_TRUE(m_Manager->IsExcludedFromDependencyScan());
}
} // namespace
