// Loading a bundle from the disk cache.
#include "Runtime/Player/AssetBundles/AsyncCachedVeltoWebStream.h"

#include "Runtime/Files/File.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Crc.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const int kPreloadDataClassID = 150;
const int kAssetBundleClassID = 142;
// One buffer of this size serves all the files, so memory use does not grow with the bundle. A
// file of 150000 bytes is read as 65536, 65536 and 18928 bytes.
const uint64_t kCrcBlockSize = 65536;
const int32_t kBundleStreamOptions = 256;

// The engine CRC of the files in order, each read in blocks; false when one cannot be read.
bool ComputeFilesCrc(const std::string& folder, const std::vector<std::string>& files, uint32_t& crc)
{
    std::vector<uint8_t> block(kCrcBlockSize);
    // The running value is carried from one file to the next, so the result depends on the order
    // of the list, while the borders between files leave no trace in it.
    uint32_t running = CrcInit();
    for (const std::string& name : files)
    {
        File file;
        // Leaving here does not write crc, so the caller's variable keeps the value it had.
        if (!file.Open(JoinPath(folder, name).c_str(), FileOpenMode::Read))
            return false;
        for (;;)
        {
            const uint64_t read = file.Read(block.data(), block.size());
            if (read == 0)
                break;
            running = CrcUpdate(running, block.data(), size_t(read));
            // A short read counts as the end of the file. A file of exactly 65536 bytes takes one
            // more turn, which ends on the zero read above.
            if (read < block.size())
                break;
        }
        file.Close();
    }
    crc = CrcFinalize(running);
    return true;
}
} // namespace

AsyncCachedVeltoWebStream::AsyncCachedVeltoWebStream(const std::string& url, const Hash128& version, uint32_t crc)
    : m_Url(url), m_Version(version), m_ExpectedCrc(crc)
{
}

// Unloads the streams opened so far and empties the list, so a second call has nothing left to
// unload. The stored error makes IntegrateMainThread skip its work. It does not leave the calling
// method, hence "return Fail(...)", and Perform gives up the manager's lock before coming here.
void AsyncCachedVeltoWebStream::Fail(const std::string& error)
{
    m_Error = error;
    UnloadStreams(m_Opened);
    m_Opened.clear();
    SetProgress(1.0f);
}

void AsyncCachedVeltoWebStream::Perform()
{
    AssetBundleCache* cache = GetCachingManager().GetCurrentCache();
    // A missing cache gives an empty folder too, so the one test below covers both cases and cache
    // can be dereferenced after it.
    m_Folder = cache ? cache->GetFolderForURL(m_Url, m_Version) : std::string();
    if (m_Folder.empty())
        return Fail("Cannot find cache folder for " + RedactUrl(m_Url, true));
    BundleInfoFile info;
    if (!ReadBundleInfo(m_Folder, info) || info.files.empty())
        return Fail("Could not read __info file.");
    m_Files = info.files;
    WriteBundleInfoNow(m_Folder, m_Files);
    cache->Touch(m_Folder);

    // An expected CRC of 0 means that no check was asked for, and the files are not read through
    // here.
    if (m_ExpectedCrc != 0)
    {
        uint32_t calculated = 0;
        const bool read = ComputeFilesCrc(m_Folder, m_Files, calculated);
        // An unreadable file is handled like a mismatch, and the message then shows 0 as the
        // calculated value.
        if (!read || calculated != m_ExpectedCrc)
        {
            // Only a folder no loaded bundle uses goes; the next request downloads it again.
            cache->RemoveFolder(m_Folder);
            return Fail(FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load "
                                     "cached AssetBundle",
                                     m_ExpectedCrc, calculated));
        }
    }

    PersistentManager& manager = GetPersistentManager();
    const std::string root = GetArchiveRoot(m_Files.front());
    m_MainPath = root + m_Files.front();
    {
        // Held across the loaded check and the load, so the answer of the first still stands when
        // the second runs. Each early return below has to unlock by itself.
        manager.Lock();
        for (const std::string& name : m_Files)
        {
            // Other files of the bundle are not opened here, though they count in the CRC and stay
            // in m_Files for the cache lock.
            if (!IsSerializedFilePath(name))
                continue;
            const std::string path = root + name;
            if (manager.IsFileLoaded(path))
            {
                manager.Unlock();
                // WWWCached reads this flag to end the request instead of starting a download. The
                // conflicting path is not in m_Opened, so Fail leaves the other bundle's file
                // loaded.
                m_SameNameConflict = true;
                return Fail("Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                            "AssetBundle.");
            }
            if (!manager.LoadExternalStream(path, JoinPath(m_Folder, name), kBundleStreamOptions, 0, -1))
            {
                manager.Unlock();
                return Fail("Cannot load cached AssetBundle.");
            }
            // Listed before the compatibility check, so that a file refused by it is unloaded by
            // Fail as well.
            m_Opened.push_back(path);
            std::string error;
            if (!CheckSerializedFileTypeCompatibility(path, RedactUrl(m_Url).c_str(), error))
            {
                manager.Unlock();
                return Fail(error);
            }
        }
        manager.Unlock();
    }
    // Preload data, when present, takes local ID 1 and moves the bundle object to 2. With class
    // 150 at ID 1 the next test looks at ID 2; with class 142 there it looks at ID 1 and passes.
    m_BundleLocalID = manager.GetSerializedClassIDAtPath(m_MainPath, 1) == kPreloadDataClassID ? 2 : 1;
    if (manager.GetSerializedClassIDAtPath(m_MainPath, m_BundleLocalID) != kAssetBundleClassID)
        return Fail("Cannot load cached AssetBundle. Cached file does not contain AssetBundle data.");
    SetProgress(1.0f);
}

void AsyncCachedVeltoWebStream::IntegrateMainThread()
{
    if (!m_Error.empty() || m_MainPath.empty())
        return;
    // The object is made on the main thread, where the registry and the objects live.
    Object* object = DereferenceInstanceID(GetPersistentManager().InstanceIDForPathAndLocalID(m_MainPath, m_BundleLocalID));
    // m_Opened is still filled at this point, so a failure here closes the files that Perform
    // opened.
    if (object == nullptr || !object->IsDerivedFrom<AssetBundle>())
        return Fail("Cannot load cached AssetBundle. Unable to read AssetBundle object.");
    AssetBundle& bundle = *static_cast<AssetBundle*>(object);
    if (bundle.m_CacheRecord)
        VELTO_DELETE(bundle.m_CacheRecord, MemoryLabel::File);
    bundle.m_CacheRecord = VELTO_NEW(CachedBundleLock, MemoryLabel::File)(m_Version, m_Files, m_Folder);
    if (AssetBundleCache* cache = GetCachingManager().GetCurrentCache())
        cache->AddInUse(m_Folder);
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    // A nonzero ID is what WWWCached takes as success, so it is set after the bundle has its lock
    // and is registered.
    m_BundleInstanceID = bundle.GetInstanceID();
    // The streams now serve the loaded bundle; with the list empty, this operation can no longer
    // unload them.
    m_Opened.clear();
}

void AsyncCachedVeltoWebStream::PerformNow()
{
    Perform();
    IntegrateMainThread();
    SetStatus(kIntegrated);
}

AsyncCachedVeltoWebStream* CreateCachedAssetBundleLoad(const std::string& url, const Hash128& version, uint32_t crc)
{
    AsyncCachedVeltoWebStream* operation = new AsyncCachedVeltoWebStream(url, version, crc);
    GetPreloadManager().Queue(operation);
    return operation;
}
