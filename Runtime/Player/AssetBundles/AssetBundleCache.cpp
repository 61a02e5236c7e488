// The asset-bundle disk cache: folder names, the "__info" files, the "__lock" of a loaded bundle,
// the index with its eviction and expiry, and the temporary download folders.
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

#include <openssl/evp.h>

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/UUID.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Web/FileStream.h"

namespace
{
// The same name serves two layouts: inside a bundle's folder it holds the marker, time and file
// names, and directly in the cache folder it holds the three lines of WriteCacheInfo.
const char kInfoName[] = "__info";
const char kLockName[] = "__lock";
// The platform flags that set the do-not-back-up attribute (a no-op on Linux).
const uint32_t kNoBackupMask = 10, kNoBackupValue = 10;

int64_t Now() { return int64_t(time(nullptr)); }

// Drops empty lines, so line numbers count only lines with text: "7", an empty line and "9" give
// two entries. The last line needs no line break after it.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // With start equal to the size the pass finds no break, adds nothing and moves start past the
    // end, so text ending in a break, or empty text, still ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A 32-bit signed decimal, as the files store them; false for anything else.
bool ParseInt32(const std::string& text, int32_t& value)
{
    // Eleven characters fit the longest valid value, -2147483648, and keep the 64-bit sum below
    // from overflowing.
    if (text.empty() || text.size() > 11)
        return false;
    size_t at = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+')
    {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size())
        return false;
    int64_t result = 0;
    for (; at < text.size(); ++at)
    {
        if (text[at] < '0' || text[at] > '9')
            return false;
        result = result * 10 + (text[at] - '0');
    }
    // The sign is applied before the range test so that -2147483648 passes while 2147483648 is
    // refused.
    if (negative)
        result = -result;
    if (result < INT32_MIN || result > INT32_MAX)
        return false;
    // Written only on success, so a caller's earlier value survives a line that doesn't parse.
    value = int32_t(result);
    return true;
}

// Writes the whole text with the do-not-back-up flag; the bytes written, 0 on failure.
uint32_t WriteInfoText(const std::string& path, const std::string& text)
{
    if (!WriteBytesToFile(text.data(), text.size(), path.c_str()))
        return 0;
    // The flag is a backup hint: a platform without it must not fail the write.
    SetFileFlags(path.c_str(), kNoBackupMask, kNoBackupValue);
    return uint32_t(text.size());
}

} // namespace

// SHA-1 gives 20 bytes, so the text has 40 characters, high nibble first. A failed digest gives an
// empty string.
std::string ComputeSHA1Hex(const void* data, uint64_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size_t(size), digest, &length, EVP_sha1(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i)
    {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 15]);
    }
    return text;
}

bool IsSafeCacheFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Compares the whole component, so "a/../b" is refused while "a..b" and "..a" pass.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// On false, info may be partly filled: the time is stored before the count is parsed, and the
// names before they are checked. Callers must use it only after true.
bool ParseBundleInfo(const std::string& text, BundleInfoFile& info, bool timeOnly)
{
    const std::vector<std::string> lines = SplitLines(text);
    int32_t marker = 0, count = 0;
    if (lines.size() < 3 || !ParseInt32(lines[0], marker) || marker >= 0 || !ParseInt32(lines[1], info.time) ||
        !ParseInt32(lines[2], count))
        return false;
    // The count has to be a number even here, but it is not compared with the names that follow,
    // so a file with a short name list still yields its time.
    if (timeOnly)
        return true;
    if (count < 0 || uint64_t(count) > lines.size() - 3)
        return false;
    info.files.assign(lines.begin() + 3, lines.begin() + 3 + count);
    for (const std::string& name : info.files)
        if (!IsSafeCacheFileName(name))
            return false;
    return true;
}

