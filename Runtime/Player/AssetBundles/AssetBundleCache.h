// The asset-bundle disk cache: downloaded bundles kept under "<library>/VeltoCache/Shared", one
// folder per file name and version (a SHA-1 name), each with an "__info" file (the last use and
// the file names) and, while a bundle of it is loaded, an open "__lock". The cache keeps an index
// ordered by last use, read on the "ReadCacheIndex" thread, evicts the least recently used
// folders for room and drops folders unused for 150 days.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

// 40 lower-case hexadecimal characters.
std::string ComputeSHA1Hex(const void* data, uint64_t size);

// A file name from an archive or an "__info" file may join a cache folder: not empty, no ".."
// component, no leading '/', no NUL.
bool IsSafeCacheFileName(const std::string& name);

struct BundleInfoFile
{
    int32_t time = 0;
    std::vector<std::string> files;
};
// "-1", the time, N and N names (each line ending in "\n"; empty lines skipped). With timeOnly
// the names are not needed. A name that is not safe makes the file invalid.
bool ParseBundleInfo(const std::string& text, BundleInfoFile& info, bool timeOnly = false);
bool ReadBundleInfo(const std::string& folder, BundleInfoFile& info, bool timeOnly = false);
// Writes folder/"__info" with the current time; the bytes written, 0 on failure.
uint32_t WriteBundleInfoNow(const std::string& folder, const std::vector<std::string>& files);

// Held by a bundle loaded from the cache: its folder's "__lock" stays open (and locked against
// deletion) until the bundle goes, then it is closed and deleted.
class CachedBundleLock
{
public:
    CachedBundleLock(const Hash128& version, std::vector<std::string> files, std::string folder);
    ~CachedBundleLock();
    CachedBundleLock(const CachedBundleLock&) = delete;
    CachedBundleLock& operator=(const CachedBundleLock&) = delete;

    const std::vector<std::string>& GetFiles() const { return m_Files; }
    const std::string& GetFolder() const { return m_Folder; }
    const Hash128& GetVersion() const { return m_Version; }

private:
    Hash128 m_Version;
    std::vector<std::string> m_Files;
    std::string m_Folder;
    int m_Descriptor = -1;
};

struct CacheIndexEntry
{
    std::string folder;
    int64_t size = 0;
    int64_t time = 0;
};

class AssetBundleCache
{
public:
    static constexpr int32_t kExpirationDelay = 12960000; // 150 days

    AssetBundleCache(const std::string& root, const std::string& name, int64_t maximumBytes);
    // Joins the index thread.
    ~AssetBundleCache();
    AssetBundleCache(const AssetBundleCache&) = delete;
    AssetBundleCache& operator=(const AssetBundleCache&) = delete;

    const std::string& GetRoot() const { return m_Root; }
    const std::string& GetName() const { return m_Name; }
    // root/name/subPath; with create the folders are made, and an empty path answers a failure.
    std::string GetFolder(const std::string& subPath, bool create) const;
    // From the URL's last path component (before any '?') and, when not zero, the version.
    static std::string GetFolderNameForURL(const std::string& url, const Hash128& version);
    std::string GetFolderForURL(const std::string& url, const Hash128& version) const
    {
        return GetFolder(GetFolderNameForURL(url, version), false);
    }

    // Starts the "ReadCacheIndex" thread over the cache folder.
    void ReadCacheIndex();
    void WaitForIndex();
    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }

    // Drops the folder when its "__info" time is older than the expiration delay; else indexes it.
    void AddIndexEntry(const std::string& folder, int64_t size);
    // The folder's entry moves to now (its "__info" is rewritten by the caller).
    void Touch(const std::string& folder);
    // Evicts least recently used folders not in use nor locked until needed bytes are free.
    bool FreeSpace(int64_t needed);
    // Deletes a cached folder with its index entry; false when it is in use or locked.
    bool RemoveFolder(const std::string& folder);
    // Deletes every indexed folder that is neither in use nor locked; false when one stays.
    bool CleanCache();
    // The cache holds a readable bundle of the URL's file name at that version.
    bool IsVersionCached(const std::string& url, const Hash128& version) const;
    void AddInUse(const std::string& folder);
    void RemoveInUse(const std::string& folder);
    bool IsInUse(const std::string& folder) const;

    int64_t GetBytesUsed() const;
    int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = bytes; }
    int64_t GetExpiry() const { return m_Expiry; }
    // Expiry := now + the expiration delay.
    void RenewExpiry();
    std::vector<CacheIndexEntry> GetIndex() const;
    // The cache's "__info": expiry, 1, the oldest use in the index.
    void WriteCacheInfo();

private:
    static void* IndexThread(void* self);
    void RunIndex();

    std::string m_Root;
    std::string m_Name;
    int64_t m_Expiry;
    int64_t m_BytesUsed = 0;
    int64_t m_MaximumBytes;
    Thread m_Thread;
    mutable Mutex m_Mutex;
    std::atomic<bool> m_IndexReady{false};
    std::vector<CacheIndexEntry> m_Index;
    std::set<std::string> m_InUse;
};

class CachingManager
{
public:
    ~CachingManager();
    // Opens "Shared" without a size limit, cleans the temporary folders, marks the manager ready.
    void Initialize();
    void OpenCache(const std::string& name, int64_t maximumBytes);
    // The player sets the platform's Library folder before the first cached download; the
    // cache lives in its "VeltoCache" folder.
    void SetLibraryPath(const std::string& path);
    std::string GetCacheRoot() const;
    AssetBundleCache* GetCurrentCache() const { return m_Cache; }
    bool IsReady() const { return m_Ready; }
    // Deletes the cache (joining its thread) and forgets the ready flag.
    void Shutdown();

private:
    AssetBundleCache* m_Cache = nullptr;
    std::string m_LibraryPath;
    bool m_Ready = false;
};

// Created and initialised on first use, over the Library folder set here (none: no cache).
CachingManager& GetCachingManager();
// The current cache without creating the manager (null when there is none).
AssetBundleCache* GetCurrentAssetBundleCacheIfAny();
// Set by the player before the first cached download; an existing manager opens its cache again.
void SetCachingLibraryPath(const std::string& path);

// A new folder root/"Temp"/<32 hexadecimal characters>; empty on failure.
std::string GetTempCacheFolder();
bool MoveDownloadIntoCache(const std::string& from, const std::string& to);
// Deletes what root/"Temp" holds, except folders whose "__lock" is locked.
void CleanTempCacheFolders();
