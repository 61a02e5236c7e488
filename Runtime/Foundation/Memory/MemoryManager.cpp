// Memory manager: the label table, the allocate/free/reallocate rules, the out-of-memory report,
// the static arena, and the global operator new/delete routed through it.
#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Memory/VeltoDefaultAllocator.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
// Holds the manager and its allocator objects; nothing here may come from the heap.
constexpr uint64_t kArenaSize = 32 * 1024;
// Static storage is usable before any constructor has run. The 64-byte base alignment makes
// aligned offsets aligned addresses for alignments up to 64.
alignas(64) char g_Arena[kArenaSize];
// Bytes handed out so far. Objects are not given back singly; ThreadCleanup rewinds this to a
// saved mark.
uint64_t g_ArenaUsed = 0;

// 0 until a thread claims the construction, 1 while it builds, 2 once the manager is published.
std::atomic<int32_t> g_MemoryManagerState{0};

constexpr int32_t kTempJobBlockSize = 256 * 1024;
constexpr int32_t kTempJobMaxBlocks = 64;
constexpr uint64_t kOutOfMemoryTextSize = 30720;

// Rounds the offset up, which needs a power-of-two alignment: with 100 bytes used and alignment
// 64, (100 + 63) & ~63 gives 128. It takes no lock and does not return on exhaustion, so callers
// need no null check.
void* ArenaAllocate(uint64_t size, uint64_t alignment)
{
    uint64_t offset = (g_ArenaUsed + alignment - 1) & ~(alignment - 1);
    if (offset + size > kArenaSize)
    {
        static const char message[] = "Memory manager: static arena exhausted\n";
        // Writes straight to standard error, since the manager that ordinary output might allocate
        // through may not exist yet.
        ssize_t ignored = write(2, message, sizeof(message) - 1);
        (void)ignored;
        abort();
    }
    g_ArenaUsed = offset + size;
    return g_Arena + offset;
}

// Placement new in the arena: nothing runs the destructor unless the code calls it, as
// ThreadCleanup does.
template<typename T, typename... Args>
T* ArenaNew(Args... args)
{
    return new (ArenaAllocate(sizeof(T), alignof(T))) T(args...);
}

// Compares label numbers rather than the table's flags, because PointAllLabelsAt clears those
// flags and they stay clear while only the fallback serves.
inline bool IsTemporaryLabelNumber(int32_t label)
{
    return label == int32_t(MemoryLabel::TempAlloc) || label == int32_t(MemoryLabel::TempJobAlloc) ||
           label == int32_t(MemoryLabel::TempOverflow);
}

typedef VeltoDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
}

MemoryManager* g_MemoryManagerInstance = nullptr;

// Several threads may arrive here first. The one that moves the state from 0 to 1 builds the
// manager; the others wait for the pointer and return the same object.
MemoryManager* CreateMemoryManager()
{
    int32_t expected = 0;
    if (g_MemoryManagerState.compare_exchange_strong(expected, 1))
    {
        InitializeMemoryLabels();
        MemoryManager* manager = ArenaNew<MemoryManager>();
        // The release store pairs with the acquire load below, so a thread that sees the pointer
        // also sees a fully constructed manager.
        __atomic_store_n(&g_MemoryManagerInstance, manager, __ATOMIC_RELEASE);
        g_MemoryManagerState.store(2);
        return manager;
    }
    MemoryManager* manager;
    // Waits on the pointer, not the state, and gives up the processor between tries so the builder
    // can finish.
    while (!(manager = __atomic_load_n(&g_MemoryManagerInstance, __ATOMIC_ACQUIRE)))
        sched_yield();
    return manager;
}

// Sets up just enough to serve requests before the thread layer is ready: one locked fallback heap
// behind every label. The full set comes later, from ThreadInitialize on the main thread.
MemoryManager::MemoryManager()
{
#ifdef NDEBUG
    // Release builds skip the extra ownership test that DeallocateSlow makes on temporary frees.
    m_CheckTemporaryFrees = false;
#else
    m_CheckTemporaryFrees = true;
#endif
    m_FallbackAllocator = ArenaNew<FallbackAllocator>(uint64_t(1024 * 1024), uint64_t(0), true, "ALLOC_FALLBACK");
    PointAllLabelsAt(m_FallbackAllocator);
    // Threads the free slots into a list by index: slot 0 holds 1, slot 1 holds 2, and the last
    // holds kCustomMemoryLabelSlots, which ends the list. Values up to that count are links and
    // larger ones are allocator addresses, so a slot needs no separate tag.
    for (int32_t i = 0; i < kCustomMemoryLabelSlots; ++i)
        m_CustomAllocators[i] = uintptr_t(i + 1);
    m_CustomFreeHead = 0;
}

