// LowLevelAllocator: the system heap under the general allocators.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <malloc.h>

// Static forwarders to the C heap, given to the default and fallback allocators as a template
// argument; UsableSize may exceed the size requested.
struct LowLevelAllocator
{
    static void* Malloc(uint64_t size) { return malloc(size); }
    static void* Realloc(void* pointer, uint64_t size) { return realloc(pointer, size); }
    static void Free(void* pointer) { free(pointer); }
    static uint64_t UsableSize(void* pointer) { return malloc_usable_size(pointer); }
};
