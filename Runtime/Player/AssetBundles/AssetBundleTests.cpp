// Tests of asset bundles over archives of the Tools writer: the stored layout and its older
// versions, recognition and the "archive:/" paths, the checks, the registry, loading assets by
// name with their preload lists, levels of streamed-scene bundles, and unloading.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/Web/WebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferBaseKinds.h"
#include "Tools/WriteAssetBundle/AssetBundleWriter.h"

// The layout of stored version 1: names to assets without preload ranges, and a plain main asset.
class TAssetBundleV1 : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TAssetBundleV1, 291, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TAssetBundleV1(MemoryLabel label) : NamedObject(label) {}
    struct Entry
    {
        std::string first;
        PPtr<Object> second;
        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };
    struct Container : std::vector<Entry>
    {
    };
    Container container;
    PPtr<Object> main;
};

template<>
struct SerializeTraits<TAssetBundleV1::Container> : ContainerSerializeTraits<TAssetBundleV1::Container>
{
    static const char* GetTypeString(const void*) { return "map"; }
};

// Version 2: the current fields but no stamp.
class TAssetBundleV2 : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TAssetBundleV2, 292, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TAssetBundleV2(MemoryLabel label) : NamedObject(label) {}
    std::vector<PPtr<Object>> preloadTable;
    AssetBundleContainer container;
    AssetInfo main;
    uint32_t stamp = 7;
};

template<class TransferFunction>
void TAssetBundleV1::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(main, "m_MainAsset");
}

template<class TransferFunction>
void TAssetBundleV2::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(preloadTable, "m_PreloadTable");
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(main, "m_MainAsset");
    // Present in this stored layout, yet version 2 is never trusted with it.
    transfer.Transfer(stamp, "m_RuntimeCompatibility");
}

VELTO_IMPLEMENT_CLASS(TAssetBundleV1)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TAssetBundleV1)
VELTO_IMPLEMENT_CLASS(TAssetBundleV2)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TAssetBundleV2)

namespace
{
TextAsset* MakeText(const char* name, const char* text)
{
    TextAsset* asset = Object::Produce<TextAsset>();
    asset->SetName(name);
    asset->SetScriptText(text);
    return asset;
}

// A retained stream fed a whole raw archive; released at the end of the test.
struct LoadedStream
{
    explicit LoadedStream(const std::vector<WebStreamFile>& files)
        : stream(VELTO_NEW(WebStream, MemoryLabel::File)(nullptr, 0, 0, 0))
    {
        stream->Retain();
        WebStreamArchive archive = WriteAssetBundleArchive(files, false);
        stream->Feed(archive.bytes.data(), int32_t(archive.bytes.size()), true);
        stream->WaitForThread();
    }
    ~LoadedStream() { stream->Release(); }
    LoadedStream(const LoadedStream&) = delete;
    LoadedStream& operator=(const LoadedStream&) = delete;
    WebStream* stream;
};

class AssetBundleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int classID : {TextAsset::kClassID, PreloadData::kClassID, AssetBundle::kClassID})
            if (Object::GetClassInfo(classID) == nullptr)
            {
                if (classID == TextAsset::kClassID)
                    TextAsset::RegisterClass();
                else if (classID == PreloadData::kClassID)
                    PreloadData::RegisterClass();
                else
                    AssetBundle::RegisterClass();
                RegisterAllClasses();
            }
        if (Object::GetClassInfo(TAssetBundleV1::kClassID) == nullptr)
        {
            TAssetBundleV1::RegisterClass();
            TAssetBundleV2::RegisterClass();
            RegisterAllClasses();
        }
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        std::vector<Object*> bundles;
        Object::FindObjectsOfType(AssetBundle::kClassID, &bundles, false);
        for (Object* bundle : bundles)
            UnloadAssetBundle(*static_cast<AssetBundle*>(bundle), true);
        std::vector<Object*> texts;
        Object::FindObjectsOfType(TextAsset::kClassID, &texts, false);
        for (Object* text : texts)
            DeleteObject(text);
        CleanupPersistentManager();
    }

    // A bundle of three texts: "Assets/Characters/Hero.prefab" (preloading itself and "Sword"),
    // "Assets/Items/Sword.asset" and "Folder/Hero.PREFAB" (key kept lower-case by the writer).
    std::vector<uint8_t> HeroFile(const std::string& bundleName = std::string())
    {
        TextAsset* hero = MakeText("Hero", "hero");
        TextAsset* sword = MakeText("Sword", "sword");
        TextAsset* other = MakeText("Other", "other");
        BundleFileContents contents;
        contents.assets = {{"Assets/Characters/Hero.prefab", hero, {hero, sword}},
                       {"Assets/Items/Sword.asset", sword, {sword}},
                       {"Folder/Hero.PREFAB", other, {other}}};
        contents.mainAssetKey = "Assets/Characters/Hero.prefab";
        contents.bundleName = bundleName;
        std::vector<uint8_t> bytes = WriteAssetBundleFile(contents);
        DeleteObject(hero);
        DeleteObject(sword);
        DeleteObject(other);
        return bytes;
    }
};