// Clears the flags as well, so temporary labels must be marked again after this call.
void MemoryManager::PointAllLabelsAt(BaseAllocator* allocator)
{
    for (LabelEntry& entry : m_Labels)
    {
        entry.allocator = allocator;
        entry.flags = 0;
    }
}

// Registered allocators take part in the owner search, frame upkeep, thread clean-up and teardown.
// A full table leaves the newcomer out, so the limit must cover the six that
// InitializeDefaultAllocators adds.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_RegisteredCount < kMaxRegisteredAllocators)
        m_Registered[m_RegisteredCount++] = allocator;
}

bool MemoryManager::IsMainThread() const
{
    return Thread::CurrentThreadIsMainThread();
}

// Custom labels lie outside the table and count as not temporary.
bool MemoryManager::IsTemporaryLabel(MemoryLabel label) const
{
    int32_t l = int32_t(label);
    return l >= 0 && l < kMemoryLabelCount && (m_Labels[l].flags & kTemporaryLabelFlag) != 0;
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_FallbackAllocator;
}

// Null before the default set exists, and for a thread that has no stack allocator yet.
StackAllocator* MemoryManager::GetThreadTempAllocator() const
{
    return m_ThreadTempAllocator ? m_ThreadTempAllocator->GetCurrentAllocator() : nullptr;
}

