/*
 * Runs the resource, bundle, text, layer, hash and cache calls of the script API against native
 * objects and compares what the script sees with the native state. The basic fixture puts a
 * resource manager and a tag manager into the global manager table for the length of a test. A
 * second fixture builds on it, writes a small bundle file to a temporary folder and opens it, so
 * its set-up and tear-down have to mirror each other. Script classes are reached through the
 * Script alias, because native classes of the same names are in use here too. The cache test works
 * on a folder of its own and changes the process-wide cache path.
 */
#include "ScriptApi/Resources/Resources.h"

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/ResourcesBindings.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Player/Loading/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/WriteAssetBundle/AssetBundleWriter.h"

#include <filesystem>
#include <stdlib.h>

using namespace ScriptApiTesting;
namespace Script = VeltoEngine;

namespace
{
Ref<ManagedString> Text(const char* text) { return ManagedStringNew(text); }
// The std::string is built from the converted text before that temporary is destroyed, so the
// result can be kept.
std::string Cpp(Ref<ManagedString> text) { return ManagedStringToCpp(text.Get()).c_str(); }
// T is a script class such as Script::TextAsset; its type object is what the load calls use as a
// filter.
template<typename T>
Ref<System::Type> TypeOf() { return static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<T>())); }

// Owns the two managers and the text assets it makes. Tests add resources to m_Resources directly.
class ResourcesTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_Resources = Object::Produce<ResourceManager>();
        SetManagerPtrByIndex(kResourceManagerSlot, m_Resources);
        m_Tags = Object::Produce<TagManager>();
        m_Tags->RegisterDefaultTagsAndLayers();
        // The mask and name tests count on Ball being layer 8, with this capital.
        m_Tags->RegisterLayer(8, "Ball");
        SetManagerPtrByIndex(kTagManagerSlot, m_Tags);
    }
    void TearDown() override
    {
        // The table is cleared before the managers are deleted, so it does not point at a deleted
        // object in between.
        SetManagerPtrByIndex(kResourceManagerSlot, nullptr);
        SetManagerPtrByIndex(kTagManagerSlot, nullptr);
        DeleteObject(m_Resources);
        DeleteObject(m_Tags);
        // Assets made by MakeText are deleted here, so tests must not delete them on their own.
        for (Object* object : m_Assets)
            DeleteObject(object);
        ScriptApiTest::TearDown();
    }
    // Takes a string with a length, so the contents may include zero bytes.
    TextAsset& MakeText(const EngineString& bytes)
    {
        TextAsset* asset = Object::Produce<TextAsset>();
        asset->SetScriptText(bytes);
        m_Assets.push_back(asset);
        return *asset;
    }
    static Ref<Script::TextAsset> WrapperOf(TextAsset& asset)
    {
        return static_cast<Script::TextAsset*>(GetScriptingObject(&asset));
    }

    ResourceManager* m_Resources = nullptr;
    TagManager* m_Tags = nullptr;
    std::vector<Object*> m_Assets;
};

// Paths are stored in lower case and found whatever the case of the request. A stored game object
// can also be asked for by the type of one of its components.
TEST_F(ResourcesTest, LoadFoldsCapitalsAndFindsComponentsOfStoredGameObjects)
{
    TextAsset& notes = MakeText("par 4");
    GameObject& ball = MakeGameObject("Ball");
    m_Resources->AddResource("course/notes", &notes);
    m_Resources->AddResource("course/ball", &ball);

    Ref<Script::Object> upper = Script::Resources::Load(Text("Course/NOTES"), TypeOf<Script::TextAsset>());
    Ref<Script::Object> lower = Script::Resources::Load(Text("course/notes"));
    ASSERT_TRUE(upper);
    // The same wrapper for both spellings shows that they reach one object, not two copies.
    EXPECT_EQ(upper.Get(), lower.Get());
    EXPECT_EQ(upper->m_CachedPtr, &notes);

    Ref<Script::Object> transform = Script::Resources::Load(Text("course/ball"), TypeOf<Script::Transform>());
    ASSERT_TRUE(transform);
    // The entry is the game object, but the result is its transform.
    EXPECT_EQ(transform->m_CachedPtr, &ball.GetTransform());
    // Another type with no such component, or a path with no entry: null without a message.
    EXPECT_FALSE(Script::Resources::Load(Text("course/notes"), TypeOf<Script::Transform>()));
    // A path that is not there is an ordinary null, whereas the null type in the next check is an
    // error of the caller and raises.
    EXPECT_FALSE(Script::Resources::Load(Text("course/none")));
    EXPECT_EQ(ScriptExceptionOf([] { Script::Resources::Load(Text("course/notes"), nullptr); }),
              "System.NullReferenceException: (null)");

    // A resource request loads its path and type the same way.
    Ref<Script::ResourceRequest> request = ManagedNew<Script::ResourceRequest>();
    // Capitals again: the request passes its path on and gets the same folding.
    request->m_Path = Text("COURSE/NOTES");
    request->m_Type = TypeOf<Script::TextAsset>();
    EXPECT_EQ(request->get_asset().Get(), upper.Get());
}