bool ReadBundleInfo(const std::string& folder, BundleInfoFile& info, bool timeOnly)
{
    // Read to its end without asking for its length first: the index reads one per folder.
    File file;
    if (!file.Open(JoinPath(folder, kInfoName).c_str(), FileOpenMode::Read))
        return false;
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const uint64_t read = file.Read(buffer, sizeof(buffer));
        text.append(buffer, size_t(read));
        // A short read ends the file. The size test bounds memory for an oversized file: reading
        // stops once the text passes 1 MiB, and what was read so far is parsed.
        if (read < sizeof(buffer) || text.size() > (1u << 20))
            break;
    }
    file.Close();
    return ParseBundleInfo(text, info, timeOnly);
}

uint32_t WriteBundleInfoNow(const std::string& folder, const std::vector<std::string>& files)
{
    // The leading -1 meets the negative marker that ParseBundleInfo demands. Names must be
    // non-empty and hold no line break, since the reader splits on breaks and drops empty lines,
    // and the count would then no longer match.
    std::string text = "-1\n" + std::to_string(Now()) + "\n" + std::to_string(files.size()) + "\n";
    for (const std::string& name : files)
        text += name + "\n";
    return WriteInfoText(JoinPath(folder, kInfoName), text);
}

// ---------------------------------------------------------------------------------------------
// CachedBundleLock

CachedBundleLock::CachedBundleLock(const Hash128& version, std::vector<std::string> files, std::string folder)
    : m_Version(version), m_Files(std::move(files)), m_Folder(std::move(folder))
{
    const std::string path = JoinPath(m_Folder, kLockName);
    // flock needs only an open descriptor, not write access. O_CLOEXEC keeps a program started by
    // this process from inheriting the descriptor, which would hold the lock after the bundle is
    // gone.
    m_Descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    // A shared lock: eviction and the temporary-folder clean-up test for it and leave the folder.
    if (m_Descriptor >= 0)
        flock(m_Descriptor, LOCK_SH | LOCK_NB);
}

CachedBundleLock::~CachedBundleLock()
{
    // Closing the descriptor is what gives up the shared lock; there is no separate unlock.
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
    DeleteFileOrDirectory(JoinPath(m_Folder, kLockName).c_str());
}

// ---------------------------------------------------------------------------------------------
// AssetBundleCache

AssetBundleCache::AssetBundleCache(const std::string& root, const std::string& name, int64_t maximumBytes)
    : m_Root(root), m_Name(name), m_Expiry(INT_MAX), m_MaximumBytes(maximumBytes)
{
    m_Thread.SetName("ReadCacheIndex");
}

// The join has to come before the members go, because the index thread works on m_Index, m_Mutex
// and the paths through a plain pointer to this object.
AssetBundleCache::~AssetBundleCache()
{
    // A finished thread is joined too, or it is never released.
    m_Thread.WaitForExit(true);
}

// An empty subPath names the cache's own folder. Without create the path is only composed, so a
// non-empty answer doesn't mean that the folder exists.
std::string AssetBundleCache::GetFolder(const std::string& subPath, bool create) const
{
    // Without a Library folder there is no cache: a relative root would write into the
    // current directory.
    if (m_Root.empty())
        return std::string();
    std::string path = JoinPath(m_Root, m_Name);
    if (!subPath.empty())
        path = JoinPath(path, subPath);
    if (create && !CreateDirectoryRecursive(path.c_str()))
        return std::string();
    return path;
}

std::string AssetBundleCache::GetFolderNameForURL(const std::string& url, const Hash128& version)
{
    // The query is cut before the file name is taken, as it may itself contain '/'.
    // "packs/rocks.bundle?v=a/b" gives "rocks.bundle". Host and directories don't count, so equal
    // file names at the same version share one folder.
    std::string name = url.substr(0, url.find('?'));
    name = GetFileName(name);
    if (version != Hash128())
        name += Hash16ToHexString(version.Bytes());
    return ComputeSHA1Hex(name.data(), name.size());
}