// Builds the default set in the arena and routes the labels to it. Runs once per set;
// ThreadCleanup on the main thread makes it possible again.
void MemoryManager::InitializeDefaultAllocators()
{
    if (m_Initialized)
        return;
    // Taken before the first object of the set, so the rewind frees the set's space but keeps the
    // manager and the fallback heap, which lie below the mark.
    m_ArenaMarkBeforeAllocators = g_ArenaUsed;

    BaseAllocator* defaultAllocator = ArenaNew<DefaultAllocator>("ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    // Must come before the assignments below, which it would otherwise overwrite. Labels not named
    // below stay with the default allocator.
    PointAllLabelsAt(defaultAllocator);

    // Not registered: the owner search, upkeep and teardown each handle this one separately.
    m_ThreadTempAllocator = ArenaNew<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
    m_Labels[int32_t(MemoryLabel::TempAlloc)] = {m_ThreadTempAllocator, kTemporaryLabelFlag};

    BaseAllocator* tempJob = ArenaNew<ThreadsafeLinearAllocator>(kTempJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_JOB");
    RegisterAllocator(tempJob);
    m_Labels[int32_t(MemoryLabel::TempJobAlloc)] = {tempJob, kTemporaryLabelFlag};
    // Only the flag changes; the label keeps the default allocator, so its blocks lie in the
    // ordinary heap although they count as temporary.
    m_Labels[int32_t(MemoryLabel::TempOverflow)].flags = kTemporaryLabelFlag;

    BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>();
    RegisterAllocator(newDelete);
    m_Labels[int32_t(MemoryLabel::NewDelete)].allocator = newDelete;

    BaseAllocator* gameObject = ArenaNew<DefaultAllocator>("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    m_Labels[int32_t(MemoryLabel::BaseObject)].allocator = gameObject;

    BaseAllocator* gfx = ArenaNew<DefaultAllocator>("ALLOC_GFX");
    RegisterAllocator(gfx);
    const MemoryLabel gfxLabels[] = {MemoryLabel::DynamicGeometry, MemoryLabel::VertexData, MemoryLabel::ImmediateGeometry,
                                     MemoryLabel::Geometry,        MemoryLabel::BatchedGeometry, MemoryLabel::Texture};
    for (MemoryLabel label : gfxLabels)
        m_Labels[int32_t(label)].allocator = gfx;

    BaseAllocator* profiler = ArenaNew<DefaultAllocator>("ALLOC_PROFILER");
    RegisterAllocator(profiler);
    const MemoryLabel profilerLabels[] = {MemoryLabel::Profiler, MemoryLabel::MemoryProfiler,
                                          MemoryLabel::MemoryProfilerString};
    for (MemoryLabel label : profilerLabels)
        m_Labels[int32_t(label)].allocator = profiler;

    // Set last, when every label has its allocator. Until m_Active is true the slow paths and
    // Reallocate use the fallback heap.
    m_Initialized = true;
    m_Active = true;
}

// Built-in labels index the table directly. A custom label becomes a slot number, so
// kFirstCustomMemoryLabel + 3 reads slot 3.
BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    int32_t l = int32_t(label);
    if (l >= 0 && l < kMemoryLabelCount)
        return m_Labels[l].allocator;
    int32_t slot = l - kFirstCustomMemoryLabel;
    // A value no larger than the slot count is a free-list link, not an address, and must not be
    // cast to an allocator.
    if (slot >= 0 && slot < kCustomMemoryLabelSlots && m_CustomAllocators[slot] > uintptr_t(kCustomMemoryLabelSlots))
        return reinterpret_cast<BaseAllocator*>(m_CustomAllocators[slot]);
    // No allocator registered for this label: the default label's allocator serves it.
    return m_Labels[0].allocator;
}

// Gives the caller null either way; the option only silences the report.
void* MemoryManager::AllocateFailed(uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options,
                                    const char* file, int32_t line)
{
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return nullptr;
}

// Takes the label's allocator, or the fallback heap while the default set is not active. Only the
// active path reports a failure; the fallback's result goes back as it is.
void* MemoryManager::AllocateSlow(uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options,
                                  const char* file, int32_t line)
{
    // A request for nothing still gets a real block, so null keeps meaning failure.
    if (size == 0)
        size = 1;
    alignment = RoundAlignment(alignment);
    if (!m_Active)
    {
        // Counts temporary blocks served by the fallback heap; DeallocateSlow counts them down
        // under the same labels. Relaxed order is enough because the counter guards no other data.
        if (IsTemporaryLabelNumber(int32_t(label)))
            __atomic_add_fetch(&m_InactiveTempCount, 1, __ATOMIC_RELAXED);
        return m_FallbackAllocator->Allocate(size, alignment);
    }
    // The thread's stack allocator was tried already (or the thread has none).
    if (label == MemoryLabel::TempAlloc)
        label = MemoryLabel::Default;
    void* p = GetAllocator(label)->Allocate(size, alignment);
    if (p)
        return p;
    return AllocateFailed(size, alignment, label, options, file, line);
}

// Tries the label's allocator first and searches for the real owner only if that one declines.
// This is what lets a block made by the fallback heap at start-up be freed after the default set
// has taken over.
void MemoryManager::DeallocateSlow(void* pointer, MemoryLabel label)
{
    if (!pointer)
        return;
    if (!m_Active)
    {
        if (IsTemporaryLabelNumber(int32_t(label)))
            __atomic_sub_fetch(&m_InactiveTempCount, 1, __ATOMIC_RELAXED);
        // The label says nothing about the owner here, so the address decides.
        DeallocateFromOwner(pointer);
        return;
    }
    // The thread's stack allocator was asked already (or the thread has none).
    if (label == MemoryLabel::TempAlloc)
        label = MemoryLabel::Default;
    BaseAllocator* allocator = GetAllocator(label);
    if (label == MemoryLabel::TempJobAlloc || label == MemoryLabel::TempOverflow)
    {
        // Contains adds a cost to each free, so it runs only where m_CheckTemporaryFrees is on. A
        // mismatch is reported, and the block still goes back to its real owner.
        if (m_CheckTemporaryFrees && !allocator->Contains(pointer))
        {
            char text[160];
            snprintf(text, sizeof(text), "Memory freed under MemoryLabel %s was not allocated by %s",
                     GetMemoryLabelName(label), allocator->GetName());
            ErrorString(text);
            DeallocateFromOwner(pointer);
            return;
        }
        // The default allocator's ownership test is cheap, so label 97 always asks; the linear
        // allocator checks its own header marker.
        if (label == MemoryLabel::TempOverflow)
        {
            if (!allocator->TryDeallocate(pointer))
                DeallocateFromOwner(pointer);
            return;
        }
        allocator->Deallocate(pointer);
        return;
    }
    // False means the block came from elsewhere, for instance from before this label had its
    // present allocator.
    if (!allocator->TryDeallocate(pointer))
        DeallocateFromOwner(pointer);
}

// Frees by address alone. With no owner found, an active manager takes the block for one of the
// system heap's; an inactive one leaves it alone.
void MemoryManager::DeallocateFromOwner(void* pointer)
{
    if (!pointer)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(pointer))
        owner->Deallocate(pointer);
    else if (m_Active)
        free(pointer);
}

// Asks the registered allocators first, then the fallback heap, the custom allocators and last the
// temporary one. Returns null if none claims the address. The cost grows with the number of
// allocators, so the free path comes here only after the label's allocator has declined.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* pointer)
{
    for (int32_t i = 0; i < m_RegisteredCount; ++i)
    {
        BaseAllocator* allocator = m_Registered[i];
        if (allocator->IsAssigned() && allocator->Contains(pointer))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(pointer))
        return m_FallbackAllocator;
    {
        // The braces end the lock before the temporary allocator is asked.
        Mutex::AutoLock lock(m_CustomMutex);
        for (uintptr_t slot : m_CustomAllocators)
        {
            // Skips free slots, which hold a small index instead of an address.
            if (slot > uintptr_t(kCustomMemoryLabelSlots))
            {
                BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(slot);
                if (allocator->Contains(pointer))
                    return allocator;
            }
        }
    }
    if (m_ThreadTempAllocator && m_ThreadTempAllocator->Contains(pointer))
        return m_ThreadTempAllocator;
    return nullptr;
}

// Null acts as an allocation and size 0 as a free that returns null. Otherwise the label's
// allocator resizes the block if it owns it; if not, the block is copied into memory of the wanted
// label and its real owner frees the old one.
void* MemoryManager::Reallocate(void* pointer, uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options,
                                const char* file, int32_t line)
{
    if (!pointer)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(pointer, label);
        return nullptr;
    }
    alignment = RoundAlignment(alignment);
    if (!m_Active)
        return m_FallbackAllocator->Reallocate(pointer, size, alignment);

    if (label == MemoryLabel::TempAlloc)
    {
        // Null here covers a block that is not the stack's as well as one it could not resize, so
        // the default label's ownership test below decides what happens next.
        if (void* p = m_ThreadTempAllocator->Reallocate(pointer, size, alignment))
            return p;
        label = MemoryLabel::Default;
    }
    else if (label == MemoryLabel::TempJobAlloc || label == MemoryLabel::TempOverflow)
    {
        // Ask first: a block from elsewhere must not be resized through these blind allocators.
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator->Contains(pointer))
        {
            if (void* p = allocator->Reallocate(pointer, size, alignment))
                return p;
        }
        // The block moves to the default label when the temporary allocator does not own it or has
        // no room.
        label = MemoryLabel::Default;
    }

    BaseAllocator* allocator = GetAllocator(label);
    // Only the owner may resize in place; any other block takes the copying path below.
    if (allocator->Contains(pointer))
    {
        void* p = allocator->Reallocate(pointer, size, alignment);
        if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, alignment, label, line, file);
        return p;
    }

    BaseAllocator* owner = GetAllocatorContainingPtr(pointer);
    if (!owner)
    {
        ErrorString("ReallocateWithLabel: the memory to resize belongs to no allocator");
        return nullptr;
    }
    // Read while the old block is still alive, because the copy must stay within the smaller size:
    // 100 bytes shrunk to 40 copies 40, and 40 grown to 100 also copies 40.
    uint64_t oldSize = owner->GetPtrSize(pointer);
    void* fresh = Allocate(size, alignment, label, options, file, line);
    // The old block has not been touched, so the caller still holds valid data.
    if (!fresh)
        return nullptr;
    memcpy(fresh, pointer, oldSize < size ? oldSize : size);
    // Goes to the owner found above and not through the label, whose allocator did not recognise
    // the block.
    owner->Deallocate(pointer);
    return fresh;
}

