// WWWCached: a versioned bundle download. It loads the bundle from the disk cache when the cache
// has it; on a miss it downloads the archive into the cache and then loads it from there. Its
// bytes are not readable: only its bundle is.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Web/WWW.h"

class AssetBundle;
class AsyncCachedVeltoWebStream;

class WWWCached : public WWW
{
public:
    WWWCached(const std::string& url, const Hash128& version, uint32_t crc);

    // Each logs "WWWCached data can only be accessed using the assetBundle property!".
    const uint8_t* GetData() const override;
    size_t GetReceivedBytes() const override;
    float GetProgress() const override;
    const std::string& GetUrl() const override { return m_Url; }
    int32_t GetType() const override { return kCachedDownload; }
    // Advances the request: cached load, download, cached load.
    bool IsDownloadingDone() const override;
    const char* GetError() override;
    void Cancel() override;
    // The download's estimate while downloading; 0 once the bundle comes from the cache.
    double GetSecondsRemaining() const override;
    // Blocks until done: pumps the download, integrates the preload manager while a cached
    // load runs, and sleeps 0.05 s between turns. Answers true.
    bool PumpStream() override;
    // Kept for later downloads and passed to the current one.
    void SetThreadPriority(int32_t priority) override;

    // The bundle once the request is done without error; null before and after a failure.
    AssetBundle* GetAssetBundle();

    bool IsLoadingFromCache() const { return m_FromCache; }
    // The download in flight, if any.
    WWW* GetDownload() const { return m_Download; }

protected:
    ~WWWCached() override;

private:
    bool Advance();
    void StartDownload(bool writeToCache);
    void StartCachedLoad();
    void ReleaseDownload();
    void ReleaseCachedLoad();
    // Integrates the preload manager until the cached load is done.
    void WaitForCachedLoad();

    std::string m_Url;
    Hash128 m_Version;
    uint32_t m_Crc;
    bool m_FromCache = false;
    bool m_Finished = false;
    bool m_HandedOut = false;
    bool m_DownloadWritesCache = false;
    WWW* m_Download = nullptr;
    AsyncCachedVeltoWebStream* m_CachedLoad = nullptr;
    std::string m_OwnError;
};
