// Memory manager: the labelled allocation calls every subsystem uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

template<typename T> class DynamicHeapAllocator;
struct LowLevelAllocator;

// Allocation options: bit 0 means the caller accepts null, and no out-of-memory report is written.
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

// The one process-wide memory manager: maps labels to allocators, finds the owner of any pointer
// on free and writes the out-of-memory report. It and its allocators live in a static arena, so
// it serves the very first static initialiser; until the main thread's ThreadInitialize every
// request goes to the fallback heap.
// The labelled fast paths are a handful of instructions once the label is known; always inline
// them so that every call site gets them.
#define VELTO_ALLOC_INLINE inline __attribute__((always_inline))

class MemoryManager
{
public:
    enum { kMaxRegisteredAllocators = 16 };
    static constexpr uint64_t kMainThreadTempSize = 1024 * 1024;
    static constexpr uint64_t kThreadTempSize = 64 * 1024;

    MemoryManager();

    // Inline for the common case, an active manager and a built-in label that is not temporary;
    // everything else goes through the out-of-line paths.
    VELTO_ALLOC_INLINE void* Allocate(uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options = 0,
                                      const char* file = "", int32_t line = 0)
    {
        uint32_t l = uint32_t(label);
        if (__builtin_expect(l < uint32_t(kMemoryLabelCount) && m_Active, 1))
        {
            // Labels are mostly constants, so only one of these branches stays at a call site.
            if (label == MemoryLabel::TempAlloc)
            {
                if (StackAllocator* stack = t_ThreadStackAllocator)
                    if (void* p = stack->AllocateInline(size ? size : 1, RoundAlignment(alignment)))
                        return p;
            }
            else
            {
                const LabelEntry& entry = m_Labels[l];
                // Job temporaries trust their label's allocator as the other labels do.
                if (__builtin_expect(!(entry.flags & kTemporaryLabelFlag), 1) || label == MemoryLabel::TempJobAlloc)
                {
                    if (void* p = entry.allocator->Allocate(size ? size : 1, RoundAlignment(alignment)))
                        return p;
                    return AllocateFailed(size ? size : 1, RoundAlignment(alignment), label, options, file, line);
                }
            }
        }
        return AllocateSlow(size, alignment, label, options, file, line);
    }
    VELTO_ALLOC_INLINE void Deallocate(void* pointer, MemoryLabel label)
    {
        uint32_t l = uint32_t(label);
        if (__builtin_expect(l < uint32_t(kMemoryLabelCount) && m_Active && pointer != nullptr, 1))
        {
            if (label == MemoryLabel::TempAlloc)
            {
                if (StackAllocator* stack = t_ThreadStackAllocator)
                    if (stack->TryDeallocateInline(pointer))
                        return;
            }
            else
            {
                const LabelEntry& entry = m_Labels[l];
                if (__builtin_expect(!(entry.flags & kTemporaryLabelFlag), 1))
                {
                    if (!entry.allocator->TryDeallocate(pointer))
                        DeallocateFromOwner(pointer);
                    return;
                }
                // The linear job allocator checks its own header; the debug check takes the slow path.
                if (label == MemoryLabel::TempJobAlloc && !m_CheckTemporaryFrees)
                {
                    entry.allocator->Deallocate(pointer);
                    return;
                }
            }
        }
        DeallocateSlow(pointer, label);
    }
    void* Reallocate(void* pointer, uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options = 0,
                     const char* file = "", int32_t line = 0);
    void DeallocateFromOwner(void* pointer);

    BaseAllocator* GetAllocator(MemoryLabel label);
    BaseAllocator* GetAllocatorContainingPtr(const void* pointer);
    BaseAllocator* GetFallbackAllocator() const;

    void InitializeDefaultAllocators();
    void ThreadInitialize(uint64_t tempSize = 0);
    void ThreadCleanup();
    void FrameUpkeep(bool final);
    void SetThreadTempAllocatorSize(uint64_t size);
    void ThreadTempAllocatorFrameUpkeep();

