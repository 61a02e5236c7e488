// BaseAllocator: identifiers and the default ownership-tested free.
#include "Runtime/Foundation/Memory/BaseAllocator.h"

#include <atomic>

namespace
{
// Starts at 1, so the first allocator does not get 0; the atomic increment gives allocators
// constructed on different threads different identifiers.
std::atomic<int32_t> g_NextAllocatorIdentifier{1};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(g_NextAllocatorIdentifier.fetch_add(1))
{
}

bool BaseAllocator::TryDeallocate(void* pointer)
{
    if (!Contains(pointer))
        return false;
    Deallocate(pointer);
    return true;
}
