// FileCacherRead: a file read in blocks through the asynchronous read manager, with one block
// of read-ahead.
#pragma once

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // The persistent manager reads with 7168-byte blocks.
    enum { kDefaultCacheSize = 7168 };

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

private:
    enum { kSlotCount = 2 };
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        int32_t locked = 0;
        AsyncReadCommand command;
    };

    void StartRead(Slot& slot, int32_t block);
    Slot* ChooseSlot(int32_t block);
    bool IsPastEnd(int32_t block) const { return uint64_t(block) * m_CacheSize >= m_FileSize; }

    uint64_t m_CacheSize;
    uint64_t m_FileSize;
    std::string m_Path;
    Slot m_Slots[kSlotCount];
    AsyncReadCommand m_DirectReadCommand;
};