TEST_F(AssetBundleTest, ANewBundleAnswersItsClassFlagsAndStamp)
{
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    EXPECT_EQ(142, bundle->GetClassIDVirtual());
    EXPECT_EQ(61, bundle->GetHideFlags());
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility);
    EXPECT_TRUE(bundle->IsExcludedFromDependencyScan());
    TestConsoleCapture console;
    // It holds no files: unloading says so and leaves it alive.
    UnloadAssetBundle(*bundle, false);
    EXPECT_TRUE(console.Contains("Resource file has already been unloaded."));
    EXPECT_EQ(bundle, FindObjectFromInstanceIDThreadSafe(bundle->GetInstanceID()));
    DeleteObject(bundle);
}

TEST_F(AssetBundleTest, TheTypeTreeHoldsEveryFieldWithItsSizesAndFlags)
{
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    TypeTree tree;
    GenerateTypeTreeOfObject(*bundle, tree, 0);
    DeleteObject(bundle);
    // Level, name, type, byte size and meta flags of every node after m_Name. The strings'
    // "Array" nodes align (0x4000) and carry 1; 0x8000 marks a node with an aligned field inside.
    const char* const ppointer[] = {"m_FileID int 4 0x1", "m_PathID SInt64 8 0x1"};
    std::vector<std::string> expected = {
        "1 m_PreloadTable vector -1 0x0", "2 Array Array -1 0x0", "3 size int 4 0x0", "3 data PPtr<Object> 12 0x0",
        std::string("4 ") + ppointer[0], std::string("4 ") + ppointer[1],
        "1 m_Container map -1 0x8000", "2 Array Array -1 0x8000", "3 size int 4 0x0", "3 data pair -1 0x8000",
        "4 first string -1 0x8000", "5 Array Array -1 0x4001", "6 size int 4 0x0", "6 data char 1 0x0",
        "4 second AssetInfo 20 0x0", "5 preloadIndex int 4 0x0", "5 preloadSize int 4 0x0",
        "5 asset PPtr<Object> 12 0x0", std::string("6 ") + ppointer[0], std::string("6 ") + ppointer[1],
        "1 m_MainAsset AssetInfo 20 0x0", "2 preloadIndex int 4 0x0", "2 preloadSize int 4 0x0",
        "2 asset PPtr<Object> 12 0x0", std::string("3 ") + ppointer[0], std::string("3 ") + ppointer[1],
        "1 m_RuntimeCompatibility unsigned int 4 0x0",
        "1 m_AssetBundleName string -1 0x8000", "2 Array Array -1 0x4001", "3 size int 4 0x0", "3 data char 1 0x0",
        "1 m_Dependencies vector -1 0x8000", "2 Array Array -1 0x8000", "3 size int 4 0x0",
        "3 data string -1 0x8000", "4 Array Array -1 0x4001", "5 size int 4 0x0", "5 data char 1 0x0",
        "1 m_IsStreamedSceneAssetBundle bool 1 0x4000"};
    ASSERT_STREQ("AssetBundle", tree.Root().Type());
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);
    std::vector<std::string> nodes;
    bool afterName = false;
    for (uint32_t i = 1; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& stored = node.GetNode();
        if (stored.m_Level == 1)
            afterName = std::string(node.Name()) != "m_Name";
        if (!afterName)
            continue;
        char flags[16];
        snprintf(flags, sizeof(flags), "0x%x", stored.m_MetaFlag);
        nodes.push_back(std::to_string(stored.m_Level) + " " + node.Name() + " " + node.Type() + " " +
                        std::to_string(stored.m_ByteSize) + " " + flags);
    }
    EXPECT_EQ(expected, nodes);
}

