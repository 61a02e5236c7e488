// AllocationHeader: the padded 8-byte size header in front of default-allocator and large blocks.
// Layout of one system block: padding (0xAA, its last 4 bytes hold its length when there is
// any), then the header (size << 1 | padded), then the user data.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Memory/BaseAllocator.h"

namespace AllocationHeader
{
constexpr uint64_t kHeaderSize = 8;
// Top bits of the header: the class (1-31) of a block with the small-block layout that per-thread
// caches reuse: 16-aligned after 8 bytes of padding, with room for class x 16 bytes. 0 otherwise.
constexpr uint32_t kCacheClassShift = 58;
constexpr uint64_t kCacheClassMask = uint64_t(31) << kCacheClassShift;

// Padding is then 0 or at least 4 bytes, so its length always fits in its last 4 bytes. The
// system heap returns 16-aligned blocks, so alignments up to 8 need no padding at all.
inline uint64_t NormalizeAlignment(int32_t alignment)
{
    if (alignment <= 8)
        return 1;
    uint64_t a = uint64_t(alignment);
    while (a % 8)
        a += uint64_t(alignment);
    return a;
}

inline uint64_t SystemBlockSize(uint64_t size, int32_t alignment)
{
    return size + NormalizeAlignment(alignment) - 1 + kHeaderSize;
}

inline uint64_t PaddingFor(const void* systemBlock, int32_t alignment)
{
    uint64_t a = NormalizeAlignment(alignment);
    if (a == 1)
        return 0;
    uint64_t afterHeader = reinterpret_cast<uintptr_t>(systemBlock) + kHeaderSize;
    return (a - afterHeader % a) % a;
}

// Writes padding and header into the system block and returns the user pointer.
inline void* Write(void* systemBlock, uint64_t size, int32_t alignment)
{
    uint64_t padding = PaddingFor(systemBlock, alignment);
    char* base = static_cast<char*>(systemBlock);
    if (padding)
    {
        memset(base, 0xAA, padding);
        int32_t stored = int32_t(padding);
        memcpy(base + padding - 4, &stored, 4);
    }
    uint64_t header = (size << 1) | (padding ? 1 : 0);
    memcpy(base + padding, &header, kHeaderSize);
    return base + padding + kHeaderSize;
}

inline uint64_t ReadHeader(const void* user)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(user) - kHeaderSize, kHeaderSize);
    return header;
}

inline uint64_t ReadSize(const void* user)
{
    return (ReadHeader(user) & ~kCacheClassMask) >> 1;
}

inline uint32_t CacheClass(const void* user)
{
    return uint32_t((ReadHeader(user) & kCacheClassMask) >> kCacheClassShift);
}

inline void WriteCacheLayoutHeader(void* user, uint64_t size, uint32_t sizeClass)
{
    uint64_t header = (uint64_t(sizeClass) << kCacheClassShift) | (size << 1) | 1;
    memcpy(static_cast<char*>(user) - kHeaderSize, &header, kHeaderSize);
}

inline uint64_t ReadPadding(const void* user)
{
    const char* p = static_cast<const char*>(user) - kHeaderSize;
    uint64_t header;
    memcpy(&header, p, kHeaderSize);
    if (!(header & 1))
        return 0;
    int32_t stored;
    memcpy(&stored, p - 4, 4);
    return uint64_t(stored);
}

inline void* SystemBlock(void* user)
{
    return static_cast<char*>(user) - kHeaderSize - ReadPadding(user);
}
}
