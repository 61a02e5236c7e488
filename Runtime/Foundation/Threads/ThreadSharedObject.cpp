#include "Runtime/Foundation/Threads/ThreadSharedObject.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// The label of the Release being carried out on this thread; a destructor that releases another
// object nests, so each Destroy puts the outer label back.
thread_local MemoryLabel t_DestroyLabel = MemoryLabel::NewDelete;
}

void ThreadSharedObject::Destroy(MemoryLabel label)
{
    const MemoryLabel outer = t_DestroyLabel;
    t_DestroyLabel = label;
    delete this;
    t_DestroyLabel = outer;
}

void ThreadSharedObject::operator delete(void* memory) { FreeWithLabel(memory, t_DestroyLabel); }
