// Managed runtime: Boehm GC set-up, the handle table and the liveness walk.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gc/gc_inline.h>
#include <gc/javaxfc.h>

#include "Platform/Managed/ManagedGC.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "Platform/Managed/ManagedCorlibClasses.h"
#include "Platform/Managed/ManagedCoroutine.h"
#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedObjects.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"

namespace
{
constexpr size_t kManagedInitialHeapBytes = 32u << 20;

// The system's shared libraries hold no references to script objects, and some carry megabytes of
// static tables (a speech codec linked in by the movie reader's libraries has 15 MB): scanning them
// at every collection would read all of it into memory. The program, the collector's own library
// and any other library stay roots.
int ScansStaticData(const char* library, void*, size_t)
{
    if (library == nullptr || library[0] == '\0')
        return 1;
    const bool system = strncmp(library, "/usr/lib/", 9) == 0 || strncmp(library, "/lib/", 5) == 0;
    return !system || strstr(library, "/libgc.") != nullptr;
}
}

void ManagedGCInitialize()
{
    // Every allocation asks: after the first, a static's guard is one load.
    static const bool s_Initialized = [] {
        // Script code holds element and character pointers into objects.
        GC_set_all_interior_pointers(1);
        // A game's script heap is a few hundred kilobytes: one marker finishes a collection in
        // well under a millisecond, while waking a helper per core costs more than it shares.
        GC_set_markers_count(1);
        GC_register_has_static_roots_callback(&ScansStaticData);
        GC_INIT();
        GC_allow_register_threads();
        GC_set_finalize_on_demand(1);
        // A starting heap sized for a game's scripts keeps collections of short-lived
        // objects from running every few hundred kilobytes.
        GC_expand_hp(kManagedInitialHeapBytes);
        // The collector otherwise paces itself by the live bytes, a few hundred kilobytes in a
        // game's frame, and would still collect every megabyte; each collection scans the
        // program's static data, so let a quarter of the starting heap be allocated in between.
        GC_set_min_bytes_allocd(kManagedInitialHeapBytes / 4);
        return true;
    }();
    (void)s_Initialized;
}

void* ManagedGCAllocate(size_t size)
{
    ManagedGCInitialize();
    return GC_MALLOC(size);
}

void* ManagedGCAllocatePointerFree(size_t size)
{
    ManagedGCInitialize();
    void* memory = GC_MALLOC_ATOMIC(size);
    if (memory)
        memset(memory, 0, size);
    return memory;
}

void* ManagedGCAllocateUncollectable(size_t size)
{
    ManagedGCInitialize();
    // Cleared by the collector, as its other scanned memory.
    return GC_MALLOC_UNCOLLECTABLE(size);
}

namespace
{
struct ThreadBlocks
{
    void** slots[4] = {};
    size_t count = 0;
    ~ThreadBlocks()
    {
        for (size_t i = 0; i < count; ++i)
        {
            GC_FREE(*slots[i]);
            *slots[i] = nullptr;
        }
    }
};
thread_local ThreadBlocks t_ThreadBlocks;
}

void* ManagedGCNewThreadBlock(void** slot, size_t size)
{
    ThreadBlocks& blocks = t_ThreadBlocks;
    if (blocks.count == sizeof(blocks.slots) / sizeof(blocks.slots[0]))
        return nullptr;
    void* block = ManagedGCAllocateUncollectable(size);
    if (!block)
        return nullptr;
    blocks.slots[blocks.count++] = slot;
    *slot = block;
    return block;
}

namespace
{
// Small blocks taken from the collector a list at a time, per thread and size in granules. The
// lists lie in scanned memory, as the collector requires of lists it hands out; a thread's lists
// go back to the collector when it ends.
constexpr size_t kSmallGranule = 16;
constexpr size_t kSmallSizes = kManagedGCSmallBytes / kSmallGranule;
struct SmallLists
{
    void* heads[kSmallSizes];
};
constinit thread_local SmallLists* t_SmallLists = nullptr;
}

