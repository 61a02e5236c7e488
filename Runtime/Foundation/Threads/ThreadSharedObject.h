// Base of objects shared between threads by reference count (pixel data, geometry, property
// sheets, display lists). The owner holds the first reference; whoever drops the last one
// destroys the object, on whatever thread that happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    // A copy is a new object: it starts with its own single reference.
    ThreadSharedObject(const ThreadSharedObject&) : m_RefCount(1) {}
    ThreadSharedObject& operator=(const ThreadSharedObject&) { return *this; }
    virtual ~ThreadSharedObject() {}

    void AddRef() { AtomicAdd(&m_RefCount, 1); }
    // Drops one reference; the last one runs the destructor and frees the memory under label,
    // which must be the label the object was allocated with.
    void Release(MemoryLabel label)
    {
        if (AtomicAdd(&m_RefCount, -1) == 0)
            Destroy(label);
    }

    int32_t GetRefCount() const { return AtomicLoad(&m_RefCount); }
    // Only the sole holder may change shared data in place; everyone else copies first.
    bool IsShared() const { return GetRefCount() != 1; }

    // A plain new and its delete are one pair: new allocates under the new/delete label, and the
    // delete that frees a half-built object (its constructor threw) frees under that label too,
    // since no Release is under way. VELTO_NEW places the object in memory of another label,
    // which Release then frees.
    static void* operator new(size_t size);
    static void* operator new(size_t size, std::align_val_t alignment);
    static void* operator new(size_t, void* place) noexcept { return place; }
    // The deleting destructor hands this the start of the most derived object, which need not be
    // this base; it frees under the label Release was given (the new/delete label otherwise).
    static void operator delete(void* memory);
    static void operator delete(void*, void*) noexcept {}

private:
    __attribute__((noinline)) void Destroy(MemoryLabel label);

    volatile int32_t m_RefCount;
};
