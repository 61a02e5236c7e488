// Fuzz target of the bundle "__info" files of the disk cache. Input: a whole "__info" file. It
// is parsed for its time only and in full; a valid file names only files that stay inside their
// folder. The same bytes written into a cache folder are read by the index (which may expire
// the folder) and by a cached load, which must fail without a crash on anything but a bundle.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AsyncCachedVeltoWebStream.h"
#include "Runtime/Player/fuzz/CachingLibraryFuzz.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectClasses();
    CreateAsyncReadManager();
    CreatePersistentManager();
    StartFuzzCachingLibrary("/tmp/velto-fuzz-cacheinfo-XXXXXX");
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    BundleInfoFile timeOnly, full;
    const bool timeValid = ParseBundleInfo(text, timeOnly, true);
    const bool valid = ParseBundleInfo(text, full);
    VELTO_FUZZ_CHECK(!valid || timeValid, "a valid file also reads for its time");
    if (valid)
        for (const std::string& name : full.files)
            VELTO_FUZZ_CHECK(IsSafeCacheFileName(name), "every name stays inside its folder");

    AssetBundleCache& cache = *GetCachingManager().GetCurrentCache();
    const std::string url = "http://host/fuzz.velto3d";
    const std::string folder = cache.GetFolderForURL(url, Hash128(1, 2));
    CreateDirectoryRecursive(folder.c_str());
    VELTO_FUZZ_CHECK(WriteBytesToFile(data, size, JoinPath(folder, "__info").c_str()), "the file is written");
    AsyncCachedVeltoWebStream* load = new AsyncCachedVeltoWebStream(url, Hash128(1, 2), 0);
    load->PerformNow();
    VELTO_FUZZ_CHECK(load->GetBundleInstanceID() == 0 && !load->GetError().empty(), "a folder of no bundle fails");
    load->Release();
    cache.AddIndexEntry(folder, 1);
    cache.RemoveFolder(folder);
    // The load rewrote the file with the time of now; what it read is what counts, so the next
    // input starts from an empty folder.
    DeleteFileOrDirectory(folder.c_str());
    return 0;
}