TEST_F(AssetBundleTest, AWrittenBundleReadsBackWithDuplicateKeysInOrderAndItsFiles)
{
    TextAsset* first = MakeText("First", "1");
    TextAsset* second = MakeText("Second", "2");
    BundleFileContents contents;
    contents.assets = {{"assets/same.txt", first, {first}}, {"assets/same.txt", second, {second}}};
    std::vector<uint8_t> bytes = WriteAssetBundleFile(contents);
    DeleteObject(first);
    DeleteObject(second);

    LoadedStream loaded({{"CAB-0a1b2c", bytes}});
    ASSERT_FALSE(loaded.stream->IsFailed()) << loaded.stream->GetError();
    AssetBundle* bundle = ExtractAssetBundle(loaded.stream, "http://host/b.velto3d", true);
    ASSERT_NE(nullptr, bundle);
    EXPECT_TRUE(GetPersistentManager().IsFileLoaded("archive:/CAB-0a1b2c/CAB-0a1b2c"));
    ASSERT_EQ(2u, bundle->m_Container.size());
    AssetBundle::range range = bundle->GetPathRange("assets/same.txt");
    ASSERT_EQ(2, range.second - range.first);
    EXPECT_STREQ("First", DereferenceInstanceID(bundle->EntryAt(range.first).second.asset.GetInstanceID())->GetName());
    EXPECT_STREQ("Second", DereferenceInstanceID(bundle->EntryAt(range.first + 1).second.asset.GetInstanceID())->GetName());
    EXPECT_TRUE(bundle->m_AssetBundleName.empty());
    EXPECT_TRUE(bundle->m_Dependencies.empty());
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility);
    // Asking again gives the same bundle.
    EXPECT_EQ(bundle, ExtractAssetBundle(loaded.stream, "http://host/b.velto3d", true));
}

TEST_F(AssetBundleTest, StoredVersionsOneAndTwoConvertAndCarryNoStamp)
{
    TextAsset* a = MakeText("A", "a");
    TextAsset* b = MakeText("B", "b");
    TAssetBundleV1* old = Object::Produce<TAssetBundleV1>();
    old->container.push_back({"assets/twice", PPtr<Object>(a)});
    old->container.push_back({"assets/twice", PPtr<Object>(b)});
    old->main = PPtr<Object>(a);
    TAssetBundleV2* middle = Object::Produce<TAssetBundleV2>();
    middle->preloadTable = {PPtr<Object>(a)};
    middle->container.push_back({"assets/a", AssetInfo{0, 1, PPtr<Object>(a)}});
    middle->main = AssetInfo{0, 1, PPtr<Object>(a)};
    std::vector<uint8_t> files[2];
    int i = 0;
    for (NamedObject* stored : {static_cast<NamedObject*>(old), static_cast<NamedObject*>(middle)})
    {
        SerializedFileWriter writer;
        writer.AddObjectAs(1, *stored, AssetBundle::kClassID);
        writer.AddObject(2, *a);
        writer.AddObject(3, *b);
        ASSERT_TRUE(writer.WriteToBytes(files[i++]));
    }
    DeleteObject(old);
    DeleteObject(middle);
    DeleteObject(a);
    DeleteObject(b);

    LoadedStream first({{"CAB-v1", files[0]}});
    AssetBundle* converted = ExtractAssetBundle(first.stream, "v1", false);
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(0u, converted->m_RuntimeCompatibility);
    ASSERT_EQ(2u, converted->m_Container.size());
    for (const AssetBundleContainerEntry& entry : converted->m_Container)
    {
        EXPECT_EQ("assets/twice", entry.first);
        EXPECT_EQ(0, entry.second.preloadIndex);
        EXPECT_EQ(0, entry.second.preloadSize);
    }
    EXPECT_STREQ("A", DereferenceInstanceID(converted->m_Container[0].second.asset.GetInstanceID())->GetName());
    EXPECT_STREQ("B", DereferenceInstanceID(converted->m_Container[1].second.asset.GetInstanceID())->GetName());
    // Its main asset has no preload range: there is none to give.
    EXPECT_NE(0, converted->m_MainAsset.asset.GetInstanceID());
    EXPECT_EQ(nullptr, AssetBundleGetMainAsset(*converted));

    LoadedStream second({{"CAB-v2", files[1]}});
    AssetBundle* middleRead = ExtractAssetBundle(second.stream, "v2", false);
    ASSERT_NE(nullptr, middleRead);
    EXPECT_EQ(0u, middleRead->m_RuntimeCompatibility);
    EXPECT_EQ(1u, middleRead->m_PreloadTable.size());

    // With checks on, the same bundle is refused and unloaded.
    UnloadAssetBundle(*middleRead, true);
    TestConsoleCapture console;
    LoadedStream again({{"CAB-v2", files[1]}});
    EXPECT_EQ(nullptr, ExtractAssetBundle(again.stream, "http://host/v2", true));
    EXPECT_TRUE(console.Contains("The AssetBundle 'http://host/v2' could not be loaded because it is not compatible with "
                                 "this newer version of the Velto runtime. Rebuild the AssetBundle to fix this error."));
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("archive:/CAB-v2/CAB-v2"));
}