    bool IsActive() const { return m_Active; }
    bool IsInitialized() const { return m_Initialized; }
    bool IsTemporaryLabel(MemoryLabel label) const;
    int32_t GetRegisteredAllocatorCount() const { return m_RegisteredCount; }
    BaseAllocator* GetRegisteredAllocator(int32_t index) const { return m_Registered[index]; }
    int32_t GetInactiveTempAllocationCount() const { return m_InactiveTempCount; }
    // The calling thread's stack allocator, or null.
    StackAllocator* GetThreadTempAllocator() const;

    // Frees under the temporary labels trust the label's allocator; with this on (debug builds and
    // tests) each is checked first and a wrong one is logged and sent to the real owner.
    void SetCheckTemporaryFrees(bool check) { m_CheckTemporaryFrees = check; }

private:
    enum { kTemporaryLabelFlag = 2 };
    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t flags;
    };

    // Any alignment up to 16 becomes 16; larger ones are rounded up to a multiple of 16.
    static int32_t RoundAlignment(int32_t alignment) { return int32_t(((uint32_t(alignment) - 1) | 15) + 1); }
    __attribute__((noinline)) void* AllocateSlow(uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options,
                                                 const char* file, int32_t line);
    __attribute__((noinline, cold)) void* AllocateFailed(uint64_t size, int32_t alignment, MemoryLabel label,
                                                         uint32_t options, const char* file, int32_t line);
    __attribute__((noinline)) void DeallocateSlow(void* pointer, MemoryLabel label);
    void RegisterAllocator(BaseAllocator* allocator);
    void PointAllLabelsAt(BaseAllocator* allocator);
    bool IsMainThread() const;

    int32_t m_RegisteredCount = 0;
    bool m_Initialized = false;
    bool m_Active = false;
    bool m_CheckTemporaryFrees;
    TLSAllocator<StackAllocator>* m_ThreadTempAllocator = nullptr;
    DynamicHeapAllocator<LowLevelAllocator>* m_FallbackAllocator = nullptr;
    int32_t m_InactiveTempCount = 0;
    BaseAllocator* m_Registered[kMaxRegisteredAllocators] = {};
    // A free slot holds the index of the next free one; a used slot holds an allocator pointer.
    uintptr_t m_CustomAllocators[kCustomMemoryLabelSlots];
    int32_t m_CustomFreeHead = 0;
    Mutex m_CustomMutex;
    LabelEntry m_Labels[kMemoryLabelCount];
    uint64_t m_ArenaMarkBeforeAllocators = 0;
};

// Null until the first request creates the manager.
extern MemoryManager* g_MemoryManagerInstance;
__attribute__((noinline, cold)) MemoryManager* CreateMemoryManager();

VELTO_ALLOC_INLINE MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = __atomic_load_n(&g_MemoryManagerInstance, __ATOMIC_ACQUIRE);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return *CreateMemoryManager();
}

void ReportOutOfMemory(uint64_t size, int32_t alignment, MemoryLabel label, int32_t line, const char* file);
// Appends the per-allocator overview to text (of capacity bytes, NUL-terminated).
void PrintMemoryOverview(char* text, uint64_t capacity);

VELTO_ALLOC_INLINE void* AllocateWithLabel(uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options = 0,
                               const char* file = "", int32_t line = 0)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}
VELTO_ALLOC_INLINE void FreeWithLabel(void* pointer, MemoryLabel label)
{
    GetMemoryManager().Deallocate(pointer, label);
}
void* ReallocateWithLabel(void* pointer, uint64_t size, int32_t alignment, MemoryLabel label,
                          uint32_t options = 0, const char* file = "", int32_t line = 0);
VELTO_ALLOC_INLINE void* NewWithLabel(uint64_t size, MemoryLabel label, bool, int32_t alignment, const char* file = "",
                          int32_t line = 0)
{
    return GetMemoryManager().Allocate(size, alignment, label, 0, file, line);
}
VELTO_ALLOC_INLINE void DeleteWithLabel(void* pointer, MemoryLabel label)
{
    GetMemoryManager().Deallocate(pointer, label);
}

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
