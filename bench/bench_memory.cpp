// Benchmarks of labelled allocation against the system heap and mimalloc, and of temporary memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"

#include <dlfcn.h>

namespace
{
// Total pairs per run. The four-thread runs give each thread a quarter, 2,500,000, so the total
// stays the same.
constexpr int64_t kPairs = 10000000;
// Must be a power of two, since the loops wrap their index with & (kSizeCount - 1): 4096 & 4095 is
// 0.
constexpr int kSizeCount = 4096;

// Sizes from 16 to 256 bytes, drawn once so every allocator sees the same sequence.
const std::vector<uint32_t>& Sizes()
{
    // Built on the first call. The benchmarks call Sizes() before their loops, so drawing the
    // sizes is not timed.
    static const std::vector<uint32_t> sizes = [] {
        std::mt19937 random(42);
        std::vector<uint32_t> s(kSizeCount);
        // The remainder runs from 0 to 240, which gives 16 to 256 with both ends included.
        for (uint32_t& size : s)
            size = 16 + random() % 241;
        return s;
    }();
    return sizes;
}

// The engine's allocators exist before any benchmark runs, as after engine start-up.
struct StartMemoryManager
{
    StartMemoryManager() { GetMemoryManager().ThreadInitialize(0); }
} g_StartMemoryManager;

// The heap types share one shape, a static Allocate and Free, which the benchmark templates call
// directly, with no virtual call added to the cost.
struct SystemHeap
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* p) { free(p); }
};

// A block must be freed with the label it was allocated with, so each of these types fixes one
// label for both calls.
struct Labelled
{
    static void* Allocate(size_t size) { return AllocateWithLabel(size, 16, MemoryLabel::Default); }
    static void Free(void* p) { FreeWithLabel(p, MemoryLabel::Default); }
};

struct LabelledNewDelete
{
    static void* Allocate(size_t size) { return AllocateWithLabel(size, 16, MemoryLabel::NewDelete); }
    static void Free(void* p) { FreeWithLabel(p, MemoryLabel::NewDelete); }
};

struct TempJob
{
    static void* Allocate(size_t size) { return AllocateWithLabel(size, 16, MemoryLabel::TempJobAlloc); }
    static void Free(void* p) { FreeWithLabel(p, MemoryLabel::TempJobAlloc); }
};