void* ManagedGCAllocateSmall(size_t size)
{
    const size_t sizeIndex = size ? (size - 1) / kSmallGranule : 0;
    SmallLists* lists = t_SmallLists;
    if (sizeIndex >= kSmallSizes || !lists)
    {
        if (sizeIndex < kSmallSizes)
            ManagedGCNewThreadBlock(reinterpret_cast<void**>(&t_SmallLists), sizeof(SmallLists));
        return ManagedGCAllocate(size);
    }
    void*& head = lists->heads[sizeIndex];
    if (!head)
    {
        GC_generic_malloc_many((sizeIndex + 1) * kSmallGranule, GC_I_NORMAL, &head);
        if (!head)
            return ManagedGCAllocate(size);
    }
    // Linked through their first word, cleared otherwise.
    void* block = head;
    head = *static_cast<void**>(block);
    *static_cast<void**>(block) = nullptr;
    return block;
}

namespace
{
typedef void (*ManagedFinalizer)(ManagedObject* object);

void LogFinalizerFailure(ManagedClass* klass, ManagedObject* exception)
{
    EngineString text = EngineString("Exception in the finaliser of ") + ManagedClassGetFullName(klass);
    if (exception)
        text += EngineString(": ") + ManagedStringToCpp(ManagedExceptionGetMessage(exception));
    ErrorString(text.c_str());
}

// The class's own finaliser, then each base class's, as a finaliser ends with its base's: a
// release that raises is logged and the base finalisers still run.
void RunFinalizer(void* object, void*)
{
    ManagedObject* managed = static_cast<ManagedObject*>(object);
    ManagedFinalizer previous = nullptr;
    for (ManagedClass* klass = managed->m_Class; klass; klass = klass->m_Parent)
    {
        ManagedFinalizer finalizer = klass->m_Finalizer;
        // A class that adds none inherits its parent's, which runs once.
        if (!finalizer || finalizer == previous)
            continue;
        previous = finalizer;
        try
        {
            finalizer(managed);
        }
        catch (const ManagedThrownException& thrown)
        {
            LogFinalizerFailure(klass, thrown.GetException());
        }
        catch (...)
        {
            LogFinalizerFailure(klass, nullptr);
        }
    }
    if (managed->m_Class->m_Destructor)
        managed->m_Class->m_Destructor(managed);
}
}

void ManagedGCRegisterFinalizer(ManagedObject* object)
{
    // Unordered: a finaliser may not rely on the objects it refers to being unfinalised,
    // but cycles of finalisable objects are still reclaimed.
    if (object)
        GC_register_finalizer_no_order(object, &RunFinalizer, nullptr, nullptr, nullptr);
}

int ManagedRunPendingFinalizers()
{
    ManagedGCInitialize();
    return GC_invoke_finalizers();
}

bool ManagedHasPendingFinalizers() { return GC_should_invoke_finalizers() != 0; }

int ManagedRunAllFinalizers()
{
    ManagedGCInitialize();
    // The unreachable first, in the order a collection finds them; then every instance still
    // held (by statics, handles or the stacks), whose native halves would otherwise outlive the
    // runtime.
    GC_gcollect();
    int ran = GC_invoke_finalizers();
    GC_finalize_all();
    return ran;
}

void ManagedGCCollect()
{
    ManagedGCInitialize();
    GC_gcollect();
}

uint64_t ManagedGCGetCollectionCount() { return GC_get_gc_no(); }

uint64_t ManagedGCGetHeapSize() { return GC_get_heap_size(); }