void AssetBundleCache::ReadCacheIndex()
{
    // An earlier run must have ended before its index is cleared and the thread is started again.
    m_Thread.WaitForExit(true);
    RenewExpiry();
    std::string text;
    const std::string folder = GetFolder("", false);
    if (!folder.empty() && ReadStringFromFile(&text, JoinPath(folder, kInfoName).c_str()))
    {
        const std::vector<std::string> lines = SplitLines(text);
        int32_t expiry = 0;
        // The renewed expiry stands unless the first line parses as a 32-bit number; a missing or
        // unreadable file therefore leaves now plus the delay.
        if (!lines.empty() && ParseInt32(lines[0], expiry))
            m_Expiry = expiry;
    }
    // Reset before the thread starts, because RunIndex leaves its loop as soon as the flag is
    // true; left over from an earlier run, it would end the new one at the first folder.
    m_IndexReady.store(false, std::memory_order_release);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Index.clear();
    }
    m_Thread.Run(&AssetBundleCache::IndexThread, this);
}

void AssetBundleCache::RenewExpiry()
{
    m_Expiry = Now() + kExpirationDelay;
}

void AssetBundleCache::WaitForIndex()
{
    m_Thread.WaitForExit(false);
}

void* AssetBundleCache::IndexThread(void* self)
{
    static_cast<AssetBundleCache*>(self)->RunIndex();
    return nullptr;
}

// Only direct subfolders of this cache are indexed; the download folders lie in "Temp" beside it,
// under the root. The folders are sorted, so those with equal times enter the index in path order.
void AssetBundleCache::RunIndex()
{
    // One listing, in ascending path order, gives the folders.
    const std::string folder = GetFolder("", false);
    FileSystemEntry root(folder.c_str());
    dynamic_array<DirectoryEntry> records(MemoryLabel::DynamicArray);
    if (!folder.empty() && root.Handler())
        root.Handler()->Enumerate(root, records, false, 0);
    std::vector<std::string> folders;
    for (const DirectoryEntry& record : records)
        if (record.isDirectory)
            folders.push_back(record.path);
    std::sort(folders.begin(), folders.end());
    for (const std::string& entry : folders)
    {
        if (IsIndexReady() || m_Thread.IsQuitSignaled())
            break;
        // The size is measured before AddIndexEntry takes the mutex, so a slow walk over a large
        // folder doesn't hold up other users of the index.
        AddIndexEntry(entry, int64_t(GetFolderSizeRecursive(entry.c_str())));
    }
    // WriteCacheInfo takes m_Mutex again on this thread, so this relies on a mutex that its owner
    // can lock twice. The flag is set last, also after an early stop, and its release store pairs
    // with the acquire load in IsIndexReady.
    Mutex::AutoLock lock(m_Mutex);
    WriteCacheInfo();
    m_IndexReady.store(true, std::memory_order_release);
}

// Called from the index thread and from the web streams' registerFolder hook. An unreadable time
// stays 0, which sorts the folder to the front: it doesn't expire, but FreeSpace considers it
// first.
void AssetBundleCache::AddIndexEntry(const std::string& folder, int64_t size)
{
    BundleInfoFile info;
    int64_t time = 0;
    if (ReadBundleInfo(folder, info, true))
        time = info.time;
    // A folder without a readable time is never expired.
    if (time > 0 && time < Now() - kExpirationDelay)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_InUse.count(folder) == 0 && !IsFileLocked(folder.c_str()))
        {
            DeleteFileOrDirectory(folder.c_str());
            return;
        }
    }
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed += size;
    CacheIndexEntry entry{folder, size, time};
    // Ordered by last use; equal times keep their insertion order.
    auto at = std::upper_bound(m_Index.begin(), m_Index.end(), entry,
                               [](const CacheIndexEntry& a, const CacheIndexEntry& b) { return a.time < b.time; });
    m_Index.insert(at, std::move(entry));
}

