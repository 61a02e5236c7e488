// Memory manager: the labelled allocation calls every subsystem uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Allocation options: bit 0 means the caller accepts null, and no out-of-memory report is written.
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* AllocateWithLabel(uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options = 0,
                        const char* file = "", int32_t line = 0);
void FreeWithLabel(void* pointer, MemoryLabel label);
void* ReallocateWithLabel(void* pointer, uint64_t size, int32_t alignment, MemoryLabel label,
                          uint32_t options = 0, const char* file = "", int32_t line = 0);
void* NewWithLabel(uint64_t size, MemoryLabel label, bool unused, int32_t alignment, const char* file = "",
                   int32_t line = 0);
void DeleteWithLabel(void* pointer, MemoryLabel label);

// Construct-with-label pattern: VELTO_NEW(Type, label)(args...) and VELTO_DELETE(pointer, label).
#define VELTO_NEW(Type, label) new (NewWithLabel(sizeof(Type), (label), true, alignof(Type) < 16 ? 16 : alignof(Type), "", __LINE__)) Type
#define VELTO_DELETE(pointer, label)                                              \
    do                                                                            \
    {                                                                             \
        if (pointer)                                                              \
        {                                                                         \
            VeltoDestroy(pointer);                                                \
            DeleteWithLabel((void*)(pointer), (label));                           \
        }                                                                         \
    } while (0)

template<typename T>
inline void VeltoDestroy(T* object) { object->~T(); }

#define VELTO_MALLOC(label, size) AllocateWithLabel((size), 16, (label), 0, "", __LINE__)
#define VELTO_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), 0, "", __LINE__)
#define VELTO_REALLOC_ALIGNED(label, pointer, size, align) ReallocateWithLabel((pointer), (size), (align), (label), 0, "", __LINE__)
#define VELTO_FREE(label, pointer) FreeWithLabel((pointer), (label))
