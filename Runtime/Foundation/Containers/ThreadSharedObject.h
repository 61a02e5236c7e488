// Containers: base of objects shared between threads by reference count; whoever drops the
// last reference destroys the object, on whatever thread that happens.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryManager.h"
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
        {
            void* memory = dynamic_cast<void*>(this);
            this->~ThreadSharedObject();
            FreeWithLabel(memory, label);
        }
    }

    int32_t GetRefCount() const { return AtomicLoad(&m_RefCount); }

private:
    volatile int32_t m_RefCount;
};
