// Loading a bundle from the disk cache: on the preload thread the folder's "__info" is read and
// touched, the files are checked against the expected CRC and opened under their "archive:/"
// paths; on the main thread the AssetBundle object is found, given its cache lock and registered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Player/Loading/PreloadManager.h"

class AsyncCachedVeltoWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedVeltoWebStream(const std::string& url, const Hash128& version, uint32_t crc);

    void Perform() override;
    void IntegrateMainThread() override;

    // 0 until the bundle is loaded.
    int32_t GetBundleInstanceID() const { return m_BundleInstanceID; }
    // A file of the bundle was already loaded from another bundle.
    bool HadSameNameConflict() const { return m_SameNameConflict; }
    const std::string& GetError() const { return m_Error; }

    // Both steps at once on the calling thread, for tests and fuzzing.
    void PerformNow();

private:
    void Fail(const std::string& error);

    std::string m_Url;
    Hash128 m_Version;
    uint32_t m_ExpectedCrc;
    int32_t m_BundleInstanceID = 0;
    bool m_SameNameConflict = false;
    std::string m_Error;
    // Kept from Perform for the main thread.
    std::string m_Folder;
    std::vector<std::string> m_Files;
    std::vector<std::string> m_Opened;
    std::string m_MainPath;
    int64_t m_BundleLocalID = 0;
};

// Queues a cached load on the preload manager; the caller owns one reference.
AsyncCachedVeltoWebStream* CreateCachedAssetBundleLoad(const std::string& url, const Hash128& version, uint32_t crc);
