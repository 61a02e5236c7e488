// CacheReaderBase: a stream handed out block by block to the cached reader.
#pragma once

#include <cstdint>
#include <string>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}

    // Copies [position, position + size) into destination, bypassing any cache. False when the
    // bytes could not all be read; the missing part is zero-filled.
    virtual bool DirectRead(void* destination, uint64_t position, uint64_t size) = 0;
    // Makes one block's bytes available until it is unlocked. A block at or past the end of the
    // stream is empty (begin == end). False when the block could not be read: its bytes are zeros.
    virtual bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual uint64_t GetFileLength() const = 0;
    // Memory-backed streams answer their first byte; the others report that they cannot.
    virtual void* GetAddressOfMemory();
};

// Copies a range of the stream block by block through LockCacheBlock. False when a block failed
// or the range passes the end of the stream; what could not be read is zero-filled.
bool ReadFromCacheReader(CacheReaderBase& provider, void* destination, uint64_t position, uint64_t size);
