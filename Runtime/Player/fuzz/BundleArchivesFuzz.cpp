// Fuzz target of whole bundle archives from the network. Input: byte 0 picks whether the
// run-time checks run; the rest is a downloaded archive. It is unpacked into memory files, opened
// as a bundle, every asset is loaded by name with its preload range, the main asset too, and the
// bundle is unloaded with its objects. The unpacked files then go into a cache folder with their
// "__info" and are loaded again from the cache, and unloaded: nothing may stay loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Player/AssetBundles/AsyncCachedVeltoWebStream.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Web/WebStream.h"
#include "Runtime/Player/fuzz/CachingLibraryFuzz.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Loads what a script would: every entry by name, each with its preload range, and the main asset.
void LoadEverything(AssetBundle& bundle)
{
    std::vector<std::string> keys;
    for (const AssetBundleContainerEntry& entry : bundle.m_Container)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
    {
        AssetBundle::range found = bundle.GetPathRange(key);
        std::vector<AssetInfo> infos;
        for (AssetBundle::iterator at = found.first; at != found.second; ++at)
            infos.push_back(bundle.EntryAt(at).second);
        for (const AssetInfo& info : infos)
        {
            AssetBundleLoadPreloadRange(bundle, info, false);
            DereferenceInstanceID(info.asset.GetInstanceID());
        }
    }
    AssetBundleGetMainAsset(bundle);
}

int CountBundles()
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(AssetBundle::kClassID, &ids, false);
    return int(ids.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectClasses();
    FuzzEnsureClass<TextAsset>();
    FuzzEnsureClass<PreloadData>();
    FuzzEnsureClass<AssetBundle>();
    CreateAsyncReadManager();
    CreatePersistentManager();
    StartFuzzCachingLibrary("/tmp/velto-fuzz-bundles-XXXXXX");
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool checks = data[0] & 1;
    GuardedBuffer archive(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    WebStream* stream = VELTO_NEW(WebStream, MemoryLabel::File)(nullptr, 0, 0, 0);
    stream->Retain();
    stream->Feed(archive.Data(), int32_t(archive.Size()), true);
    stream->WaitForThread();

    std::vector<std::pair<std::string, std::string>> files;
    if (!stream->IsFailed() && stream->GetReader())
    {
        for (const StreamFileEntry& entry : stream->GetReader()->GetEntries())
            if (!entry.path.empty())
                files.push_back({entry.name, entry.path});
        if (AssetBundle* bundle = ExtractAssetBundle(stream, "http://host/fuzz.velto3d", checks))
        {
            LoadEverything(*bundle);
            UnloadAssetBundle(*bundle, true);
        }
    }

    // The same files in a cache folder, loaded from there.
    AssetBundleCache& cache = *GetCachingManager().GetCurrentCache();
    const std::string url = "http://host/cached.velto3d";
    const std::string folder = cache.GetFolderForURL(url, Hash128(3, 4));
    std::vector<std::string> names;
    for (const auto& [name, path] : files)
    {
        if (!IsSafeCacheFileName(name))
            continue;
        std::string bytes;
        if (!ReadStringFromFile(&bytes, path.c_str()))
            continue;
        const std::string target = JoinPath(folder, name);
        CreateDirectoryRecursive(GetParentPath(target).c_str());
        if (WriteBytesToFile(bytes.data(), bytes.size(), target.c_str()))
            names.push_back(name);
    }
    stream->Release();
    if (!names.empty() && WriteBundleInfoNow(folder, names) != 0)
    {
        AsyncCachedVeltoWebStream* load = new AsyncCachedVeltoWebStream(url, Hash128(3, 4), 0);
        load->PerformNow();
        if (Object* object = DereferenceInstanceID(load->GetBundleInstanceID()))
        {
            AssetBundle& bundle = *static_cast<AssetBundle*>(object);
            LoadEverything(bundle);
            UnloadAssetBundle(bundle, true);
        }
        load->Release();
    }
    DeleteFileOrDirectory(folder.c_str());
    VELTO_FUZZ_CHECK(CountBundles() == 0, "every bundle is unloaded");
    VELTO_FUZZ_CHECK(GetAssetBundleManager().GetBundleCount() == 0 && GetAssetBundleManager().GetLevelCount() == 0,
                     "the registry is empty again");
    return 0;
}
