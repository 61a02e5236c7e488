// Every allocation of the kit, through the memory callbacks when they are installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

namespace AudioKit
{
// A size of 0 is raised to 1, and null means the allocation failed.
void* KitAlloc(size_t size, uint32_t type, const char* source);
void* KitRealloc(void* pointer, size_t size, uint32_t type, const char* source);
void KitFree(void* pointer, uint32_t type, const char* source);
// True while callbacks are installed (then Memory_Initialize is refused once a system exists).
bool KitMemoryInstalled();
// While the count is not zero, Memory_Initialize returns kErrInitialized, so the callbacks cannot
// change under a counted system.
void KitCountSystem(int delta);

template<class T, class... Args>
T* KitNew(uint32_t type, Args&&... args)
{
    void* memory = KitAlloc(sizeof(T), type, __func__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

// T must be the type KitNew built, because its destructor runs here and the same address is then
// freed.
template<class T>
void KitDelete(T* object, uint32_t type)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object, type, __func__);
}

template<class T, uint32_t Type = kMemoryNormal>
struct KitAllocator
{
    typedef T value_type;
    KitAllocator() = default;
    template<class U>
    KitAllocator(const KitAllocator<U, Type>&)
    {
    }
    // Spelled out because the standard library can derive rebind only for templates whose
    // parameters are all types, and Type is a number.
    template<class U>
    struct rebind
    {
        typedef KitAllocator<U, Type> other;
    };
    T* allocate(size_t count)
    {
        // KitAlloc reports failure as null, but a standard container expects an exception.
        void* memory = KitAlloc(count * sizeof(T), Type, "container");
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { KitFree(pointer, Type, "container"); }
    // The allocator has no state, so a container may free a block that another one allocated.
    bool operator==(const KitAllocator&) const { return true; }
    bool operator!=(const KitAllocator&) const { return false; }
};

template<class T, uint32_t Type = kMemoryNormal>
using KitVector = std::vector<T, KitAllocator<T, Type>>;

} // namespace AudioKit