TEST_F(AssetBundleTest, ArchivesAreRecognisedByTheirFirstNamesAndRootedBelowArchive)
{
    EXPECT_EQ("archive:/CAB-0a1b2c/", GetArchiveRoot("CAB-0a1b2c"));
    EXPECT_EQ("archive:/CustomAssetBundle-9/", GetArchiveRoot("CustomAssetBundle-9"));
    EXPECT_EQ("archive:/BuildPlayer-Level1/", GetArchiveRoot("BuildPlayer-Level1.sharedAssets"));
    EXPECT_EQ("archive:/", GetArchiveRoot("other"));
    EXPECT_TRUE(IsSerializedFilePath("archive:/x/BuildPlayer-Level1"));
    EXPECT_TRUE(IsSerializedFilePath("a.sharedAssets"));
    EXPECT_FALSE(IsSerializedFilePath("a.resource"));
    EXPECT_FALSE(IsSerializedFilePath("a.sharedassets"));

    TestConsoleCapture console;
    LoadedStream plain({{"readme.txt", {'h', 'i'}}});
    EXPECT_EQ(nullptr, ExtractAssetBundle(plain.stream, "u", true));
    EXPECT_TRUE(console.Contains("The velto3d file is not a valid AssetBundle."));

    // A resource file is reachable by path through its redirect but not opened as a serialized file.
    LoadedStream bundle({{"BuildPlayer-Level1.sharedAssets", HeroFile()}, {"data.resource", {'r', 'e', 's'}}});
    AssetBundle* loaded = ExtractAssetBundle(bundle.stream, "u", true);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(GetPersistentManager().IsFileLoaded("archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets"));
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("archive:/BuildPlayer-Level1/data.resource"));
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, "archive:/BuildPlayer-Level1/data.resource"));
    EXPECT_EQ("res", text);

    // A second archive with the same first name would open the same paths: refused first.
    LoadedStream twin({{"BuildPlayer-Level1.sharedAssets", HeroFile()}});
    EXPECT_EQ(nullptr, ExtractAssetBundle(twin.stream, "http://host/twin", true));
    EXPECT_TRUE(console.Contains("The AssetBundle 'http://host/twin' can't be loaded because another AssetBundle with "
                                 "the same files are already loaded"));
    EXPECT_EQ(loaded, FindObjectFromInstanceIDThreadSafe(loaded->GetInstanceID()));
    UnloadAssetBundle(*loaded, true);
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets"));
    EXPECT_FALSE(ReadStringFromFile(&text, "archive:/BuildPlayer-Level1/data.resource"));
}

TEST_F(AssetBundleTest, APlainDownloadGivesItsBundleOnceAndTheSameAfterwards)
{
    WebStreamArchive archive = WriteAssetBundleArchive({{"CAB-www", HeroFile()}}, true);
    MemoryWWW* www = new MemoryWWW("http://user:secret@host/hero.velto3d?x=1", archive.bytes);
    www->SetProgress(0.5f);
    www->FeedWebStream(false);
    EXPECT_EQ(nullptr, ExtractAssetBundleFromWWW(*www));
    www->SetProgress(1.0f);
    www->FeedWebStream(true);
    ASSERT_NE(nullptr, www->GetWebStream());
    www->GetWebStream()->WaitForThread();
    AssetBundle* bundle = ExtractAssetBundleFromWWW(*www);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, ExtractAssetBundleFromWWW(*www));
    UnloadAssetBundle(*bundle, true);
    www->Release();
}