void AssetBundleCache::Touch(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    auto found = std::find_if(m_Index.begin(), m_Index.end(),
                              [&](const CacheIndexEntry& entry) { return entry.folder == folder; });
    if (found == m_Index.end())
        return;
    // Copied out first, since erase destroys the element. The size doesn't change, so m_BytesUsed
    // stays right, and the insert below keeps the order by time that eviction depends on.
    CacheIndexEntry entry = *found;
    m_Index.erase(found);
    entry.time = Now();
    auto at = std::upper_bound(m_Index.begin(), m_Index.end(), entry,
                               [](const CacheIndexEntry& a, const CacheIndexEntry& b) { return a.time < b.time; });
    m_Index.insert(at, std::move(entry));
}

// Walks from the oldest entry. With a maximum of 100, 90 used and 30 needed, evicting folders of
// 15 and then 10 leaves 65 used and 35 free, so it stops there. On false, the folders already
// evicted stay deleted.
bool AssetBundleCache::FreeSpace(int64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Index.size() && m_MaximumBytes - m_BytesUsed < needed;)
    {
        const CacheIndexEntry& entry = m_Index[i];
        const char* folder = entry.folder.c_str();
        if (IsDirectoryCreated(folder) && !IsFileLocked(folder) && m_InUse.count(entry.folder) == 0 &&
            DeleteFileOrDirectory(folder))
        {
            // entry refers into m_Index, so its size is taken off before the erase. i stays put
            // because the next entry slides into its place.
            m_BytesUsed -= entry.size;
            m_Index.erase(m_Index.begin() + i);
        }
        else
            ++i;
    }
    return m_MaximumBytes - m_BytesUsed >= needed;
}

bool AssetBundleCache::RemoveFolder(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    // Deleting comes before the index changes, so a failed delete leaves entry and byte count as
    // they were. A folder that isn't indexed can be removed too.
    if (m_InUse.count(folder) != 0 || IsFileLocked(folder.c_str()) || !DeleteFileOrDirectory(folder.c_str()))
        return false;
    auto found = std::find_if(m_Index.begin(), m_Index.end(),
                              [&](const CacheIndexEntry& entry) { return entry.folder == folder; });
    if (found != m_Index.end())
    {
        m_BytesUsed -= found->size;
        m_Index.erase(found);
    }
    return true;
}

bool AssetBundleCache::CleanCache()
{
    bool all = true;
    // GetIndex returns a copy, so RemoveFolder can erase from m_Index during the loop. The &=
    // always evaluates the call, so one folder that stays doesn't stop the rest.
    for (const CacheIndexEntry& entry : GetIndex())
        all &= RemoveFolder(entry.folder);
    return all;
}

bool AssetBundleCache::IsVersionCached(const std::string& url, const Hash128& version) const
{
    const std::string folder = GetFolderForURL(url, version);
    BundleInfoFile info;
    // Parses the names as well, so a folder whose list is too short or holds a refused name counts
    // as not cached.
    return !folder.empty() && ReadBundleInfo(folder, info);
}

// A set, not a count: one RemoveInUse ends the mark however often the folder was added.
void AssetBundleCache::AddInUse(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.insert(folder);
}

void AssetBundleCache::RemoveInUse(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.erase(folder);
}

bool AssetBundleCache::IsInUse(const std::string& folder) const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.count(folder) != 0;
}

int64_t AssetBundleCache::GetBytesUsed() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

std::vector<CacheIndexEntry> AssetBundleCache::GetIndex() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Index;
}

void AssetBundleCache::WriteCacheInfo()
{
    Mutex::AutoLock lock(m_Mutex);
    const std::string folder = GetFolder("", false);
    // No folder (no Library path) is not the current directory.
    if (folder.empty() || !IsDirectoryCreated(folder.c_str()))
        return;
    char text[96];
    // At most 45 characters with the terminator, so the buffer is ample. The index is sorted by
    // time, which makes its front the oldest use; an empty index writes 0. ReadCacheIndex takes
    // only the first line back.
    snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)m_Expiry, 1,
             (unsigned long long)(m_Index.empty() ? 0 : m_Index.front().time));
    WriteInfoText(JoinPath(folder, kInfoName), text);
}