// Handles: [31..24] generation, [23..2] slot, [1..0] kind. Slots live in fixed chunks that
// never move, since weak slots are registered with the collector by address.
namespace
{
enum HandleKind : uint32_t
{
    kHandleFree = 0,
    kHandleStrong = 1,
    kHandlePinned = 2,
    kHandleWeak = 3,
};

constexpr uint32_t kChunkSize = 4096;
constexpr uint32_t kMaxSlots = 1u << 22;
constexpr uint32_t kMaxChunks = kMaxSlots / kChunkSize;

struct HandleChunk
{
    void** strong;                // scanned, never collected
    GC_hidden_pointer* weak;      // not scanned: the targets are disguised
    uint8_t generation[kChunkSize];
    uint8_t kind[kChunkSize];
};

struct HandleTable
{
    std::mutex mutex;
    HandleChunk* chunks[kMaxChunks];
    uint32_t slotCount = 0;
    dynamic_array<uint32_t> freeSlots{MemoryLabel::GarbageCollector};
};

HandleTable& Table()
{
    static HandleTable* s_Table = VELTO_NEW(HandleTable, MemoryLabel::GarbageCollector)();
    return *s_Table;
}

bool AllocateSlot(HandleTable& table, uint32_t& slot)
{
    if (!table.freeSlots.empty())
    {
        slot = table.freeSlots.back();
        table.freeSlots.pop_back();
        return true;
    }
    if (table.slotCount >= kMaxSlots)
        return false;
    slot = table.slotCount++;
    uint32_t chunkIndex = slot / kChunkSize;
    if (slot % kChunkSize == 0)
    {
        HandleChunk* chunk = VELTO_NEW(HandleChunk, MemoryLabel::GarbageCollector)();
        chunk->strong = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(kChunkSize * sizeof(void*)));
        chunk->weak = static_cast<GC_hidden_pointer*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(kChunkSize * sizeof(GC_hidden_pointer)));
        memset(chunk->strong, 0, kChunkSize * sizeof(void*));
        memset(chunk->weak, 0, kChunkSize * sizeof(GC_hidden_pointer));
        memset(chunk->generation, 1, sizeof(chunk->generation));
        memset(chunk->kind, 0, sizeof(chunk->kind));
        table.chunks[chunkIndex] = chunk;
    }
    return true;
}

ScriptingGCHandle NewHandle(ManagedObject* object, HandleKind kind)
{
    ManagedGCInitialize();
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t slot;
    if (!AllocateSlot(table, slot))
    {
        ErrorString("Managed handle table is full");
        return 0;
    }
    HandleChunk* chunk = table.chunks[slot / kChunkSize];
    uint32_t index = slot % kChunkSize;
    chunk->kind[index] = static_cast<uint8_t>(kind);
    if (kind == kHandleWeak)
    {
        chunk->weak[index] = object ? GC_HIDE_POINTER(object) : 0;
        // The link goes with the block holding the object (a coroutine's companion lies inside
        // its enumerator's).
        if (object)
        {
            void* block = GC_base(object);
            GC_GENERAL_REGISTER_DISAPPEARING_LINK(reinterpret_cast<void**>(&chunk->weak[index]), block ? block : object);
        }
    }
    else
        chunk->strong[index] = object;
    return (uint32_t(chunk->generation[index]) << 24) | (slot << 2) | kind;
}

// The chunk and index of a live handle, or null.
HandleChunk* Resolve(HandleTable& table, ScriptingGCHandle handle, uint32_t& index)
{
    uint32_t kind = handle & 3;
    uint32_t slot = (handle >> 2) & (kMaxSlots - 1);
    if (kind == kHandleFree || slot >= table.slotCount)
        return nullptr;
    HandleChunk* chunk = table.chunks[slot / kChunkSize];
    index = slot % kChunkSize;
    if (chunk->kind[index] != kind || chunk->generation[index] != (handle >> 24))
        return nullptr;
    return chunk;
}

void* RevealWeak(void* link)
{
    GC_hidden_pointer hidden = *static_cast<GC_hidden_pointer*>(link);
    return hidden ? GC_REVEAL_POINTER(hidden) : nullptr;
}
}

ScriptingGCHandle ManagedGCHandleNew(ManagedObject* object, bool pinned)
{
    return NewHandle(object, pinned ? kHandlePinned : kHandleStrong);
}

ScriptingGCHandle ManagedGCHandleNewWeak(ManagedObject* object) { return NewHandle(object, kHandleWeak); }

bool ManagedGCHandleIsWeak(ScriptingGCHandle handle) { return (handle & 3) == kHandleWeak; }

ManagedObject* ManagedGCHandleGetTarget(ScriptingGCHandle handle)
{
    if (!handle)
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index;
    HandleChunk* chunk = Resolve(table, handle, index);
    if (!chunk)
        return nullptr;
    if (chunk->kind[index] == kHandleWeak)
        return static_cast<ManagedObject*>(GC_call_with_alloc_lock(RevealWeak, &chunk->weak[index]));
    return static_cast<ManagedObject*>(chunk->strong[index]);
}

