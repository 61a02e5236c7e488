// Web streams: the readers that turn an archive's body into files while it downloads. Fed the
// body in order, they collect the payload until the directory reads, then write each file's
// bytes into a folder of their own under "mem:/". The files live as long as their reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Files/File.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Web/WebStreamFormat.h"

class MemoryFileSystem;

// Decoded output and raw input move through one buffer of this size per reader.
constexpr uint64_t kWebStreamPieceSize = 262144;

struct StreamFileEntry
{
    std::string name;
    // Empty until every byte of the file is written, then the file's full path.
    std::string path;
    uint64_t end = 0;
    uint64_t start = 0;
    // Bytes of the file written so far (always its first bytes).
    uint64_t written = 0;
    bool opened = false;
    // A failed open or write: the file is not tried again.
    bool failed = false;
};

class FileStream
{
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    virtual ~FileStream() = default;

    virtual void FeedData(const uint8_t* data, uint64_t size) = 0;
    // The body has ended: checks the directory and the CRC.
    virtual void OnDownloadFinished() = 0;
    virtual void Cancel() = 0;
    // 0 compressed in memory, 1 compressed into the disk cache, 2 uncompressed in memory,
    // 3 uncompressed into the disk cache.
    virtual int32_t GetStreamKind() const = 0;
    virtual uint64_t GetTotalSize() const = 0;
    virtual uint64_t GetProcessedSize() const = 0;
    virtual void AddFile(const std::string& name, uint64_t start, uint64_t end);

    // Empty while nothing went wrong; once set the owner stops feeding.
    const std::string& GetError() const { return m_Error; }
    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    uint32_t GetExpectedCrc() const { return m_ExpectedCrc; }
    // Hold GetEntriesMutex while another thread reads the entries.
    const std::vector<StreamFileEntry>& GetEntries() const { return m_Entries; }
    Mutex& GetEntriesMutex() { return m_Mutex; }
    const std::string& GetFolder() const { return m_Folder; }

    // False while the directory is incomplete (error cleared) or when it can never read (error
    // set to the directory text).
    bool ReadDirectory(const uint8_t* data, uint64_t size);
    void BeginCrc();
    void UpdateCrc(const uint8_t* data, uint64_t size);
    bool CheckCrc();
    // base + the first file's last component when it names a bundle, else base +
    // "VeltoWebStream-N"; created; empty when every name is taken.
    std::string CreateUniqueStreamDirectory(const std::string& base);

protected:
    // The payload length the directory's ranges must fit in.
    virtual uint64_t PayloadLength() const { return GetTotalSize(); }
    // Writes the payload bytes [processed, processed + size) in chunk; until the directory has
    // read, collects them.
    void WritePayload(const uint8_t* chunk, uint64_t size, uint64_t processed);
    // Makes the folder; false with the error set.
    virtual bool CreateStreamDirectory();
    // Room for a file before it is opened (the raw reader knows each size up front).
    virtual bool PrepareFile(const std::string& path, uint64_t size);
    // Closes the open file and removes the folder with everything in it.
    void RemoveStreamFolder();
    bool IsFinishedOrFailed() const { return m_Cancelled || !m_Error.empty(); }
    // The disk-cache readers' steps: a temporary folder in the cache with room for needed
    // bytes, then the commit ("__info", no "__lock", moved into place, indexed). False with the
    // error set.
    bool CreateDiskCacheDirectory(const std::string& url, const uint64_t version[2], uint64_t needed);
    bool CommitToDiskCache(const std::string& url, const uint64_t version[2], std::string& committed);
    bool CompleteDownload();

    std::vector<StreamFileEntry> m_Entries;
    Mutex m_Mutex;
    std::string m_Error;
    uint32_t m_ExpectedCrc = 0;
    uint32_t m_RunningCrc = 0;
    bool m_Cancelled = false;

    std::string m_Folder;
    int64_t m_OpenIndex = -1;
    File m_OutFile;
    File m_LockFile;
    uint64_t m_BytesWritten = 0;
    dynamic_array<uint8_t> m_DirectoryBytes;
    bool m_DirectoryRead = false;
};

// "VeltoWeb" bodies: an LZMA stream decoded in 262,144-byte pieces.
class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;

    void FeedData(const uint8_t* data, uint64_t size) override;
    void OnDownloadFinished() override;
    void Cancel() override;
    uint64_t GetTotalSize() const override { return m_TotalSize; }
    uint64_t GetProcessedSize() const override { return m_ProcessedSize; }

    // Consumes the 13-byte LZMA header; null with the error set when it cannot.
    const uint8_t* InitDecoder(const uint8_t* data, uint64_t& size);
    void Decompress(const uint8_t* data, uint64_t size);

    // The largest dictionary an archive may ask for.
    static constexpr uint32_t kMaxDictionarySize = 64u << 20;