// ---------------------------------------------------------------------------------------------
// CachingManager

CachingManager::~CachingManager() { Shutdown(); }

// Only stores the path. An open cache keeps the root it was built with until Initialize opens a
// new one.
void CachingManager::SetLibraryPath(const std::string& path) { m_LibraryPath = path; }

std::string CachingManager::GetCacheRoot() const
{
    return m_LibraryPath.empty() ? std::string() : JoinPath(m_LibraryPath, "VeltoCache");
}

namespace
{
// Never creates the manager: after the teardown the hooks find no cache.
AssetBundleCache* CurrentCache();

// The disk-cache readers of the web streams write through these.
void InstallWebStreamDiskCache()
{
    // The hooks look up the cache on each call instead of capturing it, since OpenCache and
    // Shutdown delete it and a captured pointer would dangle.
    WebStreamDiskCache& hooks = GetWebStreamDiskCache();
    hooks.folderForUrl = [](const std::string& url, const uint64_t version[2]) {
        AssetBundleCache* cache = CurrentCache();
        return cache ? cache->GetFolderForURL(url, Hash128(version[0], version[1])) : std::string();
    };
    hooks.removeFolder = [](const std::string& folder) {
        AssetBundleCache* cache = CurrentCache();
        return cache && cache->RemoveFolder(folder);
    };
    hooks.newTempFolder = []() { return GetTempCacheFolder(); };
    hooks.freeBytes = []() -> int64_t {
        AssetBundleCache* cache = CurrentCache();
        return cache ? cache->GetMaximumBytes() - cache->GetBytesUsed() : 0;
    };
    hooks.makeRoom = [](uint64_t bytes) {
        AssetBundleCache* cache = CurrentCache();
        // The bound comes first: a larger value would turn negative in the cast, and FreeSpace
        // would report room at once.
        return cache && bytes <= uint64_t(INT64_MAX) && cache->FreeSpace(int64_t(bytes));
    };
    hooks.ensureCacheFolder = []() {
        AssetBundleCache* cache = CurrentCache();
        return cache && !cache->GetFolder("", true).empty();
    };
    hooks.writeInfo = &WriteBundleInfoNow;
    hooks.moveIntoCache = &MoveDownloadIntoCache;
    hooks.registerFolder = [](const std::string& folder, uint32_t bytes) {
        if (AssetBundleCache* cache = CurrentCache())
            cache->AddIndexEntry(folder, int64_t(bytes));
    };
}
} // namespace

// Also serves to start again after a path change. The global manager pointer must already be set,
// because CleanTempCacheFolders reaches the root through GetCachingManager.
void CachingManager::Initialize()
{
    Shutdown();
    OpenCache("Shared", INT64_MAX);
    CleanTempCacheFolders();
    InstallWebStreamDiskCache();
    m_Ready = true;
}

void CachingManager::OpenCache(const std::string& name, int64_t maximumBytes)
{
    if (m_Cache)
        VELTO_DELETE(m_Cache, MemoryLabel::File);
    m_Cache = VELTO_NEW(AssetBundleCache, MemoryLabel::File)(GetCacheRoot(), name, maximumBytes);
    // An existing cache starts a new expiry period: the constructor's placeholder written here
    // would be read back as the expiry for ever.
    if (IsDirectoryCreated(m_Cache->GetFolder("", false).c_str()))
    {
        m_Cache->RenewExpiry();
        m_Cache->WriteCacheInfo();
    }
    // Comes last because it starts the thread, which writes the same "__info" when it finishes.
    m_Cache->ReadCacheIndex();
}

