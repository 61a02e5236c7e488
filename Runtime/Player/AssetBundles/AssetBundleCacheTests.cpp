// Tests of the asset-bundle disk cache: folder names, the "__info" files, the index with expiry
// and eviction, downloads written into the cache, cached loads with their CRC check, and the
// versioned download that goes from cache to network and back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Player/AssetBundles/AsyncCachedVeltoWebStream.h"
#include "Runtime/Player/AssetBundles/WWWCached.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Web/WebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/WriteAssetBundle/AssetBundleWriter.h"

namespace
{
const Hash128 kVersion(0x1122334455667788ull, 0x99aabbccddeeff00ull);

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadStringFromFile(&text, path.c_str());
    return text;
}

void WriteText(const std::string& path, const std::string& text)
{
    CreateDirectoryRecursive(GetParentPath(path).c_str());
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path.c_str())) << path;
}

// Downloads served from memory: the reply arrives whole on the first look at it.
std::map<std::string, std::vector<uint8_t>> g_Served;
int g_Requests = 0;

class ServedWWW : public MemoryWWW
{
public:
    using MemoryWWW::MemoryWWW;
    bool IsDownloadingDone() const override
    {
        if (!m_Fed)
        {
            m_Fed = true;
            const_cast<ServedWWW*>(this)->FeedWebStream(true);
            return false;
        }
        return true;
    }

private:
    mutable bool m_Fed = false;
};

WWW* Serve(const char* url, const void*, int, const std::map<std::string, std::string>&)
{
    ++g_Requests;
    auto found = g_Served.find(url);
    if (found == g_Served.end())
    {
        MemoryWWW* missing = new MemoryWWW(url, {});
        missing->SetError("404 Not Found");
        return missing;
    }
    return new ServedWWW(url, found->second);
}

