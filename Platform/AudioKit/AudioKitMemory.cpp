// The kit's allocations: the installed callbacks, or the C heap before any are installed.
#include "Platform/AudioKit/AudioKitMemory.h"

#include <atomic>
#include <cstdlib>

namespace AudioKit
{
namespace
{
MemoryAllocCallback g_Alloc = nullptr;
MemoryReallocCallback g_Realloc = nullptr;
MemoryFreeCallback g_Free = nullptr;
std::atomic<int> g_Systems{0};

// The type mask is accepted but every type goes to the callbacks: a block must be freed where it
// was allocated, whatever its type.
bool UsesCallbacks(uint32_t)
{
    return g_Alloc != nullptr;
}
} // namespace

Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, uint32_t typeMask)
{
    if (g_Systems.load() != 0)
        return kErrInitialized;
    // A fixed pool is not supported; either all three callbacks or none.
    if (pool != nullptr || poolLength != 0)
        return kErrUnsupported;
    if ((alloc == nullptr) != (free == nullptr) || (alloc == nullptr) != (realloc == nullptr))
        return kErrInvalidParam;
    g_Alloc = alloc;
    g_Realloc = realloc;
    g_Free = free;
    (void)typeMask;
    return kOK;
}

bool KitMemoryInstalled()
{
    return g_Alloc != nullptr;
}

void KitCountSystem(int delta)
{
    g_Systems += delta;
}

void* KitAlloc(size_t size, uint32_t type, const char* source)
{
    if (size == 0)
        size = 1;
    if (UsesCallbacks(type))
        return size > 0xFFFFFFFFu ? nullptr : g_Alloc(unsigned(size), type, source);
    return std::malloc(size);
}

void* KitRealloc(void* pointer, size_t size, uint32_t type, const char* source)
{
    if (UsesCallbacks(type))
        return size > 0xFFFFFFFFu ? nullptr : g_Realloc(pointer, unsigned(size), type, source);
    return std::realloc(pointer, size);
}

void KitFree(void* pointer, uint32_t type, const char* source)
{
    if (pointer == nullptr)
        return;
    if (UsesCallbacks(type))
        g_Free(pointer, type, source);
    else
        std::free(pointer);
}

} // namespace AudioKit