void ManagedGCHandleFree(ScriptingGCHandle handle)
{
    if (!handle)
        return;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index;
    HandleChunk* chunk = Resolve(table, handle, index);
    if (!chunk)
        return;
    if (chunk->kind[index] == kHandleWeak)
    {
        if (chunk->weak[index])
            GC_unregister_disappearing_link(reinterpret_cast<void**>(&chunk->weak[index]));
        chunk->weak[index] = 0;
    }
    chunk->strong[index] = nullptr;
    chunk->kind[index] = kHandleFree;
    uint8_t next = static_cast<uint8_t>(chunk->generation[index] + 1);
    chunk->generation[index] = next ? next : 1;
    table.freeSlots.push_back((handle >> 2) & (kMaxSlots - 1));
}

// The liveness walk follows the metadata's reference slots; objects whose references the
// metadata does not describe (coroutine enumerators with their frames) are scanned word by word.
struct ManagedLivenessState
{
    ManagedClass* filter;
    ManagedLivenessCallback callback;
    void* userData;
    std::unordered_set<const void*, std::hash<const void*>, std::equal_to<const void*>,
                       STLAllocator<const void*, MemoryLabel::GarbageCollector>>
        marked;
    std::unordered_set<const ManagedClass*, std::hash<const ManagedClass*>, std::equal_to<const ManagedClass*>,
                       STLAllocator<const ManagedClass*, MemoryLabel::GarbageCollector>>
        classes;
    dynamic_array<ManagedObject*> pending{MemoryLabel::GarbageCollector};
    dynamic_array<void*> opaque{MemoryLabel::GarbageCollector};
    ManagedObject* batch[64];
    int batchCount;
};

namespace
{
void Flush(ManagedLivenessState* state)
{
    if (state->batchCount > 0 && state->callback)
        state->callback(state->batch, state->batchCount, state->userData);
    state->batchCount = 0;
}

void Mark(ManagedLivenessState* state, ManagedObject* object)
{
    if (object && state->marked.insert(object).second)
        state->pending.push_back(object);
}

// A word that points at the start of a collector block: a managed object is marked, any
// other block (a coroutine frame) is scanned in turn.
void MarkWord(ManagedLivenessState* state, void* word)
{
    void* base = GC_base(word);
    if (!base)
        return;
    // A coroutine's companion lies inside its enumerator's block: it is marked as itself.
    size_t first, count;
    if (ManagedObject* companion = ManagedCoroutineCompanionSpan(base, first, count))
    {
        const size_t at = (static_cast<char*>(word) - static_cast<char*>(base)) / sizeof(void*);
        if (at >= first && at < first + count)
        {
            Mark(state, companion);
            return;
        }
    }
    if (state->marked.count(base))
        return;
    ManagedClass* klass = *static_cast<ManagedClass**>(base);
    if (state->classes.count(klass))
        Mark(state, static_cast<ManagedObject*>(base));
    else
    {
        state->marked.insert(base);
        state->opaque.push_back(base);
    }
}

void ScanBlock(ManagedLivenessState* state, void* base, size_t skip)
{
    size_t size = GC_size(base);
    void** words = static_cast<void**>(base);
    // An enumerator's companion is an object of its own, followed by its class's layout.
    size_t first, count;
    ManagedObject* companion = ManagedCoroutineCompanionSpan(base, first, count);
    for (size_t i = skip; i < size / sizeof(void*); ++i)
    {
        if (i == first && count)
        {
            i += count - 1;
            continue;
        }
        if (words[i])
            MarkWord(state, words[i]);
    }
    if (companion)
        Mark(state, companion);
}

void MarkValueReferences(ManagedLivenessState* state, ManagedClass* valueClass, char* value)
{
    for (int32_t offset : ManagedClassGetReferenceOffsets(valueClass))
        Mark(state, *reinterpret_cast<ManagedObject**>(value + offset));
}

void MarkChildren(ManagedLivenessState* state, ManagedObject* object)
{
    ManagedClass* klass = object->m_Class;
    if (klass->m_Flags & kManagedClassArray)
    {
        ManagedArray* array = static_cast<ManagedArray*>(object);
        ManagedClass* element = klass->m_ElementClass;
        if (ManagedClassIsReferenceType(element))
        {
            for (uint64_t i = 0; i < array->m_Length; ++i)
                Mark(state, static_cast<ManagedObject**>(array->Data())[i]);
        }
        else if (!(element->m_Flags & kManagedClassPrimitive) && !ManagedClassGetReferenceOffsets(element).empty())
        {
            int32_t size = element->m_ValueSize;
            for (uint64_t i = 0; i < array->m_Length; ++i)
                MarkValueReferences(state, element,
                                    static_cast<char*>(array->Data()) + i * size - kManagedObjectHeaderSize);
        }
        return;
    }
    if (klass->m_Flags & kManagedClassOpaque)
    {
        ScanBlock(state, object, 1);
        return;
    }
    MarkValueReferences(state, klass, reinterpret_cast<char*>(object));
}

void Drain(ManagedLivenessState* state)
{
    while (!state->pending.empty() || !state->opaque.empty())
    {
        if (!state->opaque.empty())
        {
            void* block = state->opaque.back();
            state->opaque.pop_back();
            ScanBlock(state, block, 0);
            continue;
        }
        ManagedObject* object = state->pending.back();
        state->pending.pop_back();
        if (!state->filter || ManagedClassIsSubclassOf(object->m_Class, state->filter))
        {
            state->batch[state->batchCount++] = object;
            if (state->batchCount == 64)
                Flush(state);
        }
        MarkChildren(state, object);
    }
    Flush(state);
}

void CollectClass(ManagedClass* klass, void* userData)
{
    static_cast<ManagedLivenessState*>(userData)->classes.insert(klass);
}

void MarkStatics(ManagedClass* klass, void* userData)
{
    ManagedLivenessState* state = static_cast<ManagedLivenessState*>(userData);
    for (ManagedField* field : klass->m_Fields)
    {
        if (!(field->m_Flags & kManagedFieldStatic) || !field->m_StaticAddress)
            continue;
        ManagedClass* type = field->m_Type->m_Class;
        if (ManagedClassIsReferenceType(type))
            Mark(state, *static_cast<ManagedObject**>(field->m_StaticAddress));
        else if (type->m_Flags & kManagedClassValueType)
            MarkValueReferences(state, type, static_cast<char*>(field->m_StaticAddress) - kManagedObjectHeaderSize);
    }
}
}