TEST_F(AssetBundleTest, NamesReachTheirKeysWithAndWithoutFolderOrExtension)
{
    LoadedStream loaded({{"CAB-names", HeroFile()}});
    AssetBundle* bundle = ExtractAssetBundle(loaded.stream, "u", true);
    ASSERT_NE(nullptr, bundle);
    struct Case
    {
        const char* query;
        const char* key;
    } cases[] = {
        {"Hero", "assets/characters/hero.prefab"},
        {"hero", "assets/characters/hero.prefab"},
        {"hero.prefab", "assets/characters/hero.prefab"},
        {"Assets/Characters/Hero.prefab", "assets/characters/hero.prefab"},
        {"Folder\\Hero.PREFAB", "folder/hero.prefab"},
        {"sword", "assets/items/sword.asset"},
        {"sword.prefab", nullptr},
        {"characters/hero", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        AssetBundle::range range = bundle->GetPathRange(c.query);
        if (c.key == nullptr)
        {
            EXPECT_EQ(range.first, range.second) << c.query;
            continue;
        }
        ASSERT_EQ(1, range.second - range.first) << c.query;
        EXPECT_EQ(c.key, bundle->EntryAt(range.first).first) << c.query;
    }

    // A key stored with capitals is still found (its folded form is compared).
    TextAsset* capital = MakeText("Capital", "c");
    BundleFileContents contents;
    contents.assets = {{"Assets/Big.TXT", capital, {capital}}};
    contents.keepKeyCase = true;
    std::vector<uint8_t> bytes = WriteAssetBundleFile(contents);
    DeleteObject(capital);
    LoadedStream capitals({{"CAB-capitals", bytes}});
    AssetBundle* stored = ExtractAssetBundle(capitals.stream, "u", true);
    ASSERT_NE(nullptr, stored);
    AssetBundle::range big = stored->GetPathRange("big");
    ASSERT_EQ(1, big.second - big.first);
    EXPECT_EQ("Assets/Big.TXT", stored->EntryAt(big.first).first);
}

TEST_F(AssetBundleTest, PreloadListsTakeDependencyBundlesAndOrderByFileAndIdentifier)
{
    // "base" holds a shared asset that preloads two objects; "top" depends on it.
    TextAsset* shared = MakeText("Shared", "s");
    TextAsset* part1 = MakeText("Part1", "p1");
    TextAsset* part2 = MakeText("Part2", "p2");
    BundleFileContents baseContents;
    baseContents.assets = {{"assets/shared", shared, {part2, part1}}};
    baseContents.bundleName = "base";
    std::vector<uint8_t> baseBytes = WriteAssetBundleFile(baseContents);
    DeleteObject(shared);
    DeleteObject(part1);
    DeleteObject(part2);
    LoadedStream baseStream({{"CAB-base", baseBytes}});
    AssetBundle* base = ExtractAssetBundle(baseStream.stream, "base", true);
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(base, GetAssetBundleManager().FindAssetBundle("base"));
    const int32_t sharedID = base->m_Container[0].second.asset.GetInstanceID();
    const int32_t part2ID = base->m_PreloadTable[0].GetInstanceID();
    const int32_t part1ID = base->m_PreloadTable[1].GetInstanceID();

    // Without dependencies duplicates stay and the order follows the files.
    dynamic_array<int32_t> list(MemoryLabel::TempAlloc);
    list.push_back(part2ID);
    list.push_back(sharedID);
    list.push_back(part2ID);
    GetAssetBundleManager().ResolvePreloadList({}, list, false);
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(sharedID, list[0]);
    EXPECT_EQ(part2ID, list[1]);
    EXPECT_EQ(part2ID, list[2]);

    // With dependencies the shared asset's range joins, once each; a missing bundle adds nothing.
    list.clear();
    list.push_back(sharedID);
    list.push_back(sharedID);
    TestConsoleCapture console;
    GetAssetBundleManager().ResolvePreloadList({"missing", "base"}, list, false);
    EXPECT_TRUE(console.Empty());
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(sharedID, list[0]);
    // Part2 is stored before Part1 (it comes first in the preload table).
    EXPECT_EQ(part2ID, list[1]);
    EXPECT_EQ(part1ID, list[2]);

    // Only scripts: none here.
    list.clear();
    list.push_back(sharedID);
    GetAssetBundleManager().ResolvePreloadList({}, list, true);
    EXPECT_TRUE(list.empty());
}

TEST_F(AssetBundleTest, TheNameIndexKeepsTheNewerBundleWhenTheOlderGoes)
{
    LoadedStream first({{"CAB-first", HeroFile("shared-name")}});
    AssetBundle* older = ExtractAssetBundle(first.stream, "u1", true);
    LoadedStream second({{"CAB-second", HeroFile("shared-name")}});
    AssetBundle* newer = ExtractAssetBundle(second.stream, "u2", true);
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(newer, GetAssetBundleManager().FindAssetBundle("shared-name"));
    UnloadAssetBundle(*older, true);
    EXPECT_EQ(newer, GetAssetBundleManager().FindAssetBundle("shared-name"));
    UnloadAssetBundle(*newer, true);
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("shared-name"));
}

