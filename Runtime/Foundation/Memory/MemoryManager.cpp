// Memory manager: provisional system-heap service until the allocator set lands.
#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
void* AlignedSystemAllocate(uint64_t size, int32_t alignment)
{
    size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    if (align & (align - 1))
    {
        size_t rounded = 16;
        while (rounded < align)
            rounded <<= 1;
        align = rounded;
    }
    void* p = nullptr;
    if (posix_memalign(&p, align, size ? size : 1) != 0)
        return nullptr;
    return p;
}
}

void* AllocateWithLabel(uint64_t size, int32_t alignment, MemoryLabel, uint32_t, const char*, int32_t)
{
    return AlignedSystemAllocate(size, alignment);
}

void FreeWithLabel(void* pointer, MemoryLabel) { free(pointer); }

void* ReallocateWithLabel(void* pointer, uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options,
                          const char* file, int32_t line)
{
    if (!pointer)
        return AllocateWithLabel(size, alignment, label, options, file, line);
    void* fresh = AlignedSystemAllocate(size, alignment);
    if (!fresh)
        return nullptr;
    size_t old = malloc_usable_size(pointer);
    memcpy(fresh, pointer, old < size ? old : size);
    free(pointer);
    return fresh;
}

void* NewWithLabel(uint64_t size, MemoryLabel label, bool, int32_t alignment, const char* file, int32_t line)
{
    return AllocateWithLabel(size, alignment, label, 0, file, line);
}

void DeleteWithLabel(void* pointer, MemoryLabel label) { FreeWithLabel(pointer, label); }
