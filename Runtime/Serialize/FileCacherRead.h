// FileCacherRead: a file read in blocks through the asynchronous read manager. Blocks are read
// several at a time into two runs, one consumed while the next is being read.
#pragma once

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // The persistent manager reads with 7168-byte blocks.
    enum { kDefaultCacheSize = 7168 };
    // Bytes a run reads in one request (at least one block): a request costs the read thread a
    // hand-over that reading a block of this size from the page cache does not amortise.
    enum { kReadAheadBytes = 256 * 1024 };

    FileCacherRead(const char* path, uint64_t cacheSize);
    // Waits for the reads in flight, then has the read thread close the file.
    ~FileCacherRead() override;

    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t block) override;
    uint64_t GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }
    uint64_t GetFileLength() const override { return m_FileSize; }

    // Blocks one run holds, and read requests handed to the read thread (for tests and statistics).
    int32_t GetBlocksPerRun() const { return m_BlocksPerRun; }
    int32_t GetReadRequestCount() const { return m_ReadRequestCount; }

private:
    enum { kRunCount = 2 };
    // Consecutive blocks [first, first + count) in one buffer, read with one command.
    struct Run
    {
        uint8_t* buffer = nullptr;
        int32_t first = -1;
        int32_t count = 0;
        int32_t locked = 0;
        AsyncReadCommand command;

        bool Holds(int32_t block) const { return first >= 0 && block >= first && block - first < count; }
    };

    void StartRead(Run& run, int32_t first, int32_t count);
    Run* ChooseRun(int32_t block);
    void ReadAhead(const Run& current);
    bool IsPastEnd(int32_t block) const { return uint64_t(block) * m_CacheSize >= m_FileSize; }
    uint64_t BlockBytes(int32_t block) const;

    uint64_t m_CacheSize;
    uint64_t m_FileSize;
    std::string m_Path;
    int32_t m_BlocksPerRun;
    int32_t m_ReadRequestCount;
    Run m_Runs[kRunCount];
    AsyncReadCommand m_DirectReadCommand;
};
