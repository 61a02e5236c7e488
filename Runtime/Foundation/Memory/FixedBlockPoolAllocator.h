// FixedBlockPoolAllocator: a standard-library allocator whose one-element requests (the nodes of
// a map, set or list) come from a fixed-block pool, so a container that inserts and erases every
// frame reuses its nodes instead of going through the heap each time. Larger requests (a hash
// set's buckets) take the labelled heap. There is one pool per value type and Tag; it has no lock,
// so a Tag's containers stay on one thread or under their owner's lock, and it is never destroyed,
// since containers may still let go of nodes during exit.
#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/FixedBlockPool.h"

template<typename T, typename Tag, MemoryLabel Label = MemoryLabel::PoolAlloc>
class FixedBlockPoolAllocator
{
public:
    typedef T value_type;
    template<typename U>
    struct rebind
    {
        typedef FixedBlockPoolAllocator<U, Tag, Label> other;
    };

    FixedBlockPoolAllocator() noexcept = default;
    template<typename U>
    FixedBlockPoolAllocator(const FixedBlockPoolAllocator<U, Tag, Label>&) noexcept {}

    T* allocate(size_t count)
    {
        void* memory = count == 1 ? Pool().Allocate()
                                  : AllocateWithLabel(count * sizeof(T), kAlignment, Label, 0, "", __LINE__);
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t count) noexcept
    {
        if (count == 1)
            Pool().Deallocate(pointer);
        else
            FreeWithLabel(pointer, Label);
    }

    template<typename U>
    bool operator==(const FixedBlockPoolAllocator<U, Tag, Label>&) const noexcept { return true; }
    template<typename U>
    bool operator!=(const FixedBlockPoolAllocator<U, Tag, Label>&) const noexcept { return false; }

private:
    static constexpr int32_t kAlignment = alignof(T) < 16 ? 16 : int32_t(alignof(T));
    static constexpr uint32_t kBlockSize = (sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;

    static FixedBlockPool& Pool()
    {
        static FixedBlockPool* s_Pool = VELTO_NEW(FixedBlockPool, Label)(kBlockSize, 16 * 1024, Label, kAlignment);
        return *s_Pool;
    }
};
