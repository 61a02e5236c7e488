// WWWCached: the cached load first, a download into the cache on a miss, then the cached load.
#include "Runtime/Player/AssetBundles/WWWCached.h"

#include <map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Player/AssetBundles/AsyncCachedVeltoWebStream.h"
#include "Runtime/Web/WebStream.h"

namespace
{
const char kDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";
}

// Without a ready cache the request goes straight to a download kept in memory, and no cached load
// is tried.
WWWCached::WWWCached(const std::string& url, const Hash128& version, uint32_t crc)
    : m_Url(url), m_Version(version), m_Crc(crc)
{
    CachingManager& caching = GetCachingManager();
    if (caching.IsReady() && caching.GetCurrentCache())
        StartCachedLoad();
    if (m_CachedLoad == nullptr)
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCachedLoad();
    ReleaseDownload();
}

const uint8_t* WWWCached::GetData() const
{
    ErrorString(kDataMessage);
    return nullptr;
}

size_t WWWCached::GetReceivedBytes() const
{
    ErrorString(kDataMessage);
    return 0;
}

// Stays at 0 during the first cached load, follows the download after a miss, and jumps to 1 once
// the archive is in the cache. A value of 1 can therefore come before the bundle is loaded.
float WWWCached::GetProgress() const
{
    if (m_FromCache || (m_CachedLoad && m_CachedLoad->GetBundleInstanceID() != 0))
        return 1.0f;
    return m_Download ? m_Download->GetProgress() : 0.0f;
}

// The request's own error wins, because the download it was copied from may already be released.
const char* WWWCached::GetError()
{
    if (!m_OwnError.empty())
        return m_OwnError.c_str();
    return m_Download ? m_Download->GetError() : nullptr;
}

void WWWCached::StartDownload(bool writeToCache)
{
    ReleaseDownload();
    PrintConsole("starting www download: %s\n", RedactUrl(m_Url).c_str());
    m_DownloadWritesCache = writeToCache;
    m_Download = WWW::Create(m_Url.c_str(), nullptr, 0, std::map<std::string, std::string>(), writeToCache,
                             m_Version.u64[0], m_Version.u64[1], m_Crc);
    // SetThreadPriority reaches just the download that exists at that moment, so a new one has to
    // be given the stored priority here.
    m_Download->SetThreadPriority(GetThreadPriority());
}

double WWWCached::GetSecondsRemaining() const
{
    if (m_FromCache || (m_CachedLoad && m_CachedLoad->GetBundleInstanceID() != 0) || m_Download == nullptr)
        return 0.0;
    return m_Download->GetSecondsRemaining();
}

void WWWCached::SetThreadPriority(int32_t priority)
{
    WWW::SetThreadPriority(priority);
    if (m_Download)
        m_Download->SetThreadPriority(priority);
}

bool WWWCached::PumpStream()
{
    while (!IsDone())
    {
        if (m_Download)
            m_Download->PumpStream();
        if (m_CachedLoad)
            GetPreloadManager().UpdatePreloading();
        // Asked again so that a turn which finished the request does not cost another 50 ms of
        // sleep.
        if (!IsDone())
            Thread::Sleep(0.05);
    }
    return true;
}

void WWWCached::StartCachedLoad()
{
    ReleaseCachedLoad();
    m_CachedLoad = CreateCachedAssetBundleLoad(m_Url, m_Version, m_Crc);
}

