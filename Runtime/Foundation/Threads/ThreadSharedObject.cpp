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

// The global new allocates under the new/delete label.
void* ThreadSharedObject::operator new(size_t size) { return ::operator new(size); }
void* ThreadSharedObject::operator new(size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }

void ThreadSharedObject::operator delete(void* memory) { FreeWithLabel(memory, t_DestroyLabel); }
