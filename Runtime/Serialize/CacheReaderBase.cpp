// CacheReaderBase: the default operations and the block-by-block copy.
#include "Runtime/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

// Gives streams without a single memory address a default that logs an error and answers null, and
// copies ranges from whatever provider it is given through its block locks alone.
void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

bool ReadFromCacheReader(CacheReaderBase& provider, void* destination, uint64_t position, uint64_t size)
{
    if (size == 0)
        return true;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t blockSize = provider.GetCacheSize();
    const uint64_t endPosition = position + size;
    bool ok = true;
    // The last block comes from endPosition - 1, so a range ending on an edge does not lock the
    // block after it: 0 to 512 in 256-byte blocks locks 0 and 1.
    for (uint64_t block = position / blockSize; block <= (endPosition - 1) / blockSize; ++block)
    {
        const uint64_t blockStart = block * blockSize;
        const uint64_t from = std::max(position, blockStart);
        const uint64_t to = std::min(endPosition, blockStart + blockSize);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        ok &= provider.LockCacheBlock(int32_t(block), &begin, &end);
        const uint64_t available = uint64_t(end - begin);
        const uint64_t offset = from - blockStart;
        uint64_t copied = 0;
        if (offset < available)
        {
            copied = std::min(to - from, available - offset);
            memcpy(out + (from - position), begin + offset, copied);
        }
        // A block shorter than asked leaves a gap. Zeros fill it and the result turns false, but
        // the loop still copies the later blocks.
        if (copied < to - from)
        {
            memset(out + (from - position) + copied, 0, (to - from) - copied);
            ok = false;
        }
        provider.UnlockCacheBlock(int32_t(block));
    }
    return ok;
}
