/*
 * Sends kit allocations and frees through one atomic global pointer: to the installed allocator
 * when there is one, to the C heap otherwise. Free looks that pointer up afresh and keeps no
 * record of where a block came from, so a block has to be freed while the same allocator is in
 * place as when it was allocated.
 */
#include "Platform/GIKit/GIKit.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace GIKit
{
namespace
{
std::atomic<IAllocator*> g_Allocator{nullptr};

// Without an installed allocator: the C heap, with the block's start kept in front of it so
// Free finds it whatever the alignment was.
void* HeapAllocate(size_t size, size_t alignment)
{
    if (alignment < alignof(void*))
        alignment = alignof(void*);
    void* raw = std::malloc(size + alignment + sizeof(void*));
    if (!raw)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    // Rounds up to a multiple of alignment, which must be a power of two: with 16, a start of
    // 0x1008 becomes 0x1010. Since start already lies one pointer past raw, the slot below the
    // result stays inside the block.
    uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t(alignment) - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

void HeapFree(void* pointer)
{
    if (pointer)
        std::free(reinterpret_cast<void**>(pointer)[-1]);
}
}  // namespace

void InstallAllocator(IAllocator* allocator) { g_Allocator.store(allocator); }
void UninstallAllocator() { g_Allocator.store(nullptr); }
IAllocator* GetInstalledAllocator() { return g_Allocator.load(); }

void* Allocate(size_t size, size_t alignment)
{
    IAllocator* allocator = g_Allocator.load();
    return allocator ? allocator->Allocate(size, alignment) : HeapAllocate(size, alignment);
}

void Free(void* pointer)
{
    IAllocator* allocator = g_Allocator.load();
    if (allocator)
        allocator->Free(pointer);
    else
        HeapFree(pointer);
}

void GuidToString(const GeoGuid& guid, char text[33])
{
    std::string hex = Hash16ToHexString(guid.Bytes());
    std::memcpy(text, hex.c_str(), 32);
    text[32] = 0;
}
}  // namespace GIKit