// Gives the calling thread its temporary stack, and on the main thread first builds the default
// set. A tempSize of 0 picks the default, which is larger or smaller according to whether this
// call built the set. A thread that comes before the main one leaves without a stack and may call
// again later.
void MemoryManager::ThreadInitialize(uint64_t tempSize)
{
    uint64_t defaultSize = kThreadTempSize;
    // Only the main thread the thread layer recorded builds the set; another thread that comes
    // first must not make itself the owner of the teardown.
    if (!m_Initialized && IsMainThread())
    {
        InitializeDefaultAllocators();
        defaultSize = kMainThreadTempSize;
    }
    // No set yet, or this thread already has its stack; a repeated call therefore changes nothing.
    if (!m_ThreadTempAllocator || m_ThreadTempAllocator->GetCurrentAllocator())
        return;
    // Comes from the heap, since the arena cannot take back a single object when a thread ends.
    void* memory = Allocate(sizeof(StackAllocator), 16, MemoryLabel::Manager);
    if (!memory)
        return;
    StackAllocator* stack = new (memory) StackAllocator(tempSize ? tempSize : defaultSize, "ALLOC_TEMP_THREAD");
    m_ThreadTempAllocator->ThreadInitialize(stack);
}

// Each thread drops its own share of the allocators. The main thread goes on to tear down the
// default set, so it must come last, when no other thread still uses that set.
void MemoryManager::ThreadCleanup()
{
    if (!m_Initialized)
        return;
    for (int32_t i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->ThreadCleanup();
    // The stack object was allocated under the Manager label, so this has to run while the
    // allocator behind that label still stands.
    m_ThreadTempAllocator->ThreadCleanup();
    if (!IsMainThread())
        return;

    TLSAllocator<StackAllocator>* threadTemp = m_ThreadTempAllocator;
    // Both are switched off before any destructor runs, so an allocation made meanwhile goes to
    // the fallback heap and not to a half-destroyed allocator.
    m_ThreadTempAllocator = nullptr;
    m_Active = false;
    // Destructors only: the objects live in the arena, whose space is reused by the next set.
    for (int32_t i = 0; i < m_RegisteredCount; ++i)
    {
        m_Registered[i]->~BaseAllocator();
        m_Registered[i] = nullptr;
    }
    m_RegisteredCount = 0;
    threadTemp->~TLSAllocator<StackAllocator>();
    // Drops the table's pointers to the destroyed objects; every label is served by the fallback
    // heap again, as after construction.
    PointAllLabelsAt(m_FallbackAllocator);
    m_Initialized = false;
    // Only now is the space free for reuse. Rewinding keeps repeated set-up and teardown from
    // using up the arena.
    g_ArenaUsed = m_ArenaMarkBeforeAllocators;
}

// May run before the default set exists: the pointer is then null and the registered count zero,
// so nothing happens.
void MemoryManager::FrameUpkeep(bool final)
{
    if (m_ThreadTempAllocator)
        m_ThreadTempAllocator->FrameUpkeep(final);
    for (int32_t i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->FrameUpkeep(final);
}

// Affects the calling thread's stack only.
void MemoryManager::SetThreadTempAllocatorSize(uint64_t size)
{
    StackAllocator* stack = GetThreadTempAllocator();
    if (!stack)
    {
        ErrorString("SetThreadTempAllocatorSize: this thread has no temporary allocator");
        return;
    }
    stack->SetBlockSize(size);
}

// Upkeep for the calling thread's stack alone; a thread without one does nothing.
void MemoryManager::ThreadTempAllocatorFrameUpkeep()
{
    if (StackAllocator* stack = GetThreadTempAllocator())
        stack->FrameUpkeep(false);
}

// Appends to text already in the buffer, which must be terminated within capacity. Lists
// registered allocators only, so the fallback heap and the thread stacks do not appear.
void PrintMemoryOverview(char* text, uint64_t capacity)
{
    uint64_t used = strnlen(text, capacity);
    auto append = [&](int written) {
        // snprintf returns the length it wanted, not what it wrote. With capacity 100, 90 used and
        // 30 wanted, used becomes 99, so later calls have one byte left and write just the
        // terminator.
        if (written > 0)
            used = used + uint64_t(written) < capacity ? used + uint64_t(written) : capacity - 1;
    };
    append(snprintf(text + used, capacity - used, "Memory overview\n\n"));
    MemoryManager& manager = GetMemoryManager();
    for (int32_t i = 0; i < manager.GetRegisteredAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetRegisteredAllocator(i);
        append(snprintf(text + used, capacity - used, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                        allocator->GetName(), size_t(allocator->GetAllocatedMemorySize()),
                        size_t(allocator->GetPeakAllocatedMemorySize()), size_t(allocator->GetReservedMemorySize())));
    }
}

// Runs when memory is already short, so it must manage without any: if temporary memory fails too,
// it uses the 2048-byte local buffer and the report is cut to fit.
void ReportOutOfMemory(uint64_t size, int32_t alignment, MemoryLabel label, int32_t line, const char* file)
{
    MemoryManager& manager = GetMemoryManager();
    // Temporary memory first: it is the one place likely to have room when the heap has none.
    char fallbackText[2048];
    // The option matters: without it a failure here would call this report again, without end.
    char* text = static_cast<char*>(manager.Allocate(kOutOfMemoryTextSize, 16, MemoryLabel::TempAlloc,
                                                     kAllocateOptionReturnNullIfOutOfMemory));
    uint64_t capacity = text ? kOutOfMemoryTextSize : sizeof(fallbackText);
    if (!text)
        text = fallbackText;

    int written = snprintf(text, capacity,
                           "Could not allocate memory: System out of memory!\n"
                           "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                           "Allocation happend at: Line:%d in %s\n",
                           size_t(size), alignment, GetMemoryLabelName(label), line, file ? file : "");
    // After a failed snprintf the buffer's content is not dependable, and PrintMemoryOverview
    // needs a terminated string to append to.
    if (written < 0)
        text[0] = '\0';
    PrintMemoryOverview(text, capacity);
    PrintConsole("%s", text);
    LogMessage(text, 0, "", 965, kLogModeFatal, 0, 0, 0);
    // The local buffer did not come from the manager and must not be freed.
    if (text != fallbackText)
        manager.Deallocate(text, MemoryLabel::TempAlloc);
}

void* ReallocateWithLabel(void* pointer, uint64_t size, int32_t alignment, MemoryLabel label, uint32_t options,
                          const char* file, int32_t line)
{
    return GetMemoryManager().Reallocate(pointer, size, alignment, label, options, file, line);
}

// Global new and delete of the whole program. They live here, beside AllocateWithLabel, so every
// program that allocates through the engine links them. The throwing forms throw after the report:
// standard containers cannot cope with a null result.
namespace
{
// Option 0 leaves the report on, so a failure is logged before the throw. The file argument is a
// tag and the line is 0, so the report reads "Line:0 in Overloaded New".
inline void* NewThrowing(size_t size, int32_t alignment, const char* file)
{
    // new must return a distinct, non-null address even for zero bytes.
    if (size == 0)
        size = 4;
    void* p = GetMemoryManager().Allocate(size, alignment, MemoryLabel::NewDelete, 0, file, 0);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Also reports a failure, but then hands the null back.
inline void* NewNoThrow(size_t size, int32_t alignment, const char* file) noexcept
{
    return GetMemoryManager().Allocate(size, alignment, MemoryLabel::NewDelete, 0, file, 0);
}

// Raises small alignments to the 16 of plain new: 8 gives 16, while 64 stays 64.
inline int32_t NewAlignment(std::align_val_t alignment)
{
    return size_t(alignment) > 16 ? int32_t(size_t(alignment)) : 16;
}

// Every form of delete ends here under the label that new uses. A block from before the default
// set is still freed properly, through the owner search.
inline void DeleteNewDelete(void* pointer) noexcept
{
    GetMemoryManager().Deallocate(pointer, MemoryLabel::NewDelete);
}
}

void* operator new(size_t size) { return NewThrowing(size, 16, "Overloaded New"); }
void* operator new[](size_t size) { return NewThrowing(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, 16, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, 16, "Overloaded New[]"); }
// The aligned forms need their own replacements, because the library's versions would not go
// through plain operator new and so would bypass the manager.
void* operator new(size_t size, std::align_val_t alignment) { return NewThrowing(size, NewAlignment(alignment), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t alignment) { return NewThrowing(size, NewAlignment(alignment), "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, NewAlignment(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, NewAlignment(alignment), "Overloaded New[]");
}

void operator delete(void* pointer) noexcept { DeleteNewDelete(pointer); }
void operator delete[](void* pointer) noexcept { DeleteNewDelete(pointer); }
// The size and alignment that some forms receive are ignored; the allocator works from the address
// alone.
void operator delete(void* pointer, size_t) noexcept { DeleteNewDelete(pointer); }
void operator delete[](void* pointer, size_t) noexcept { DeleteNewDelete(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { DeleteNewDelete(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { DeleteNewDelete(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { DeleteNewDelete(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { DeleteNewDelete(pointer); }
void operator delete(void* pointer, size_t, std::align_val_t) noexcept { DeleteNewDelete(pointer); }
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept { DeleteNewDelete(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { DeleteNewDelete(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { DeleteNewDelete(pointer); }