class AssetBundleCacheTest : public testing::Test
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
        char pattern[] = "/tmp/velto-bundlecache-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_Library = made;
        CreateAsyncReadManager();
        CreatePersistentManager();
        SetCachingLibraryPath(m_Library);
        GetCachingManager().GetCurrentCache()->WaitForIndex();
        g_Served.clear();
        g_Requests = 0;
        m_SavedCreator = WWW::GetCreator();
        WWW::SetCreator(&Serve);
    }
    void TearDown() override
    {
        WWW::SetCreator(m_SavedCreator);
        std::vector<Object*> bundles;
        Object::FindObjectsOfType(AssetBundle::kClassID, &bundles, false);
        for (Object* bundle : bundles)
            UnloadAssetBundle(*static_cast<AssetBundle*>(bundle), true);
        std::vector<Object*> texts;
        Object::FindObjectsOfType(TextAsset::kClassID, &texts, false);
        for (Object* text : texts)
            DeleteObject(text);
        DestroyPreloadManager();
        CleanupPersistentManager();
        SetCachingLibraryPath("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Library, ignored);
    }

    AssetBundleCache& Cache() { return *GetCachingManager().GetCurrentCache(); }
    std::string SharedFolder() const { return m_Library + "/VeltoCache/Shared"; }

    static std::vector<uint8_t> BundleFile(const char* text, bool preloadDataFirst = false)
    {
        TextAsset* asset = Object::Produce<TextAsset>();
        asset->SetName("Note");
        asset->SetScriptText(text);
        BundleFileContents contents;
        contents.assets = {{"assets/note.txt", asset, {asset}}};
        contents.mainAssetKey = "assets/note.txt";
        contents.preloadDataFirst = preloadDataFirst;
        std::vector<uint8_t> bytes = WriteAssetBundleFile(contents);
        DeleteObject(asset);
        return bytes;
    }

    // An archive of one bundle downloaded into the cache under (url, version).
    std::string Download(const std::string& url, const Hash128& version, bool compressed, uint32_t crc = 0,
                         WebStream** kept = nullptr, bool preloadDataFirst = false)
    {
        WebStreamArchive archive =
            WriteAssetBundleArchive({{"CAB-cached", BundleFile("cached", preloadDataFirst)}}, compressed);
        WebStream* stream = VELTO_NEW(WebStream, MemoryLabel::File)(url.c_str(), version.u64[0], version.u64[1],
                                                                    crc ? crc : archive.crc);
        stream->Retain();
        stream->Feed(archive.bytes.data(), int32_t(archive.bytes.size()), true);
        stream->WaitForThread();
        std::string error = stream->IsFailed() ? stream->GetError() : std::string();
        if (kept)
            *kept = stream;
        else
            stream->Release();
        return error;
    }

    template<class Done>
    static void Pump(Done done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            WebStream::UpdateAllWebStreams();
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_Library;
    WWW::Creator* m_SavedCreator = nullptr;
};

TEST_F(AssetBundleCacheTest, FolderNamesComeFromTheFileNameAndTheVersion)
{
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", ComputeSHA1Hex("abc", 3));
    const std::string name = AssetBundleCache::GetFolderNameForURL("http://a.example/x/y/hero.velto3d?t=1", kVersion);
    EXPECT_EQ(40u, name.size());
    EXPECT_EQ(name, AssetBundleCache::GetFolderNameForURL("https://user:pw@b.example/other/hero.velto3d", kVersion));
    EXPECT_NE(name, AssetBundleCache::GetFolderNameForURL("http://a.example/x/y/hero.velto3d", Hash128(1, 0)));
    EXPECT_EQ(ComputeSHA1Hex("hero.velto3d", 12), AssetBundleCache::GetFolderNameForURL("http://h/hero.velto3d", Hash128()));
    const std::string versioned = "hero.velto3d" + Hash16ToHexString(kVersion.Bytes());
    EXPECT_EQ(ComputeSHA1Hex(versioned.data(), versioned.size()), name);
    EXPECT_EQ(SharedFolder() + "/" + name, Cache().GetFolderForURL("http://h/hero.velto3d?x", kVersion));
}

TEST_F(AssetBundleCacheTest, BundleInfoFilesReadAndWrite)
{
    struct Case
    {
        const char* text;
        bool valid;
        size_t files;
    } cases[] = {
        {"-1\n100\n2\nCAB-a\nres.resource\n", true, 2},
        {"-1\n\n100\n\n1\nCAB-a\nextra\n", true, 1},
        {"-1\n100\n0\n", true, 0},
        {"1\n100\n0\n", false, 0},
        {"-1\n100\n3\nCAB-a\n", false, 0},
        {"-1\n100\n1\n../escape\n", false, 0},
        {"-1\n100\n1\n/etc/passwd\n", false, 0},
        {"-1\n100\n1\na/../../b\n", false, 0},
        {"-1\nsoon\n0\n", false, 0},
        {"-1\n100\n-2\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        BundleInfoFile info;
        EXPECT_EQ(c.valid, ParseBundleInfo(c.text, info)) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(100, info.time) << c.text;
            EXPECT_EQ(c.files, info.files.size()) << c.text;
        }
    }
    BundleInfoFile timeOnly;
    EXPECT_TRUE(ParseBundleInfo("-1\n42\n9\n", timeOnly, true));
    EXPECT_EQ(42, timeOnly.time);

    const std::string folder = m_Library + "/written";
    CreateDirectoryRecursive(folder.c_str());
    const uint32_t written = WriteBundleInfoNow(folder, {"CAB-a", "b.resource"});
    const std::string text = ReadText(folder + "/__info");
    EXPECT_EQ(text.size(), written);
    EXPECT_EQ(0u, text.rfind("-1\n", 0));
    BundleInfoFile read;
    ASSERT_TRUE(ReadBundleInfo(folder, read));
    EXPECT_EQ((std::vector<std::string>{"CAB-a", "b.resource"}), read.files);
    EXPECT_NEAR(double(time(nullptr)), double(read.time), 5.0);
    EXPECT_EQ(0u, WriteBundleInfoNow(m_Library + "/missing/folder", {"x"}));
}

TEST_F(AssetBundleCacheTest, ReadingTheIndexDropsExpiredFoldersAndKeepsThoseWithoutTime)
{
    const int64_t now = time(nullptr);
    const std::string old = SharedFolder() + "/old", fresh = SharedFolder() + "/fresh", bare = SharedFolder() + "/bare";
    WriteText(old + "/__info", "-1\n" + std::to_string(now - 12960000 - 100) + "\n0\n");
    WriteText(old + "/data", "12345");
    WriteText(fresh + "/__info", "-1\n" + std::to_string(now - 10) + "\n1\ndata\n");
    WriteText(fresh + "/sub/data", "123");
    WriteText(bare + "/data", "1234567");
    GetCachingManager().Initialize();
    Cache().WaitForIndex();
    EXPECT_TRUE(Cache().IsIndexReady());
    EXPECT_FALSE(IsDirectoryCreated(old.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(fresh.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(bare.c_str()));
    const std::vector<CacheIndexEntry> index = Cache().GetIndex();
    ASSERT_EQ(2u, index.size());
    // Ordered by last use: the one without a time first.
    EXPECT_EQ(bare, index[0].folder);
    EXPECT_EQ(7, index[0].size);
    EXPECT_EQ(fresh, index[1].folder);
    EXPECT_EQ(int64_t(ReadText(fresh + "/__info").size()) + 3, index[1].size);
    EXPECT_EQ(index[0].size + index[1].size, Cache().GetBytesUsed());
    // The cache's own "__info": expiry, 1, the oldest use.
    const std::string info = ReadText(SharedFolder() + "/__info");
    EXPECT_NE(std::string::npos, info.find("\n1\n0\n")) << info;
}

TEST_F(AssetBundleCacheTest, AReopenedCacheWritesAFreshExpiry)
{
    // A stale expiry and the constructor's placeholder alike give way to now + 150 days.
    for (const char* stored : {"2147483647\n1\n0\n", "1000\n1\n0\n"})
    {
        WriteText(SharedFolder() + "/__info", stored);
        GetCachingManager().Initialize();
        Cache().WaitForIndex();
        const int64_t now = time(nullptr);
        const std::string info = ReadText(SharedFolder() + "/__info");
        const int64_t written = std::stoll(info.substr(0, info.find('\n')));
        EXPECT_NEAR(double(now + AssetBundleCache::kExpirationDelay), double(written), 5.0) << stored;
        EXPECT_EQ(written, Cache().GetExpiry()) << stored;
    }
}

TEST_F(AssetBundleCacheTest, EvictionSparesFoldersInUseOrLocked)
{
    const int64_t now = time(nullptr);
    const std::string used = SharedFolder() + "/used", locked = SharedFolder() + "/locked", free = SharedFolder() + "/free";
    WriteText(used + "/__info", "-1\n" + std::to_string(now - 300) + "\n0\n");
    WriteText(locked + "/__info", "-1\n" + std::to_string(now - 200) + "\n0\n");
    WriteText(free + "/__info", "-1\n" + std::to_string(now - 100) + "\n0\n");
    GetCachingManager().Initialize();
    Cache().WaitForIndex();
    Cache().AddInUse(used);
    CachedBundleLock lock(kVersion, {"x"}, locked);
    const int64_t total = Cache().GetBytesUsed();
    Cache().SetMaximumBytes(total);
    EXPECT_TRUE(Cache().FreeSpace(0));
    EXPECT_FALSE(Cache().FreeSpace(total));
    EXPECT_TRUE(IsDirectoryCreated(used.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(locked.c_str()));
    EXPECT_FALSE(IsDirectoryCreated(free.c_str()));
    EXPECT_EQ(2u, Cache().GetIndex().size());
    EXPECT_FALSE(Cache().RemoveFolder(used));
    EXPECT_FALSE(Cache().RemoveFolder(locked));
    Cache().RemoveInUse(used);
    EXPECT_TRUE(Cache().RemoveFolder(used));
}

TEST_F(AssetBundleCacheTest, ADownloadIsCommittedIntoTheCacheOnceItsCheckMatches)
{
    const std::string url = "http://user:secret@host/dir/hero.velto3d?token=abc";
    const std::string folder = Cache().GetFolderForURL(url, kVersion);
    for (bool compressed : {true, false})
    {
        TestConsoleCapture console;
        WebStream* stream = nullptr;
        EXPECT_EQ("", Download(url, kVersion, compressed, 0, &stream));
        EXPECT_TRUE(stream->IsDiskCached());
        EXPECT_TRUE(stream->IsDone());
        const std::string line = "http://host/dir/hero.velto3d cached to " + folder;
        EXPECT_EQ(1, console.CountContaining(line.c_str())) << console.Text();
        EXPECT_FALSE(console.Contains("secret"));
        EXPECT_FALSE(console.Contains("token"));
        stream->Release();
        EXPECT_TRUE(IsFileCreated((folder + "/CAB-cached").c_str()));
        EXPECT_FALSE(IsFileCreated((folder + "/__lock").c_str()));
        BundleInfoFile info;
        ASSERT_TRUE(ReadBundleInfo(folder, info));
        EXPECT_EQ(std::vector<std::string>{"CAB-cached"}, info.files);
        std::set<std::string> temp;
        GetFolderContents((m_Library + "/VeltoCache/Temp").c_str(), temp);
        EXPECT_TRUE(temp.empty());
    }
    ASSERT_EQ(1u, Cache().GetIndex().size());
    EXPECT_EQ(folder, Cache().GetIndex()[0].folder);
    EXPECT_EQ(int64_t(GetFolderSizeRecursive(folder.c_str())), Cache().GetBytesUsed());
}

TEST_F(AssetBundleCacheTest, ACheckMismatchLeavesNothingInTheCache)
{
    const std::string url = "http://host/bad.velto3d";
    EXPECT_NE("", Download(url, kVersion, true, 0x1234));
    EXPECT_FALSE(IsDirectoryCreated(Cache().GetFolderForURL(url, kVersion).c_str()));
    std::set<std::string> temp;
    GetFolderContents((m_Library + "/VeltoCache/Temp").c_str(), temp);
    EXPECT_TRUE(temp.empty());
}

TEST_F(AssetBundleCacheTest, ADownloadTheCacheCannotTakeUnpacksIntoMemory)
{
    const std::string url = "http://host/busy.velto3d";
    const std::string folder = Cache().GetFolderForURL(url, kVersion);
    WriteText(folder + "/__info", "-1\n1\n0\n");
    Cache().AddInUse(folder);
    WebStream* stream = nullptr;
    EXPECT_EQ("", Download(url, kVersion, true, 0, &stream));
    EXPECT_FALSE(stream->IsDiskCached());
    EXPECT_TRUE(IsFileCreated((folder + "/__info").c_str()));
    AssetBundle* bundle = ExtractAssetBundle(stream, url.c_str(), true);
    EXPECT_NE(nullptr, bundle);
    stream->Release();
    Cache().RemoveInUse(folder);

    // No room at all: memory again, nothing written.
    Cache().SetMaximumBytes(0);
    const std::string other = "http://host/full.velto3d";
    EXPECT_EQ("", Download(other, kVersion, false, 0, &stream));
    EXPECT_FALSE(stream->IsDiskCached());
    EXPECT_FALSE(IsDirectoryCreated(Cache().GetFolderForURL(other, kVersion).c_str()));
    stream->Release();
}

TEST_F(AssetBundleCacheTest, ADownloadKeepsItsCacheKeyUnlessTheCacheRefusesIt)
{
    WebStreamArchive archive = WriteAssetBundleArchive({{"CAB-key", BundleFile("key")}}, true);
    const std::string free = "http://host/free.velto3d", busy = "http://host/busy.velto3d";
    g_Served[free] = g_Served[busy] = archive.bytes;
    const std::string busyFolder = Cache().GetFolderForURL(busy, kVersion);
    WriteText(busyFolder + "/__info", "-1\n1\n0\n");
    Cache().AddInUse(busyFolder);
    for (const auto& [url, kept] : {std::pair(free, true), std::pair(busy, false)})
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, 0, {}, true, kVersion.u64[0], kVersion.u64[1], archive.crc);
        EXPECT_TRUE(www->HasCacheKey()) << "asked for the cache, before any stream";
        Pump([&] { return www->IsDone(); });
        ASSERT_NE(nullptr, www->GetWebStream()) << url;
        EXPECT_EQ(kept, www->HasCacheKey()) << url;
        EXPECT_EQ(WWW::kPlatformDownload, www->GetType());
        EXPECT_EQ(WWW::kSecurityPolicyAllowed, www->GetSecurityPolicy());
        www->Release();
    }
    WWW* plain = WWW::Create(free.c_str(), nullptr, 0, {});
    EXPECT_FALSE(plain->HasCacheKey());
    plain->Release();
    Cache().RemoveInUse(busyFolder);
}

TEST_F(AssetBundleCacheTest, ACachedLoadOpensTheBundleAndHoldsItsFolderUntilUnloaded)
{
    const std::string url = "http://host/hero.velto3d";
    ASSERT_EQ("", Download(url, kVersion, true));
    const std::string folder = Cache().GetFolderForURL(url, kVersion);
    AsyncCachedVeltoWebStream* load = new AsyncCachedVeltoWebStream(url, kVersion, 0);
    load->PerformNow();
    ASSERT_EQ("", load->GetError());
    Object* object = DereferenceInstanceID(load->GetBundleInstanceID());
    ASSERT_NE(nullptr, object);
    AssetBundle* bundle = static_cast<AssetBundle*>(object);
    ASSERT_NE(nullptr, bundle->m_CacheRecord);
    EXPECT_TRUE(Cache().IsInUse(folder));
    EXPECT_TRUE(IsFileCreated((folder + "/__lock").c_str()));
    EXPECT_TRUE(IsFileLocked(folder.c_str()));
    EXPECT_TRUE(GetPersistentManager().IsFileLoaded("archive:/CAB-cached/CAB-cached"));
    AssetBundle::range note = bundle->GetPathRange("note");
    ASSERT_EQ(1, note.second - note.first);
    EXPECT_NE(nullptr, DereferenceInstanceID(bundle->EntryAt(note.first).second.asset.GetInstanceID()));
    load->Release();

    // A second load of the same files meets them loaded.
    AsyncCachedVeltoWebStream* twin = new AsyncCachedVeltoWebStream(url, kVersion, 0);
    twin->PerformNow();
    EXPECT_TRUE(twin->HadSameNameConflict());
    EXPECT_EQ("Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.",
              twin->GetError());
    twin->Release();

    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(Cache().IsInUse(folder));
    EXPECT_FALSE(IsFileCreated((folder + "/__lock").c_str()));
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("archive:/CAB-cached/CAB-cached"));

    // A main file whose first object is a preload list keeps its bundle second.
    const std::string listed = "http://host/listed.velto3d";
    ASSERT_EQ("", Download(listed, kVersion, false, 0, nullptr, true));
    AsyncCachedVeltoWebStream* second = new AsyncCachedVeltoWebStream(listed, kVersion, 0);
    second->PerformNow();
    EXPECT_EQ("", second->GetError());
    Object* found = DereferenceInstanceID(second->GetBundleInstanceID());
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(AssetBundle::kClassID, found->GetClassIDVirtual());
    UnloadAssetBundle(*static_cast<AssetBundle*>(found), true);
    second->Release();
}

TEST_F(AssetBundleCacheTest, ACachedLoadFailsOnAMissingFolderOrAWrongCheckValue)
{
    AsyncCachedVeltoWebStream* missing = new AsyncCachedVeltoWebStream("http://u:p@host/none.velto3d", kVersion, 0);
    missing->PerformNow();
    EXPECT_EQ("Could not read __info file.", missing->GetError());
    EXPECT_EQ(0, missing->GetBundleInstanceID());
    missing->Release();

    const std::string url = "http://host/crc.velto3d";
    ASSERT_EQ("", Download(url, kVersion, false));
    AsyncCachedVeltoWebStream* wrong = new AsyncCachedVeltoWebStream(url, kVersion, 0xdeadbeef);
    wrong->PerformNow();
    EXPECT_EQ(0u, wrong->GetError().find("CRC Mismatch. Provided deadbeef, calculated ")) << wrong->GetError();
    EXPECT_NE(std::string::npos, wrong->GetError().find(" from downloaded data. Will not load cached AssetBundle"));
    EXPECT_FALSE(IsDirectoryCreated(Cache().GetFolderForURL(url, kVersion).c_str()));
    wrong->Release();

    // Without a Library folder there is no cache folder at all; the URL keeps no credentials.
    SetCachingLibraryPath("");
    AsyncCachedVeltoWebStream* nowhere = new AsyncCachedVeltoWebStream("http://u:p@host/x.velto3d", kVersion, 0);
    nowhere->PerformNow();
    EXPECT_EQ("Cannot find cache folder for http://host/x.velto3d", nowhere->GetError());
    nowhere->Release();
}

TEST_F(AssetBundleCacheTest, AVersionedDownloadGoesThroughTheCacheAndIsLoadedFromItNextTime)
{
    const std::string url = "http://user:secret@host/hero.velto3d?session=1";
    WebStreamArchive archive = WriteAssetBundleArchive({{"CAB-www", BundleFile("hero")}}, true);
    g_Served[url] = archive.bytes;
    {
        TestConsoleCapture console;
        WWWCached* www = new WWWCached(url, kVersion, archive.crc);
        Pump([&] { return www->IsDone(); });
        ASSERT_TRUE(www->IsDone());
        EXPECT_EQ(nullptr, www->GetError()) << www->GetError();
        EXPECT_EQ(1, g_Requests);
        EXPECT_EQ(1, console.CountContaining("starting www download: http://host/hero.velto3d"));
        EXPECT_EQ(1, console.CountContaining("loading from cache: http://host/hero.velto3d"));
        EXPECT_FALSE(console.Contains("secret"));
        EXPECT_FALSE(console.Contains("session"));
        EXPECT_TRUE(www->IsLoadingFromCache());
        AssetBundle* bundle = www->GetAssetBundle();
        ASSERT_NE(nullptr, bundle);
        EXPECT_NE(nullptr, bundle->m_CacheRecord);
        EXPECT_EQ(WWW::kCachedDownload, www->GetType());
        EXPECT_EQ(bundle, ExtractAssetBundleFromWWW(*www));
        EXPECT_EQ(nullptr, www->GetData());
        EXPECT_TRUE(console.Contains("WWWCached data can only be accessed using the assetBundle property!"));
        UnloadAssetBundle(*bundle, true);
        www->Release();
    }
    TestConsoleCapture console;
    WWWCached* again = new WWWCached(url, kVersion, archive.crc);
    Pump([&] { return again->IsDone(); });
    EXPECT_EQ(nullptr, again->GetError());
    // A hit has no stream: its bundle comes through the cached path.
    AssetBundle* hit = ExtractAssetBundleFromWWW(*again);
    EXPECT_NE(nullptr, hit);
    EXPECT_EQ(hit, again->GetAssetBundle());
    EXPECT_EQ(1, g_Requests);
    EXPECT_FALSE(console.Contains("starting www download"));
    again->Release();
}

TEST_F(AssetBundleCacheTest, AFailedVersionedDownloadEndsWithItsErrorAndACancelUnloadsAnUnclaimedBundle)
{
    WWWCached* missing = new WWWCached("http://host/none.velto3d", kVersion, 0);
    Pump([&] { return missing->IsDone(); });
    ASSERT_NE(nullptr, missing->GetError());
    EXPECT_STREQ("404 Not Found", missing->GetError());
    {
        TestConsoleCapture console;
        EXPECT_EQ(nullptr, missing->GetAssetBundle());
        EXPECT_TRUE(console.Contains("You are trying to load data from a www stream which had the following error when "
                                     "downloading.\n404 Not Found"));
    }
    EXPECT_EQ(1, g_Requests);
    missing->Release();

    const std::string url = "http://host/cancel.velto3d";
    ASSERT_EQ("", Download(url, kVersion, true));
    WWWCached* www = new WWWCached(url, kVersion, 0);
    Pump([&] { return www->IsDone(); });
    std::vector<Object*> bundles;
    Object::FindObjectsOfType(AssetBundle::kClassID, &bundles, false);
    ASSERT_EQ(1u, bundles.size());
    www->Cancel();
    bundles.clear();
    Object::FindObjectsOfType(AssetBundle::kClassID, &bundles, false);
    EXPECT_TRUE(bundles.empty());
    www->Release();
}
} // namespace