protected:
    virtual void WriteDecompressed(uint64_t size) = 0;
    void FreeDecoder();

    bool m_DecoderReady = false;
    struct Decoder;
    Decoder* m_Decoder = nullptr;
    uint64_t m_TotalSize = 0;
    // Written by the decompression thread, read by the main thread for the level's progress.
    std::atomic<uint64_t> m_ProcessedSize{0};
    uint8_t* m_OutputBuffer = nullptr;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    CompressedFileStreamMemory() = default;
    ~CompressedFileStreamMemory() override;
    int32_t GetStreamKind() const override { return 0; }
    // Checks the directory and the CRC, then frees the decoder; the files stay.
    void OnDownloadFinished() override;

protected:
    void WriteDecompressed(uint64_t size) override;
};

// "VeltoRaw" bodies, written as they arrive into memory files sized up front.
class UncompressedFileStream : public FileStream
{
public:
    UncompressedFileStream();
    ~UncompressedFileStream() override;

    void FeedData(const uint8_t* data, uint64_t size) override;
    void OnDownloadFinished() override;
    void Cancel() override { m_Cancelled = true; }
    int32_t GetStreamKind() const override { return 2; }
    uint64_t GetTotalSize() const override { return m_TotalSize; }
    uint64_t GetProcessedSize() const override { return m_ProcessedSize; }
    // completeFileSize - headerSize, in 32 bits.
    void SetTotalSize(uint64_t size) { m_TotalSize = size; }

protected:
    bool PrepareFile(const std::string& path, uint64_t size) override;

private:
    uint64_t m_TotalSize = 0;
    // Written by the decompression thread, read by the main thread for the level's progress.
    std::atomic<uint64_t> m_ProcessedSize{0};
    uint8_t* m_StagingBuffer = nullptr;
};

// The asset-bundle disk cache as the disk-cache readers use it; installed by the cache. Without
// it (folderForUrl null) archives with a cache URL unpack into memory.
struct WebStreamDiskCache
{
    // The final folder of (url, version), not created; empty when there is no cache.
    std::string (*folderForUrl)(const std::string& url, const uint64_t version[2]) = nullptr;
    // False when the folder is in use by a loaded bundle (or locked) or cannot be deleted.
    bool (*removeFolder)(const std::string& folder) = nullptr;
    // A new, created temporary folder; empty on failure.
    std::string (*newTempFolder)() = nullptr;
    // Maximum minus used bytes.
    int64_t (*freeBytes)() = nullptr;
    // Evicts unused folders until the bytes are free; false when it cannot.
    bool (*makeRoom)(uint64_t bytes) = nullptr;
    // Makes sure the cache's own folder exists.
    bool (*ensureCacheFolder)() = nullptr;
    // Writes folder/"__info" with these names; the bytes written, 0 on failure.
    uint32_t (*writeInfo)(const std::string& folder, const std::vector<std::string>& names) = nullptr;
    bool (*moveIntoCache)(const std::string& from, const std::string& to) = nullptr;
    // Indexes the committed folder with its bytes.
    void (*registerFolder)(const std::string& folder, uint32_t bytes) = nullptr;
};
WebStreamDiskCache& GetWebStreamDiskCache();

// Readers that unpack a versioned download into a temporary folder of the disk cache and, once
// its check value matched, move it into place under the cache's name for (url, version).
class CompressedFileStreamDiskCache : public CompressedFileStreamMemory
{
public:
    CompressedFileStreamDiskCache(const std::string& url, uint64_t cacheVersionLow, uint64_t cacheVersionHigh);
    int32_t GetStreamKind() const override { return 1; }
    void OnDownloadFinished() override;
    // The committed folder, once the commit is done.
    const std::string& GetCachedFolder() const { return m_CachedFolder; }

protected:
    bool CreateStreamDirectory() override;

private:
    std::string m_Url;
    uint64_t m_CacheVersion[2];
    std::string m_CachedFolder;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, uint64_t cacheVersionLow, uint64_t cacheVersionHigh);
    int32_t GetStreamKind() const override { return 3; }
    void OnDownloadFinished() override;
    const std::string& GetCachedFolder() const { return m_CachedFolder; }

protected:
    bool CreateStreamDirectory() override;
    // Files on disk are made when they are opened.
    bool PrepareFile(const std::string&, uint64_t) override { return true; }

private:
    std::string m_Url;
    uint64_t m_CacheVersion[2];
    std::string m_CachedFolder;
};

// The LZMA decoder's memory: one 8 MiB buffer is shared by whichever stream asks first.
void* WebStreamLzmaAlloc(uint64_t size);
void WebStreamLzmaFree(void* pointer);