TEST_F(ResourcesTest, TextStopsAtTheFirstZeroByteWhileBytesHoldEverything)
{
    // Nine bytes: three for "tee", the zero, and five for "green". The explicit length is needed
    // because a plain literal would be cut at the zero.
    TextAsset& asset = MakeText(EngineString("tee\0green", 9));
    Ref<Script::TextAsset> wrapper = WrapperOf(asset);
    EXPECT_EQ(Cpp(wrapper->get_text()), "tee");
    EXPECT_EQ(Cpp(wrapper->ToString()), "tee");
    Ref<System::Array<uint8_t>> bytes = wrapper->get_bytes();
    ASSERT_EQ(bytes->get_Length(), 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->Elements()), 9), std::string("tee\0green", 9));
    // An empty text gives an array of length 0 and not null.
    EXPECT_EQ(WrapperOf(MakeText(""))->get_bytes()->get_Length(), 0);

    // A wrapper made this way has no native asset behind it. The exception then has an empty
    // message, which is why the expected text ends after the colon.
    Ref<Script::TextAsset> gone = ManagedNew<Script::TextAsset>();
    EXPECT_EQ(ScriptExceptionOf([&] { gone->get_text(); }), "System.NullReferenceException: ");
}

TEST_F(ResourcesTest, LayerNamesAndMasks)
{
    // Builds a script string array from a list of literals; a null pointer in the list becomes a
    // null entry.
    auto names = [](std::initializer_list<const char*> list) {
        Ref<System::Array<Ref<ManagedString>>> array = System::Array<Ref<ManagedString>>::New(int64_t(list.size()));
        int i = 0;
        for (const char* name : list)
            (*array)[i++] = name ? Text(name) : nullptr;
        return array;
    };
    // Default is layer 0, and layer 0 adds nothing to the mask.
    EXPECT_EQ(Script::LayerMask::GetMask(names({"Default"})), 0);
    // The unknown name gives -1, and -1 & 31 is 31, so bit 31 is set.
    EXPECT_EQ(Script::LayerMask::GetMask(names({"NoSuchLayer"})), int32_t(0x80000000u));
    // 256 for Ball plus 16 for Water, which is 272; Default leaves no trace.
    EXPECT_EQ(Script::LayerMask::GetMask(names({"Ball", "Default", "Water"})), (1 << 8) | (1 << 4));
    EXPECT_EQ(Script::LayerMask::GetMask(names({})), 0);
    EXPECT_EQ(ScriptExceptionClassOf([] { Script::LayerMask::GetMask(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(Script::LayerMask::NameToLayer(nullptr), -1);
    // Layer names are compared with their case, unlike resource paths.
    EXPECT_EQ(Script::LayerMask::NameToLayer(Text("ball")), -1);
    EXPECT_EQ(Cpp(Script::LayerMask::LayerToName(8)), "Ball");
    // Layer 31 is a valid index without a name, so it gives empty text and no complaint. 32 and -1
    // lie just outside the range and give the same text with a message.
    EXPECT_EQ(Cpp(Script::LayerMask::LayerToName(31)), "");
    for (int32_t layer : {32, -1})
    {
        // A new capture for each index, so the count of 1 belongs to this call alone.
        TestConsoleCapture console;
        EXPECT_EQ(Cpp(Script::LayerMask::LayerToName(layer)), "");
        EXPECT_EQ(console.CountContaining("Layer index out of bounds"), 1) << layer;
    }
}

TEST_F(ResourcesTest, HashTextIsTheBytesInMemoryOrder)
{
    // The word 1 is stored as the bytes 01 00 00 00 on a little-endian machine, so the text starts
    // with 01000000 and not 00000001.
    Script::Hash128 hash(1, 0, 0, 0);
    EXPECT_EQ(Cpp(hash.ToString()), "01000000" + std::string(24, '0'));
    Script::Hash128 words(0x04030201u, 0, 0, 0xa0b0c0d0u);
    // 0xa0b0c0d0 reads d0c0b0a0 for the same reason. The digits add up to 8 + 16 + 8 = 32.
    EXPECT_EQ(Cpp(words.ToString()), "01020304" + std::string(16, '0') + "d0c0b0a0");
}

TEST_F(ResourcesTest, BundleCreationRequestsAndOperationRelease)
{
    // A game object stands in for the bundle. The request resolves an instance identifier, so an
    // existing object is enough to show the lookup.
    GameObject& holder = MakeGameObject("Holder");
    AssetBundleCreateOperation* operation = new AssetBundleCreateOperation();
    Ref<Script::AssetBundleCreateRequest> request = ManagedNew<Script::AssetBundleCreateRequest>();
    // The request takes over the reference the operation was created with; it is the one that
    // InternalDestroy gives back.
    request->m_Ptr = operation;
    // No bundle yet (identifier 0), then the object under the stored identifier.
    EXPECT_FALSE(request->get_assetBundle());
    operation->SetBundleInstanceID(holder.GetInstanceID());
    EXPECT_EQ(static_cast<ManagedObject*>(request->get_assetBundle().Get()), GetScriptingObject(&holder));
    request->DisableCompatibilityChecks();
    EXPECT_FALSE(operation->GetCompatibilityChecks());

    // The release call gives back the wrapper's one reference and then finds nothing to release.
    static ManagedInternalCall<void (*)(ManagedObject*)> s_InternalDestroy("VeltoEngine.AsyncOperation::InternalDestroy()");
    // A second reference held by the test takes the count from 1 to 2. After the release it is 1,
    // and the operation is still there to be read.
    operation->Retain();
    s_InternalDestroy(request.Get());
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(request->m_Ptr, nullptr);
    // The pointer was cleared by the first release, so a second one raises and does not lower the
    // count again.
    EXPECT_EQ(ScriptExceptionOf([&] { s_InternalDestroy(request.Get()); }), "System.NullReferenceException: GetRef");
    // Asking a released request for its bundle gives null and does not raise.
    EXPECT_FALSE(request->get_assetBundle());
    // Drops the reference the test took for itself.
    operation->Release();
}

// The bundle wrapper has no native object. The first three calls still fail on their arguments,
// since those are checked first; the fourth has good arguments and so gets as far as the missing
// bundle, with an empty message.
TEST_F(ResourcesTest, BundleLoadsCheckTheirArgumentsAndAGoneBundleRaises)
{
    Ref<Script::AssetBundle> bundle = ManagedNew<Script::AssetBundle>();
    EXPECT_EQ(ScriptExceptionClassOf([&] { bundle->LoadAsset(nullptr, TypeOf<Script::Object>()); }),
              "System.NullReferenceException");
    EXPECT_EQ(ScriptExceptionClassOf([&] { bundle->LoadAsset(Text(""), TypeOf<Script::Object>()); }),
              "System.ArgumentException");
    EXPECT_EQ(ScriptExceptionClassOf([&] { bundle->LoadAsset(Text("ball"), nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(ScriptExceptionOf([&] { bundle->LoadAsset(Text("ball"), TypeOf<Script::Object>()); }),
              "System.NullReferenceException: ");
    EXPECT_EQ(ScriptExceptionOf([&] { bundle->get_mainAsset(); }), "System.NullReferenceException: ");
    EXPECT_EQ(ScriptExceptionOf([&] { bundle->Unload(true); }), "System.NullReferenceException: ");
}

// A bundle file opened from a temporary folder: two texts under one key, the first the main asset.
class BundleLoadTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/velto-bundleapi-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        // Both managers must exist before the file is opened as a stream below.
        CreateAsyncReadManager();
        CreatePersistentManager();
        TextAsset& first = MakeText("first");
        first.SetName("First");
        TextAsset& second = MakeText("second");
        second.SetName("Second");
        BundleFileContents contents;
        // The key is the same on purpose: a name can stand for several assets, and the tests check
        // that they come back in this order.
        contents.assets = {{"Assets/Notes/Note.txt", &first, {&first}}, {"Assets/Notes/Note.txt", &second, {&second}}};
        contents.mainAssetKey = "Assets/Notes/Note.txt";
        const std::vector<uint8_t> bytes = WriteAssetBundleFile(contents);
        const std::string path = m_Folder + "/CAB-api";
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
        // Maps the archive path to the real file on disk. From here on the bundle is addressed by
        // kBundlePath.
        ASSERT_TRUE(GetPersistentManager().LoadExternalStream(kBundlePath, path, 256));
        m_Bundle = LoadAssetBundleObject("api", kBundlePath, nullptr, true);
        ASSERT_NE(nullptr, m_Bundle);
    }
    void TearDown() override
    {
        // The pointer is null if set-up stopped early or if the test has unloaded the bundle
        // itself. In the second case there is nothing left to unregister.
        if (m_Bundle)
        {
            // The bundle leaves the manager's register while it still exists; the next call
            // destroys the objects of its file, the bundle among them.
            GetAssetBundleManager().UnregisterAssetBundle(*m_Bundle);
            UnloadAllObjectsOfFile(kBundlePath);
        }
        // The reverse of set-up: first the stream, then the persistent manager, then the read
        // manager.
        GetPersistentManager().UnloadStream(kBundlePath, true);
        CleanupPersistentManager();
        DestroyAsyncReadManager();
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, so the base
        // tear-down still runs.
        std::filesystem::remove_all(m_Folder, ignored);
        ResourcesTest::TearDown();
    }
    // Calls through the wrapper reach m_Bundle, so the wrapper is of no use for loading once the
    // bundle is unloaded.
    Ref<Script::AssetBundle> Wrapper() { return static_cast<Script::AssetBundle*>(GetScriptingObject(m_Bundle)); }

    static constexpr const char* kBundlePath = "archive:/CAB-api/CAB-api";
    std::string m_Folder;
    AssetBundle* m_Bundle = nullptr;
};

TEST_F(BundleLoadTest, AssetsLoadByNameAndTypeInContainerOrder)
{
    Ref<Script::AssetBundle> bundle = Wrapper();
    ASSERT_TRUE(bundle);
    // NOTE finds Assets/Notes/Note.txt: folder and extension may be left out and case is ignored.
    // Two entries match, and the first in the container is returned.
    Ref<Script::Object> note = bundle->LoadAsset(Text("NOTE"), TypeOf<Script::TextAsset>());
    ASSERT_TRUE(note);
    EXPECT_EQ(Cpp(static_cast<Script::TextAsset*>(note.Get())->get_text()), "first");
    // No entry under the name is of this type.
    EXPECT_FALSE(bundle->LoadAsset(Text("note"), TypeOf<Script::Transform>()));
    // An unknown name gives null without an exception, even with the widest type.
    EXPECT_FALSE(bundle->LoadAsset(Text("missing"), TypeOf<Script::Object>()));
    // The file name with its extension works as well. This call returns the matching entries
    // together, so "second" can be reached here.
    Ref<System::Array<Ref<Script::Object>>> both =
        bundle->LoadAssetWithSubAssets_Internal(Text("note.txt"), TypeOf<Script::TextAsset>());
    ASSERT_TRUE(both);
    ASSERT_EQ(both->get_Length(), 2);
    EXPECT_EQ(Cpp(static_cast<Script::TextAsset*>((*both)[1].Get())->get_text()), "second");
    // The empty name that LoadAsset refuses selects the whole bundle here, which holds two assets.
    EXPECT_EQ(bundle->LoadAssetWithSubAssets_Internal(Text(""), TypeOf<Script::Object>())->get_Length(), 2);
    Ref<Script::Object> main = bundle->get_mainAsset();
    ASSERT_TRUE(main);
    // The main asset key has two entries too, and the first one wins again, so this is the note
    // already loaded.
    EXPECT_EQ(main.Get(), note.Get());
}

TEST_F(BundleLoadTest, UnloadingFromScriptDestroysTheBundleAndWithAllItsAssets)
{
    Ref<Script::AssetBundle> bundle = Wrapper();
    Ref<Script::Object> note = bundle->LoadAsset(Text("note"), TypeOf<Script::TextAsset>());
    ASSERT_TRUE(note);
    // The identifiers are taken while the objects exist. After the unload the pointers must not be
    // followed, but an identifier can still be looked up.
    const int32_t noteID = static_cast<Object*>(note->m_CachedPtr)->GetInstanceID();
    const int32_t bundleID = m_Bundle->GetInstanceID();
    {
        // Held without a stream or a cache folder: it says so and stays.
        TestConsoleCapture console;
        // This first unload is refused with a message and leaves the bundle in place, so the same
        // wrapper can be used for the second try.
        bundle->Unload(true);
        EXPECT_TRUE(console.Contains("Resource file has already been unloaded."));
        EXPECT_NE(nullptr, FindObjectFromInstanceIDThreadSafe(bundleID));
    }
    // As a bundle of a cache folder its files are known.
    m_Bundle->m_CacheRecord = VELTO_NEW(CachedBundleLock, MemoryLabel::File)(Hash128(), std::vector<std::string>{"CAB-api"}, m_Folder);
    // With the cache record set, the unload goes through. The flag is true, so the loaded note
    // goes with the bundle.
    bundle->Unload(true);
    // The object is gone, so the pointer is cleared to keep TearDown from unregistering it a
    // second time.
    m_Bundle = nullptr;
    EXPECT_EQ(nullptr, FindObjectFromInstanceIDThreadSafe(bundleID));
    EXPECT_EQ(nullptr, FindObjectFromInstanceIDThreadSafe(noteID));
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded(kBundlePath));
}

TEST_F(ResourcesTest, TheBundleCacheAnswersItsIndexSpaceAndVersionsAndCleansWhatIsNotInUse)
{
    char pattern[] = "/tmp/velto-cachingapi-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string library = pattern;
    // The path is set before the cache is first fetched, so the folders made below belong to the
    // temporary library.
    SetCachingLibraryPath(library);
    AssetBundleCache& cache = *GetCachingManager().GetCurrentCache();
    // The script's version 7 is the hash whose last 32-bit word is 7.
    const Hash128 version(0, uint64_t(7) << 32);
    const std::string url = "http://host/levels/hero.velto3d";
    // Two versions of one URL, 7 and 8. Shifting by 32 puts the number into the last four bytes of
    // the hash on a little-endian machine, which matches the script's words 0, 0, 0, 7.
    for (const Hash128& held : {version, Hash128(0, uint64_t(8) << 32)})
    {
        const std::string folder = cache.GetFolderForURL(url, held);
        CreateDirectoryRecursive(folder.c_str());
        // A cached version is a folder with an info record that lists its files, plus the files
        // themselves, here one of 8 bytes.
        ASSERT_NE(0u, WriteBundleInfoNow(folder, {"CAB-a"}));
        ASSERT_TRUE(WriteBytesToFile("12345678", 8, (folder + "/CAB-a").c_str()));
    }
    // The files are in place before the manager starts, so they are found when the index is read.
    // The wait is needed because the index may not be ready when Initialize returns.
    GetCachingManager().Initialize();
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    EXPECT_TRUE(Script::Caching::get_ready());

    Ref<System::Array<Script::CacheIndex>> index = Script::Caching::get_index();
    ASSERT_TRUE(index);
    // The index has one entry per cache, not per version: two versions are stored, yet the length
    // is 1.
    ASSERT_EQ(index->get_Length(), 1);
    EXPECT_EQ(Cpp((*index)[0].name), "Shared");
    const int64_t used = Script::Caching::get_spaceOccupied();
    // The two data files make 2 × 8 = 16 bytes. The total is larger because more than their
    // contents is counted.
    EXPECT_GT(used, 16);
    EXPECT_EQ((*index)[0].bytesUsed, used);
    // The expiry depends on the clock, so five seconds of difference are allowed.
    EXPECT_NEAR(double((*index)[0].expires), double(time(nullptr) + AssetBundleCache::kExpirationDelay), 5.0);

    EXPECT_TRUE(Script::Caching::IsVersionCached(Text(url.c_str()), 7));
    // Host, folders and query differ from the stored URL, but the file name and the hash agree,
    // and that is enough for a match.
    EXPECT_TRUE(Script::Caching::IsVersionCached(Text("https://other/hero.velto3d?x=1"), Script::Hash128(0, 0, 0, 7)));
    EXPECT_FALSE(Script::Caching::IsVersionCached(Text(url.c_str()), 9));
    // A null URL counts as not cached and raises nothing.
    EXPECT_FALSE(Script::Caching::IsVersionCached(nullptr, 7));

    Script::Caching::set_maximumAvailableDiskSpace(used + 100);
    EXPECT_EQ(Script::Caching::get_maximumAvailableDiskSpace(), used + 100);
    // Free space is the limit less what is occupied: used + 100 - used = 100.
    EXPECT_EQ(Script::Caching::get_spaceFree(), 100);
    {
        TestConsoleCapture console;
        // The negative size is reported, and the limit set before stays in force.
        Script::Caching::set_maximumAvailableDiskSpace(-1);
        EXPECT_TRUE(console.Contains("cannot be negative"));
        EXPECT_EQ(Script::Caching::get_maximumAvailableDiskSpace(), used + 100);
    }

    // A bundle in use stays; the other goes.
    AssetBundleCache& opened = *GetCachingManager().GetCurrentCache();
    const std::string inUse = opened.GetFolderForURL(url, version);
    // Marking the folder of version 7 as in use protects it. CleanCache then deletes version 8 and
    // answers false because one bundle stayed.
    opened.AddInUse(inUse);
    EXPECT_FALSE(Script::Caching::CleanCache());
    EXPECT_TRUE(Script::Caching::IsVersionCached(Text(url.c_str()), 7));
    EXPECT_FALSE(Script::Caching::IsVersionCached(Text(url.c_str()), 8));
    opened.RemoveInUse(inUse);
    // With the mark removed nothing holds the folder, so the cleaning is complete and the occupied
    // space drops to 0.
    EXPECT_TRUE(Script::Caching::CleanCache());
    EXPECT_FALSE(Script::Caching::IsVersionCached(Text(url.c_str()), 7));
    EXPECT_EQ(Script::Caching::get_spaceOccupied(), 0);

    // The library path outlives this test, so it is pointed away from the folder before the folder
    // is deleted.
    SetCachingLibraryPath("");
    std::error_code ignored;
    std::filesystem::remove_all(library, ignored);
}

// Uses no fixture, since it compares the names of registered calls and needs no managers or
// assets.
TEST(ResourcesCallsTest, EveryCallIsRegistered)
{
    ExpectInternalCallsOfClass("Resources", {"Load"});
    // The entry is LoadAsset_Internal, the call, and not the LoadAsset method that checks
    // arguments in front of it.
    ExpectInternalCallsOfClass("AssetBundle", {"get_mainAsset", "LoadAsset_Internal", "LoadAssetWithSubAssets_Internal", "Unload"});
    ExpectInternalCallsOfClass("AssetBundleCreateRequest", {"get_assetBundle", "DisableCompatibilityChecks"});
    ExpectInternalCallsOfClass("AsyncOperation", {"InternalDestroy"});
    ExpectInternalCallsOfClass("TextAsset", {"get_text", "get_bytes"});
    ExpectInternalCallsOfClass("LayerMask", {"LayerToName", "NameToLayer"});
    ExpectInternalCallsOfClass("Hash128", {"ToString"});
}
}