void WWWCached::ReleaseDownload()
{
    if (m_Download)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCachedLoad()
{
    if (m_CachedLoad)
        m_CachedLoad->Release();
    m_CachedLoad = nullptr;
}

bool WWWCached::IsDownloadingDone() const
{
    // Asking is what moves the request on: Advance starts the next load or download from inside
    // this const query, so a finished stage is followed by the next one when somebody polls.
    return const_cast<WWWCached*>(this)->Advance();
}

// One step of the request, chosen by which operation is held, the download first. On a miss with
// the cache index ready, the finished cached load starts a download, the finished download starts
// a second cached load, and that one's bundle gives true. A failure sets m_Finished and answers
// false once, then true on later calls, so true means done and not success; GetError tells them
// apart.
bool WWWCached::Advance()
{
    if (m_Finished)
        return true;
    if (m_Download)
    {
        if (!m_Download->IsDone())
            return false;
        WebStream* stream = m_Download->GetWebStream();
        const char* error = m_Download->GetError();
        if (stream == nullptr)
        {
            // Not an archive: the download stays and its bundle is taken the ordinary way.
            if (error == nullptr)
                return true;
            // Copied before the release below, since the text belongs to the download.
            m_OwnError = error;
            m_Finished = true;
            ReleaseDownload();
            return false;
        }
        if (error != nullptr)
        {
            // The cache could not take it: once more into memory, then the error stands.
            if (stream->IsFailed() && m_DownloadWritesCache)
            {
                StartDownload(false);
                return false;
            }
            m_OwnError = error;
            m_Finished = true;
            ReleaseDownload();
            return false;
        }
        if (!stream->IsDiskCached())
        {
            // Unpacked into memory (the cache was not ready or refused it): a cached load could
            // not find it, so the bundle comes from the download itself.
            return true;
        }
        // Marks the next cached load as the one after a download, which keeps a failure there from
        // starting the cycle again.
        m_FromCache = true;
        PrintConsole("loading from cache: %s\n", RedactUrl(m_Url).c_str());
        StartCachedLoad();
        ReleaseDownload();
        if (m_CachedLoad == nullptr)
            StartDownload(false);
        return false;
    }
    if (m_CachedLoad && m_CachedLoad->IsDone())
    {
        if (const int32_t id = m_CachedLoad->GetBundleInstanceID())
        {
            Object* object = DereferenceInstanceID(id);
            // A bundle that is gone by now still counts as done without error; GetAssetBundle then
            // answers null.
            if (object == nullptr || !object->IsDerivedFrom<AssetBundle>())
                return true;
            std::string error;
            if (CheckAssetBundleRuntimeCompatibility(*static_cast<AssetBundle*>(object), RedactUrl(m_Url).c_str(),
                                                     error))
                return true;
            m_OwnError = error;
            m_Finished = true;
            // A refused bundle is not left loaded with nobody to unload it.
            UnloadAssetBundle(*static_cast<AssetBundle*>(object), true);
            ReleaseCachedLoad();
            return false;
        }
        if (m_CachedLoad->HadSameNameConflict() || m_FromCache)
        {
            // After a download the cache should have had it: its error ends the request rather
            // than another download.
            m_OwnError = m_CachedLoad->GetError();
            m_Finished = true;
        }
        else
        {
            AssetBundleCache* cache = GetCachingManager().GetCurrentCache();
            // With the index not ready the archive is unpacked into memory, and the bundle is
            // later taken from the download itself.
            StartDownload(cache != nullptr && cache->IsIndexReady());
        }
        // Dropped after its error and conflict flag were read. On a miss this leaves the new
        // download as the one operation held.
        ReleaseCachedLoad();
        return false;
    }
    return false;
}

// Runs the preload manager itself, because the load's second half, IntegrateMainThread, has to
// happen while the caller is blocked here.
void WWWCached::WaitForCachedLoad()
{
    while (m_CachedLoad && !m_CachedLoad->IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        if (!m_CachedLoad->IsDone())
            Thread::Sleep(0.05);
    }
}

AssetBundle* WWWCached::GetAssetBundle()
{
    // Just a cached load is waited for; a download still running gives null at once.
    if (m_Download == nullptr && m_CachedLoad)
        WaitForCachedLoad();
    if (!IsDone())
        return nullptr;
    if (const char* error = GetError())
    {
        ErrorString(FormatString("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n%s",
                                 error));
        return nullptr;
    }
    // A download still held at this point was not stored in the cache, as Advance releases it when
    // it switches to the cached load.
    if (m_Download)
        return ExtractAssetBundleFromWWW(*m_Download);
    if (m_CachedLoad)
    {
        // From here on the bundle is the caller's, and Cancel no longer unloads it.
        m_HandedOut = true;
        Object* object = DereferenceInstanceID(m_CachedLoad->GetBundleInstanceID());
        return object && object->IsDerivedFrom<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
    }
    return nullptr;
}

void WWWCached::Cancel()
{
    if (m_Download)
        m_Download->Cancel();
    if (m_CachedLoad && !m_HandedOut)
    {
        // A queued load would otherwise finish after the cancel and leave its bundle loaded with
        // no owner. Waiting gives an instance ID to unload, or 0 if the load failed.
        WaitForCachedLoad();
        Object* object = DereferenceInstanceID(m_CachedLoad->GetBundleInstanceID());
        if (object && object->IsDerivedFrom<AssetBundle>())
            UnloadAssetBundle(*static_cast<AssetBundle*>(object), true);
    }
    // Makes Advance answer true at once, so no further load or download is started; what is still
    // held is released by the destructor.
    m_Finished = true;
}
