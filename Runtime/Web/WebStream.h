// Web streams: one archive while it downloads. The main thread copies the received bytes into
// 131,072-byte blocks; the stream's "WebStreamDecompression" thread takes them in order, parses
// the header from the first, creates the reader and feeds it the body, and at the end checks the
// payload length and completes the reader. Level progress is advanced once per frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Web/FileStream.h"
#include "Runtime/Web/WebStreamFormat.h"

constexpr uint64_t kWebStreamBlockSize = 131072;
// Blocks one stream may hold before the main thread waits for its thread to catch up.
constexpr int32_t kMaxWebStreamBlocksInFlight = 9;
// Free blocks the pool keeps.
constexpr int32_t kMaxPooledWebStreamBlocks = 4;

class WebStream
{
public:
    // Archives with a cache URL unpack into the disk cache when one is installed, else (or when
    // the cache cannot take them) into memory.
    WebStream(const char* cacheUrl, uint64_t cacheVersionLow, uint64_t cacheVersionHigh, uint32_t crc);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    // A new stream has no reference: its creator retains it at once.
    void Retain();
    // The last release stops the thread and deletes the stream.
    void Release();

    // Main thread: the bytes received since the previous call; finished when the download ended.
    // A raw archive arriving whole in the first call is unpacked here.
    void Feed(const uint8_t* data, int32_t size, bool finished);
    // Failed, or ready and (without a check value) or completed.
    bool IsDone() const;
    // After the download finished: waits for the thread to process everything, then advances
    // the levels.
    void WaitForThread();
    // Main thread, for a caller that blocks until done: stops the thread (after its current
    // block; later blocks wait for the caller) and runs one decoder step here. Answers whether
    // the step moved the stream on (a block processed or the end reached).
    bool PumpStream();
    bool IsPumped() const { return m_Pumped.load(); }
    // The decoder thread's priority level (Thread::kLowPriority ... kHighPriority).
    void SetThreadPriority(int32_t priority) { m_Thread.SetPriority(priority); }
    int32_t GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Main thread: level progress from the reader's payload count.
    void UpdateLevels();
    static void UpdateAllWebStreams();

    bool IsFailed() const { return m_Failed; }
    bool IsCompleted() const { return m_Completed; }
    bool IsReady() const { return m_Ready; }
    bool IsHeaderParsed() const { return m_HeaderParsed; }
    int32_t GetLevelsDone() const { return m_LevelsDone; }
    // Valid once IsFailed.
    const std::string& GetError() const { return m_Error; }
    const WebStreamHeader& GetHeader() const { return m_Header; }
    FileStream* GetReader() const { return m_Reader.get(); }
    const std::string& GetCacheUrl() const { return m_CacheUrl; }
    // Unpacks into the disk cache under its URL, unless the cache refused it (it fell back to memory).
    bool HasCacheKey() const { return !m_CacheUrl.empty() && !m_DiskCacheRefused.load(); }
    // The archive goes into the disk cache (false once the cache refused it: it went to memory).
    bool IsDiskCached() const { return m_DiskCached.load(); }
    int32_t GetBundleInstanceID() const { return m_BundleInstanceID; }
    void SetBundleInstanceID(int32_t id) { m_BundleInstanceID = id; }
    int32_t GetBlocksInFlight() const { return m_BlocksInFlight.load(); }
    bool IsLinked() const { return m_Linked; }

    // Free blocks in the process-wide pool.
    static int32_t CountPooledBlocks();
    // Engine shutdown: stops every linked stream's thread.
    static void StopAllWebStreams();

private:
    ~WebStream();

    struct Block
    {
        uint64_t fill;
        uint8_t* buffer;
    };

    static void* DecompressionThread(void* self);
    // True when the decoding ended (finished, failed or taken over), false when stopped.
    bool RunDecompression();
    bool DecodeStep();
    uint8_t* AcquireDownloadBlock();
    void ReleaseDownloadBlock(uint8_t* block);
    bool ProcessBlock(const uint8_t* data, uint64_t size);
    const uint8_t* ProcessHeader(const uint8_t* data, uint64_t& size);
    void CreateReader();
    // True when the payload length is wrong (the stream then failed).
    bool CheckLength();
    void Complete();
    void Fail(const std::string& error);
    void Unlink();

    WebStream* m_Previous = nullptr;
    WebStream* m_Next = nullptr;
    bool m_Linked = false;
    std::atomic<int32_t> m_BlocksInFlight{0};
    std::string m_CacheUrl;
    uint64_t m_CacheVersion[2];
    int32_t m_LevelsDone = 0;
    int32_t m_RefCount = 0;
    int32_t m_BundleInstanceID = 0;
    uint32_t m_ExpectedCrc;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_AllDataReceived{false};
    std::atomic<bool> m_Completed{false};
    std::atomic<bool> m_Failed{false};
    // Set before a raw archive that came whole is unpacked on the main thread: the thread then
    // leaves the stream alone.
    std::atomic<bool> m_ProcessedInFeed{false};
    // Set once PumpStream stopped the thread: the main thread decodes from then on.
    std::atomic<bool> m_Pumped{false};
    std::atomic<bool> m_DecodingEnded{false};
    uint64_t m_BytesFed = 0;
    std::string m_Error;
    WebStreamHeader m_Header;
    Thread m_Thread;
    std::unique_ptr<FileStream> m_Reader;
    // The reader has had its first block.
    bool m_ReaderFed = false;
    // Set while the reader writes into the disk cache; the refusal is kept after a fall-back.
    std::atomic<bool> m_DiskCached{false};
    std::atomic<bool> m_DiskCacheRefused{false};
    std::deque<Block> m_BlockQueue;
    // Guards the queue; the condition wakes the thread for a new block or the end, and the main
    // thread when a block was given back or the stream failed.
    std::mutex m_QueueMutex;
    std::condition_variable m_QueueChanged;
};
