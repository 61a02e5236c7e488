// Web streams: the readers that unpack a versioned download into the asset-bundle disk cache.
#include <string>
#include <vector>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Web/FileStream.h"
#include "Runtime/Web/WWW.h"

// Unpacks a versioned download into a temporary cache folder and moves it into place once the
// download has completed and its check has passed. WritePayload reaches CreateDiskCacheDirectory
// through the virtual CreateStreamDirectory, and OnDownloadFinished runs the commit only if
// CompleteDownload succeeds. Both readers share these steps and reach the cache through the single
// function table returned here, whose members may be null. m_Folder names the temporary folder
// until the commit empties it, so a failed download is deleted with its reader while a committed
// one outlives it.
WebStreamDiskCache& GetWebStreamDiskCache()
{
    static WebStreamDiskCache cache;
    return cache;
}

bool FileStream::CreateDiskCacheDirectory(const std::string& url, const uint64_t version[2], uint64_t needed)
{
    WebStreamDiskCache& cache = GetWebStreamDiskCache();
    const std::string final = cache.folderForUrl ? cache.folderForUrl(url, version) : std::string();
    if (final.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    // A folder of a loaded bundle is never deleted under it: this download then goes to memory.
    if (IsDirectoryCreated(final.c_str()) && (!cache.removeFolder || !cache.removeFolder(final)))
    {
        m_Error = "Couldn't remove existing cached file.";
        return false;
    }
    // Stored in m_Folder at once, so if a later step fails, RemoveStreamFolder still deletes it.
    m_Folder = cache.newTempFolder ? cache.newTempFolder() : std::string();
    if (m_Folder.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    const int64_t free = cache.freeBytes ? cache.freeBytes() : 0;
    // The free count is negative when the cache is over its limit, so the sign is tested before
    // the cast, which would turn -1 into a huge number. makeRoom gets the whole need, not the
    // shortfall: with 100 bytes free and 150 needed it is asked for 150.
    if ((free < 0 || needed > uint64_t(free)) && (!cache.makeRoom || !cache.makeRoom(needed)))
    {
        m_Error = "Not enough space in cache to write file.";
        return false;
    }
    // Comes after makeRoom, which deletes folders, so that the files find theirs in place.
    if (!CreateDirectoryRecursive(m_Folder.c_str()))
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    return true;
}

// The order matters: the info file is written while the folder is still temporary, the lock goes
// before the move, and the folder is registered only once it is in place. On failure m_Folder
// stays set and committed is left untouched.
bool FileStream::CommitToDiskCache(const std::string& url, const uint64_t version[2], std::string& committed)
{
    WebStreamDiskCache& cache = GetWebStreamDiskCache();
    if (cache.ensureCacheFolder)
        cache.ensureCacheFolder();
    std::vector<std::string> names;
    for (const StreamFileEntry& entry : m_Entries)
        names.push_back(entry.name);
    const uint32_t written = cache.writeInfo ? cache.writeInfo(m_Folder, names) : 0;
    if (written == 0)
    {
        m_Error = "Couldn't write cache header file.";
        return false;
    }
    // The info file counts towards the registered size: 5,000 bytes of files and 40 of info are
    // indexed as 5,040.
    m_BytesWritten += written;
    m_LockFile.Close();
    DeleteFileOrDirectory(JoinPath(m_Folder, "__lock").c_str());
    const std::string final = cache.folderForUrl ? cache.folderForUrl(url, version) : std::string();
    if (final.empty() || !cache.moveIntoCache || !cache.moveIntoCache(m_Folder, final))
    {
        m_Error = "Couldn't move cache data into place.";
        return false;
    }
    // The temporary folder is gone: nothing is left for the destructor to delete.
    m_Folder.clear();
    // The paths use the final folder, since the move has taken the files out of the temporary one.
    for (const std::string& name : names)
        SetFileFlags(JoinPath(final, name).c_str(), 10, 10);
    PrintConsole("%s cached to %s\n", RedactUrl(url).c_str(), final.c_str());
    if (cache.registerFolder)
        cache.registerFolder(final, uint32_t(m_BytesWritten));
    committed = final;
    return true;
}

// Only stores the key; no folder is made until the directory has read. The same key names the
// final folder at the commit.
CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, uint64_t cacheVersionLow,
                                                             uint64_t cacheVersionHigh)
    : m_Url(url), m_CacheVersion{cacheVersionLow, cacheVersionHigh}
{
}

bool CompressedFileStreamDiskCache::CreateStreamDirectory()
{
    return CreateDiskCacheDirectory(m_Url, m_CacheVersion, GetTotalSize());
}

// Replaces the memory reader's ending without calling it, so it frees the decoder itself, whether
// or not the commit succeeded.
void CompressedFileStreamDiskCache::OnDownloadFinished()
{
    if (CompleteDownload())
    {
        CommitToDiskCache(m_Url, m_CacheVersion, m_CachedFolder);
        FreeDecoder();
    }
}

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const std::string& url, uint64_t cacheVersionLow,
                                                                 uint64_t cacheVersionHigh)
    : m_Url(url), m_CacheVersion{cacheVersionLow, cacheVersionHigh}
{
}

bool UncompressedFileStreamDiskCache::CreateStreamDirectory()
{
    return CreateDiskCacheDirectory(m_Url, m_CacheVersion, GetTotalSize());
}

void UncompressedFileStreamDiskCache::OnDownloadFinished()
{
    if (CompleteDownload())
        CommitToDiskCache(m_Url, m_CacheVersion, m_CachedFolder);
}
