// BlockMemoryCacheWriter: an in-memory stream of 256-byte blocks for the cached writer.
#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWriterBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;

    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool CompleteWriting(uint64_t size) override;
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t block) override;
    uint64_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint64_t GetFileLength() const override { return m_FileLength; }

    // The block table, for reading the stream back (MemoryCacherReadBlocks).
    uint8_t** GetCacheBlocks() { return m_Blocks.data(); }
    uint64_t GetBlockCount() const { return m_Blocks.size(); }
    // The written stream in one piece: GetFileLength() bytes go to destination.
    void CopyTo(uint8_t* destination) const;
    int32_t GetLockCount() const { return m_LockCount; }

private:
    uint64_t m_FileLength;
    int32_t m_LockCount;
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
