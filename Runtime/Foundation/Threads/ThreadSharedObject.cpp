#include "Runtime/Foundation/Threads/ThreadSharedObject.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

void ThreadSharedObject::Destroy(MemoryLabel label)
{
    // The allocation starts at the most derived object, which need not be this base.
    void* memory = dynamic_cast<void*>(this);
    this->~ThreadSharedObject();
    FreeWithLabel(memory, label);
}