ManagedLivenessState* ManagedLivenessBegin(ManagedClass* filter, int expectedCount, ManagedLivenessCallback callback,
                                           void* userData)
{
    ManagedGCInitialize();
    ManagedLivenessState* state = VELTO_NEW(ManagedLivenessState, MemoryLabel::GarbageCollector)();
    state->filter = filter;
    state->callback = callback;
    state->userData = userData;
    state->batchCount = 0;
    int reserve = expectedCount < 1000 ? 1000 : expectedCount;
    state->marked.reserve(reserve);
    state->pending.reserve(reserve);
    ManagedForEachClass(CollectClass, state);
    // The walk holds raw pointers in memory the collector does not scan.
    GC_disable();
    return state;
}

void ManagedLivenessFromRoot(ManagedLivenessState* state, ManagedObject* root)
{
    if (!state)
        return;
    Mark(state, root);
    Drain(state);
}

void ManagedLivenessFromStatics(ManagedLivenessState* state)
{
    if (!state)
        return;
    ManagedForEachClass(MarkStatics, state);
    Drain(state);
}

void ManagedLivenessEnd(ManagedLivenessState* state)
{
    if (!state)
        return;
    GC_enable();
    VELTO_DELETE(state, MemoryLabel::GarbageCollector);
}

bool ManagedGCRegisterCurrentThread()
{
    ManagedGCInitialize();
    if (GC_thread_is_registered())
        return false;
    GC_stack_base base;
    if (GC_get_stack_base(&base) != GC_SUCCESS)
    {
        ErrorString("Could not find the stack of a thread attached to the managed runtime");
        return false;
    }
    return GC_register_my_thread(&base) == GC_SUCCESS;
}

void ManagedGCUnregisterCurrentThread()
{
    if (GC_thread_is_registered())
        GC_unregister_my_thread();
}