void CachingManager::Shutdown()
{
    if (m_Cache)
        VELTO_DELETE(m_Cache, MemoryLabel::File);
    m_Cache = nullptr;
    m_Ready = false;
}

namespace
{
CachingManager* g_CachingManager = nullptr;
// Keeps a path set before the manager exists; GetCachingManager hands it over on creation.
std::string g_CachingLibraryPath;

void DestroyCachingManager(void*)
{
    if (g_CachingManager)
        VELTO_DELETE(g_CachingManager, MemoryLabel::Manager);
    g_CachingManager = nullptr;
}
StaticSetupRegistration g_CachingManagerTeardown(nullptr, &DestroyCachingManager, 1, nullptr);

AssetBundleCache* CurrentCache() { return g_CachingManager ? g_CachingManager->GetCurrentCache() : nullptr; }
} // namespace

CachingManager& GetCachingManager()
{
    if (g_CachingManager == nullptr)
    {
        // The pointer is assigned before Initialize runs, which calls GetCachingManager again
        // while cleaning the temporary folders; if it were still null, that call would build
        // another manager, without end.
        g_CachingManager = VELTO_NEW(CachingManager, MemoryLabel::Manager)();
        g_CachingManager->SetLibraryPath(g_CachingLibraryPath);
        g_CachingManager->Initialize();
    }
    return *g_CachingManager;
}

AssetBundleCache* GetCurrentAssetBundleCacheIfAny() { return CurrentCache(); }

void SetCachingLibraryPath(const std::string& path)
{
    g_CachingLibraryPath = path;
    if (g_CachingManager)
    {
        g_CachingManager->SetLibraryPath(path);
        // Replaces the cache object, so pointers from GetCurrentCache are no longer valid
        // afterwards, and the in-use marks are gone with it.
        g_CachingManager->Initialize();
    }
}

std::string GetTempCacheFolder()
{
    uint8_t bytes[16];
    if (!GenerateUUID(bytes))
        return std::string();
    // Four 32-bit words in order, each least-significant nibble first.
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (int word = 0; word < 4; ++word)
    {
        // The first byte is the lowest of the word, so each byte appears with its two digits
        // swapped: bytes 12 34 56 78 in hexadecimal become "21436587". Four words of eight digits
        // give 32 characters.
        uint32_t value = uint32_t(bytes[word * 4]) | uint32_t(bytes[word * 4 + 1]) << 8 |
                         uint32_t(bytes[word * 4 + 2]) << 16 | uint32_t(bytes[word * 4 + 3]) << 24;
        for (int nibble = 0; nibble < 8; ++nibble)
            name.push_back(kHex[(value >> (nibble * 4)) & 15]);
    }
    const std::string root = GetCachingManager().GetCacheRoot();
    if (root.empty())
        return std::string();
    const std::string folder = JoinPath(JoinPath(root, "Temp"), name);
    if (!CreateDirectoryRecursive(folder.c_str()))
        return std::string();
    return folder;
}

// rename doesn't copy: both paths must be on one file system, the parent of the target must exist,
// and a target folder that still holds files makes it fail. On failure the download stays where it
// was.
bool MoveDownloadIntoCache(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    SetFileFlags(to.c_str(), 1, 0);
    return true;
}

void CleanTempCacheFolders()
{
    const std::string root = GetCachingManager().GetCacheRoot();
    if (root.empty())
        return;
    const std::string temp = JoinPath(root, "Temp");
    std::set<std::string> contents;
    if (!GetFolderContents(temp.c_str(), contents))
        return;
    for (const std::string& entry : contents)
    {
        const std::string lock = JoinPath(entry, kLockName);
        // A lock file alone doesn't protect a folder: the system drops the flock when its process
        // ends, so folders left by a process that has ended are deleted here.
        if (IsFileCreated(lock.c_str()) && IsFileLocked(lock.c_str()))
            continue;
        DeleteFileOrDirectory(entry.c_str());
    }
}
