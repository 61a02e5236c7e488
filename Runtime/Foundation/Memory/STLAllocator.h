// Memory: a standard-library allocator that takes its memory through the memory manager
// under a fixed label, so standard containers are labelled like the rest of the engine.
#pragma once

#include <cstddef>

#include "Runtime/Foundation/Memory/MemoryManager.h"

template<typename T, MemoryLabel Label = MemoryLabel::STL, int Alignment = 16>
class STLAllocator
{
public:
    typedef T value_type;
    template<typename U>
    struct rebind
    {
        typedef STLAllocator<U, Label, Alignment> other;
    };

    STLAllocator() noexcept = default;
    template<typename U>
    STLAllocator(const STLAllocator<U, Label, Alignment>&) noexcept {}

    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), Alignment < (int)alignof(T) ? (int)alignof(T) : Alignment,
                                                 Label, 0, "", __LINE__));
    }
    void deallocate(T* pointer, size_t) noexcept { FreeWithLabel(pointer, Label); }

    template<typename U>
    bool operator==(const STLAllocator<U, Label, Alignment>&) const noexcept { return true; }
    template<typename U>
    bool operator!=(const STLAllocator<U, Label, Alignment>&) const noexcept { return false; }
};
