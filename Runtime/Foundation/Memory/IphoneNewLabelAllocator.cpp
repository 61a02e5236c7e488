// IphoneNewLabelAllocator: posix_memalign/malloc blocks recorded in the ownership map.
#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// Serves requests from the system heap with a per-thread block cache in front, and records each
// block it hands out in the ownership map. Allocate first pops a waiting block of the right class,
// and Deallocate first tries to push one. A block waiting in the cache stays in the map until
// ReleaseCached removes it, so Contains still answers true for it.
constexpr uint64_t kMaxCachedSize = uint64_t(ThreadBlockCache::kClassBytes) * ThreadBlockCache::kClassCount;

// posix_memalign wants a power of two that is a multiple of the pointer size: 24 becomes 32, and 4
// becomes 8 on 64-bit.
size_t PowerOfTwoAlignment(int32_t alignment)
{
    size_t a = sizeof(void*);
    while (a < size_t(alignment))
        a <<= 1;
    return a;
}

void* SystemAllocate(uint64_t size, int32_t alignment)
{
    if (alignment <= 8)
        return malloc(size);
    void* p = nullptr;
    if (posix_memalign(&p, PowerOfTwoAlignment(alignment), size) != 0)
        return nullptr;
    return p;
}
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator()
    : BaseAllocator("IOS new_delete"), m_CacheSlot(ThreadBlockCache::AcquireSlot(this, &ReleaseCached))
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
    ThreadBlockCache::ReleaseSlot(m_CacheSlot);
}

void IphoneNewLabelAllocator::ReleaseCached(BaseAllocator* owner, void* block)
{
    // Unregister before free: once freed, the address may go to another thread, whose new entry a
    // late clear would erase.
    static_cast<IphoneNewLabelAllocator*>(owner)->Unregister(block);
    free(block);
}

// The map takes no lock; the system heap guards itself.
bool IphoneNewLabelAllocator::Register(void* pointer)
{
    return m_Map.AcceptSetResult(m_Map.Set(pointer));
}

void IphoneNewLabelAllocator::Unregister(void* pointer)
{
    m_Map.Clear(pointer);
}

void* IphoneNewLabelAllocator::Allocate(uint64_t size, int32_t alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    if (m_CacheSlot >= 0 && alignment <= 16 && size <= kMaxCachedSize)
    {
        // A waiting block of the class serves at once; new ones get the class's full size.
        uint32_t sizeClass = size ? ThreadBlockCache::ClassOf(size) : 1;
        if (void* cached = ThreadBlockCache::Pop(m_CacheSlot, sizeClass, 0, 0))
            return cached;
        // With the full class size the usable size on release yields at least this class again, so
        // the block can be reused for it.
        size = uint64_t(sizeClass) * ThreadBlockCache::kClassBytes;
    }
    void* p = SystemAllocate(size, alignment);
    // An unrecorded block could not be recognised by TryDeallocate, so it is not handed out.
    if (p && !Register(p))
    {
        free(p);
        return nullptr;
    }
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* pointer, uint64_t size, int32_t alignment)
{
    if (!pointer)
        return Allocate(size, alignment);
    if (size > kMaxAllocationSize)
        return nullptr;
    // realloc promises no more than malloc's alignment, so stricter requests move by hand. If the
    // new block cannot be had, the old one stays valid.
    if (alignment > 8 && size != 0)
    {
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        size_t old = malloc_usable_size(pointer);
        memcpy(fresh, pointer, old < size ? old : size);
        Deallocate(pointer);
        return fresh;
    }
    // realloc may release the old address, so its entry goes first.
    Unregister(pointer);
    void* fresh = realloc(pointer, size);
    if (!fresh)
    {
        // realloc(p, 0) frees; any other failure leaves the block where it was.
        if (size != 0)
            Register(pointer);
        return nullptr;
    }
    if (!Register(fresh))
    {
        free(fresh);
        return nullptr;
    }
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* pointer)
{
    if (!pointer)
        return;
    if (m_CacheSlot >= 0)
    {
        // Rounding down picks a class the block can fill completely.
        uint64_t sizeClass = malloc_usable_size(pointer) / ThreadBlockCache::kClassBytes;
        if (sizeClass >= 1 && sizeClass <= ThreadBlockCache::kClassCount &&
            ThreadBlockCache::Push(m_CacheSlot, uint32_t(sizeClass), pointer, 0))
            return;
    }
    Unregister(pointer);
    free(pointer);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* pointer)
{
    if (!pointer)
        return true;
    // False tells the manager to look for another owner.
    if (!m_Map.Test(pointer))
        return false;
    Deallocate(pointer);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* pointer)
{
    // No lock: the ownership map can be read while others change it.
    return pointer && m_Map.Test(pointer);
}

uint64_t IphoneNewLabelAllocator::GetPtrSize(const void* pointer)
{
    return pointer ? malloc_usable_size(const_cast<void*>(pointer)) : 0;
}
