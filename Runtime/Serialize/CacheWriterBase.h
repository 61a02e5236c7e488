// CacheWriterBase: the block store behind the cached writer.
#pragma once

#include <cstdint>
#include <string>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}

    // Called once with the final stream size after the last block was unlocked.
    virtual bool CompleteWriting(uint64_t size) = 0;
    // Kept in its place in the table for stores that have a use for it; the cached writer never
    // calls it.
    virtual int32_t ReservedOperation() { return 0; }
    // False when the block cannot be provided (out of memory); nothing may be written then.
    virtual bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual uint64_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};