TEST_F(AssetBundleTest, UnloadingKeepsLoadedAssetsUnlessAskedAndALaterLoadMakesNewObjects)
{
    const std::vector<uint8_t> bytes = HeroFile();
    Object* kept = nullptr;
    {
        LoadedStream loaded({{"CAB-unload", bytes}});
        AssetBundle* bundle = ExtractAssetBundle(loaded.stream, "u", true);
        ASSERT_NE(nullptr, bundle);
        kept = DereferenceInstanceID(bundle->EntryAt(bundle->GetPathRange("sword").first).second.asset.GetInstanceID());
        ASSERT_NE(nullptr, kept);
        UnloadAssetBundle(*bundle, false);
        EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle(""));
    }
    EXPECT_STREQ("sword", static_cast<TextAsset*>(kept)->GetScriptText().c_str());
    LoadedStream again({{"CAB-unload", bytes}});
    AssetBundle* bundle = ExtractAssetBundle(again.stream, "u", true);
    ASSERT_NE(nullptr, bundle);
    Object* fresh = DereferenceInstanceID(bundle->EntryAt(bundle->GetPathRange("sword").first).second.asset.GetInstanceID());
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(kept, fresh);
    const int32_t freshID = fresh->GetInstanceID();
    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(nullptr, FindObjectFromInstanceIDThreadSafe(freshID));
    EXPECT_EQ(kept, FindObjectFromInstanceIDThreadSafe(kept->GetInstanceID()));
}

TEST_F(AssetBundleTest, StreamedSceneBundlesRegisterTheirLevels)
{
    auto sceneFile = [&]() {
        TextAsset* level = MakeText("Level1", "scene");
        BundleFileContents contents;
        contents.assets = {{"Assets/Scenes/Level1.scene", level, {level}}};
        contents.streamedScenes = true;
        contents.preloadDataFirst = true;
        std::vector<uint8_t> bytes = WriteAssetBundleFile(contents);
        DeleteObject(level);
        return bytes;
    };
    LoadedStream first({{"BuildPlayer-Level1.sharedAssets", sceneFile()}, {"BuildPlayer-Level1", HeroFile()}});
    AssetBundle* bundle = ExtractAssetBundle(first.stream, "scenes", true);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1", GetAssetBundleManager().GetLevelPath("Level1"));
    EXPECT_EQ("", GetAssetBundleManager().GetLevelPath("Level2"));
    std::string scenePath, sharedPath;
    int32_t index = 0;
    ASSERT_TRUE(ResolveLevel("Level1", -1, scenePath, sharedPath, index));
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1", scenePath);
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets", sharedPath);
    EXPECT_EQ(-1, index);
    EXPECT_EQ("Level1", GetPlayerLevelState().pendingAssetBundleLevelName);
    GetPlayerLevelState().pendingAssetBundleLevelName.clear();

    TestConsoleCapture console;
    LoadedStream second({{"BuildPlayer-Other.sharedAssets", sceneFile()}});
    AssetBundle* other = ExtractAssetBundle(second.stream, "other", true);
    ASSERT_NE(nullptr, other);
    EXPECT_TRUE(console.Contains("Level 'Level1' is already registered with another AssetBundle"));
    UnloadAssetBundle(*other, true);
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1", GetAssetBundleManager().GetLevelPath("Level1"));

    // One bundle naming a level twice is no conflict with itself.
    TextAsset* twice = MakeText("Twice", "scene");
    BundleFileContents contents;
    contents.assets = {{"Assets/A/Level2.scene", twice, {twice}}, {"Assets/B/Level2.scene", twice, {twice}}};
    contents.streamedScenes = true;
    std::vector<uint8_t> bytes = WriteAssetBundleFile(contents);
    DeleteObject(twice);
    TestConsoleCapture quiet;
    LoadedStream third({{"BuildPlayer-Level2.sharedAssets", bytes}});
    ASSERT_NE(nullptr, ExtractAssetBundle(third.stream, "third", true));
    EXPECT_FALSE(quiet.Contains("is already registered"));
    EXPECT_EQ("archive:/BuildPlayer-Level2/BuildPlayer-Level2", GetAssetBundleManager().GetLevelPath("Level2"));
}
} // namespace