// Loaded privately, so the system heap stays the process's malloc.
struct Mimalloc
{
    typedef void* (*MallocFunction)(size_t);
    typedef void (*FreeFunction)(void*);
    // Null until Load() finds the library; Allocate and Free call through these pointers without a
    // test.
    static MallocFunction s_Malloc;
    static FreeFunction s_Free;
    static bool Load()
    {
        if (s_Malloc)
            return true;
        // The library is left open because the function pointers lead into it and later benchmarks
        // use them.
        void* library = dlopen(VELTO_BENCH_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        s_Malloc = reinterpret_cast<MallocFunction>(dlsym(library, "mi_malloc"));
        s_Free = reinterpret_cast<FreeFunction>(dlsym(library, "mi_free"));
        // The system-heap figures are only fair while malloc is still the C library's.
        typedef bool (*RedirectedFunction)();
        // The symbol is optional: when the library lacks it, the pointer is null and the test is
        // passed over.
        RedirectedFunction redirected = reinterpret_cast<RedirectedFunction>(dlsym(library, "mi_is_redirected"));
        if (redirected && redirected())
            return false;
        return s_Malloc && s_Free;
    }
    static void* Allocate(size_t size) { return s_Malloc(size); }
    static void Free(void* p) { s_Free(p); }
};
Mimalloc::MallocFunction Mimalloc::s_Malloc = nullptr;
Mimalloc::FreeFunction Mimalloc::s_Free = nullptr;

// Allocate and free at once: the cost of one pair.
template<typename Heap>
void Pairs(benchmark::State& state)
{
    const std::vector<uint32_t>& sizes = Sizes();
    // Threads 0 to 3 start at entries 0, 97, 194 and 291, so they do not ask for the same sizes in
    // step.
    uint32_t i = uint32_t(state.thread_index()) * 97;
    for (auto _ : state)
    {
        void* p = Heap::Allocate(sizes[i++ & (kSizeCount - 1)]);
        // Makes the pointer count as used; otherwise the compiler may remove a malloc and free
        // pair altogether.
        benchmark::DoNotOptimize(p);
        Heap::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// A window of 1,024 live blocks, the oldest replaced each step: frees land on older memory.
template<typename Heap>
void Window(benchmark::State& state)
{
    const std::vector<uint32_t>& sizes = Sizes();
    // The slots start null, so the first 1,024 steps free a null pointer; a heap used here must
    // accept that.
    std::vector<void*> live(1024, nullptr);
    uint32_t i = uint32_t(state.thread_index()) * 97;
    for (auto _ : state)
    {
        // The slot comes round again after 1,024 steps, so a block stored at step 5 is freed at
        // step 1,029.
        void*& slot = live[i & 1023];
        Heap::Free(slot);
        // The increment belongs to this line: the slot above and the size here must use the same
        // i.
        slot = Heap::Allocate(sizes[i++ & (kSizeCount - 1)]);
        benchmark::DoNotOptimize(slot);
    }
    // Releases the last blocks outside the timed loop, on the thread that allocated them.
    for (void* p : live)
        Heap::Free(p);
    state.SetItemsProcessed(state.iterations());
}

// Gives each heap the same four runs, one and four threads for both patterns. Real time is used so
// that the threaded rows show elapsed time, not summed processor time.
#define VELTO_HEAP_BENCHMARKS(Heap)                                                                  \
    BENCHMARK_TEMPLATE(Pairs, Heap)->Iterations(kPairs)->UseRealTime();                             \
    BENCHMARK_TEMPLATE(Pairs, Heap)->Iterations(kPairs / 4)->Threads(4)->UseRealTime();             \
    BENCHMARK_TEMPLATE(Window, Heap)->Iterations(kPairs)->UseRealTime();                            \
    BENCHMARK_TEMPLATE(Window, Heap)->Iterations(kPairs / 4)->Threads(4)->UseRealTime();

VELTO_HEAP_BENCHMARKS(SystemHeap)
VELTO_HEAP_BENCHMARKS(Labelled)
VELTO_HEAP_BENCHMARKS(LabelledNewDelete)
VELTO_HEAP_BENCHMARKS(TempJob)

template<typename Heap>
void MimallocPairs(benchmark::State& state)
{
    if (!Mimalloc::Load())
    {
        // Marks the run as failed but does not leave the function, so the return is needed to keep
        // the null pointers from being called.
        state.SkipWithError("libmimalloc could not be loaded, or it replaced malloc");
        return;
    }
    Pairs<Heap>(state);
}
template<typename Heap>
void MimallocWindow(benchmark::State& state)
{
    if (!Mimalloc::Load())
    {
        state.SkipWithError("libmimalloc could not be loaded, or it replaced malloc");
        return;
    }
    Window<Heap>(state);
}
BENCHMARK_TEMPLATE(MimallocPairs, Mimalloc)->Iterations(kPairs)->UseRealTime();
BENCHMARK_TEMPLATE(MimallocPairs, Mimalloc)->Iterations(kPairs / 4)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(MimallocWindow, Mimalloc)->Iterations(kPairs)->UseRealTime();
BENCHMARK_TEMPLATE(MimallocWindow, Mimalloc)->Iterations(kPairs / 4)->Threads(4)->UseRealTime();

// Temporary memory through the manager: the main thread's stack allocator.
void TempAllocPairs(benchmark::State& state)
{
    const std::vector<uint32_t>& sizes = Sizes();
    uint32_t i = 0;
    for (auto _ : state)
    {
        // Each block is freed before the next is taken, the last-in, first-out order that suits a
        // stack.
        void* p = AllocateWithLabel(sizes[i++ & (kSizeCount - 1)], 16, MemoryLabel::TempAlloc);
        benchmark::DoNotOptimize(p);
        FreeWithLabel(p, MemoryLabel::TempAlloc);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TempAllocPairs)->Iterations(kPairs);

// The stack allocator on its own: the pointer bump and its release.
void StackAllocatorPairs(benchmark::State& state)
{
    // At most one block of up to 256 bytes is live at a time, so one mebibyte is never used up.
    StackAllocator stack(1024 * 1024, "bench");
    const std::vector<uint32_t>& sizes = Sizes();
    uint32_t i = 0;
    for (auto _ : state)
    {
        void* p = stack.Allocate(sizes[i++ & (kSizeCount - 1)], 16);
        benchmark::DoNotOptimize(p);
        stack.Deallocate(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StackAllocatorPairs)->Iterations(kPairs);
}
