// Tests of the general allocators: the default allocator and its ownership map, the TLSF
// fallback heap, the new/delete allocator and fixed-block pools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/FixedBlockPool.h"
#include "Runtime/Foundation/Memory/FixedBlockPoolAllocator.h"
#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"
#include "Runtime/Foundation/Memory/MemoryTestConsole.h"
#include "Runtime/Foundation/Memory/Tlsf.h"
#include "Runtime/Foundation/Memory/VeltoDefaultAllocator.h"

namespace
{
// Both aliases run on LowLevelAllocator as their source of system memory; RegionAllocator further
// down swaps in a fake heap to control which addresses come back.
typedef VeltoDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;

// A plain remainder instead of a bit mask, so it also holds for alignments that are no power of
// two, such as the 48 and 24 used below.
inline bool IsAligned(const void* p, uintptr_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }
}

TEST(VeltoDefaultAllocator, AlignedBlockIsOwnedUntilFreed)
{
    // A 64-byte alignment is more than the 16 bytes used in most of the tests here, so the user
    // pointer has to be placed with extra care inside its system block.
    DefaultAllocator allocator("test");
    char* p = static_cast<char*>(allocator.Allocate(100, 64));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(IsAligned(p, 64));
    EXPECT_EQ(100u, allocator.GetPtrSize(p));
    EXPECT_TRUE(allocator.Contains(p));
    // Ownership is recorded for the 16-byte granule a block starts in. The address 16 bytes
    // further on lies inside the block but in the next granule, so it is not taken for a block of
    // its own.
    EXPECT_FALSE(allocator.Contains(p + 16));
    allocator.Deallocate(p);
    EXPECT_FALSE(allocator.Contains(p));
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
}

// The free path answers from the region it saw last without a call; pointers elsewhere (the
// stack lies in another 4 GiB region than the heap) must still get the full answer.
TEST(VeltoDefaultAllocator, TryDeallocateAnswersForEveryKindOfPointer)
{
    DefaultAllocator allocator("test");
    void* small = allocator.Allocate(40, 16);
    void* large = allocator.Allocate(5000, 16);
    void* foreign = malloc(40);
    // The probe below points 16 bytes into this array, so the whole granule it falls in lies
    // within the array, whatever the array's own alignment.
    char onStack[64];
    // Null counts as freed: the caller gets true, and need not look for another owner, while the
    // counters stay as they are.
    EXPECT_TRUE(allocator.TryDeallocate(nullptr));
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    EXPECT_FALSE(allocator.TryDeallocate(onStack + 16));
    // An address in the middle of an owned block must be refused as well, since only the start of
    // a block can be freed.
    EXPECT_FALSE(allocator.TryDeallocate(static_cast<char*>(small) + 16));
    // Still two: neither the null nor the three refused pointers may have touched the counters.
    EXPECT_EQ(2, allocator.GetNumberOfAllocations());
    EXPECT_TRUE(allocator.TryDeallocate(small));
    EXPECT_TRUE(allocator.TryDeallocate(large));
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    // A cached block comes back for the next request of its class and is owned again.
    void* again = allocator.Allocate(40, 16);
    // Freeing cleared the ownership mark, so handing out the cached block has to set it again;
    // otherwise the TryDeallocate that follows would refuse it.
    EXPECT_TRUE(allocator.Contains(again));
    EXPECT_TRUE(allocator.TryDeallocate(again));
    free(foreign);
}

TEST(VeltoDefaultAllocator, CountersCountRequestsHeadersAndTables)
{
    DefaultAllocator allocator("test");
    void* p = allocator.Allocate(100, 16);
    EXPECT_EQ(1, allocator.GetNumberOfAllocations());
    EXPECT_EQ(100u, allocator.GetAllocatedMemorySize());
    // The 100 requested bytes plus 23 bytes of overhead for this block. The same 23 show up in the
    // bookkeeping figure, while the ownership tables are counted there alone and not as reserved.
    EXPECT_EQ(123u, allocator.GetReservedMemorySize());
    // One table per level on first use: 1,032 + 1,032 + 264 + 136 bytes.
    EXPECT_EQ(23u + 2464u, allocator.GetBookKeepingMemorySize());
    allocator.Deallocate(p);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    // The peak is a high-water mark and does not fall when the block goes.
    EXPECT_EQ(100u, allocator.GetPeakAllocatedMemorySize());
    // The emptied leaf is kept for reuse, and the upper tables stay.
    EXPECT_EQ(2464u, allocator.GetBookKeepingMemorySize());
    void* q = allocator.Allocate(100, 16);
    // The second block reuses the tables of the first: only its own 23 bytes are added to the
    // 2,464 already there.
    EXPECT_EQ(23u + 2464u, allocator.GetBookKeepingMemorySize());
    allocator.Deallocate(q);
}

TEST(VeltoDefaultAllocator, ReallocateKeepsContentsAcrossAlignments)
{
    DefaultAllocator allocator("test");
    // The order raises and lowers the alignment in turn, so the distance from system block to user
    // pointer can change in both directions. The 48 at the end is no power of two.
    const int32_t alignments[] = {16, 64, 32, 128, 16, 48};
    char* p = static_cast<char*>(allocator.Allocate(40, 16));
    for (int i = 0; i < 40; ++i)
        p[i] = char(i);
    uint64_t size = 40;
    for (int32_t alignment : alignments)
    {
        // The sizes run 1,040, 2,040 and so on up to 6,040, so each step grows the block.
        size += 1000;
        char* q = static_cast<char*>(allocator.Reallocate(p, size, alignment));
        ASSERT_NE(nullptr, q);
        EXPECT_TRUE(IsAligned(q, uint64_t(alignment)));
        EXPECT_EQ(size, allocator.GetPtrSize(q));
        // Only the first 40 bytes were ever written; what the growth added has no defined contents
        // and is not compared.
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(char(i), q[i]) << "alignment " << alignment;
        EXPECT_TRUE(allocator.Contains(q));
        p = q;
    }
    // Six resizes leave one live block: each must replace the old entry in the counters and not
    // add a second, and the byte count must equal the last size alone.
    EXPECT_EQ(1, allocator.GetNumberOfAllocations());
    EXPECT_EQ(size, allocator.GetAllocatedMemorySize());
    allocator.Deallocate(p);
}

// A block shrunk under a smaller alignment than it was made with keeps the padding it had.
TEST(VeltoDefaultAllocator, ShrinkingUnderASmallerAlignmentKeepsContents)
{
    DefaultAllocator allocator("test");
    // The padding needed for 256-byte alignment depends on where the system block happens to lie,
    // so several rounds give different paddings a chance to occur.
    for (int round = 0; round < 16; ++round)
    {
        char* p = static_cast<char*>(allocator.Allocate(1000, 256));
        ASSERT_NE(nullptr, p);
        // Multiplying by the odd number 7 makes the byte pattern repeat only every 256 bytes, so
        // contents displaced by a smaller distance are noticed. Adding the round tells this
        // round's bytes from those the last round left at the same address.
        for (int i = 0; i < 1000; ++i)
            p[i] = char(i * 7 + round);
        char* q = static_cast<char*>(allocator.Reallocate(p, 300, 16));
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(300u, allocator.GetPtrSize(q));
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(char(i * 7 + round), q[i]) << "round " << round << " byte " << i;
        allocator.Deallocate(q);
    }
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
}

// Threads that overflow their caches and free each other's blocks: every block stays owned until
// freed and the counters come back to zero once the threads are gone.
TEST(VeltoDefaultAllocator, ThreadsFreeingEachOthersBlocksKeepCountersAndOwnership)
{
    DefaultAllocator allocator("threads");
    constexpr int kThreads = 4;
    constexpr int kBlocks = 2000;
    // Each thread writes only its own row in the first phase and its own element of notOwned in
    // the second, so neither vector needs a lock. The rows have their full size from the start and
    // never reallocate.
    std::vector<std::vector<void*>> made(kThreads, std::vector<void*>(kBlocks));
    std::vector<int> notOwned(kThreads, 0);
    auto run = [&](int thread, bool freeNeighbours) {
        // A fixed seed for each thread, 1 to 4, gives the same sequence of sizes on every run;
        // only the interleaving of the threads varies.
        std::mt19937 random(uint32_t(thread + 1));
        if (!freeNeighbours)
        {
            // A window of live blocks, some freed on the thread that made them.
            for (int i = 0; i < kBlocks; ++i)
            {
                made[thread][i] = allocator.Allocate(1 + random() % 300, 16);
                // From the 65th block on, every third step frees the block made 64 steps earlier:
                // step 66 frees block 2, step 69 frees block 5. The slot is nulled so that the
                // second phase does not free it again.
                if (i >= 64 && i % 3 == 0)
                {
                    allocator.Deallocate(made[thread][i - 64]);
                    made[thread][i - 64] = nullptr;
                }
            }
            return;
        }
        // Only frees: the caches overflow and give back half at a time.
        for (void* p : made[(thread + 1) % kThreads])
        {
            if (!p)
                continue;
            // Asked before the free, while the block must still be owned. Misses are only counted
            // here and checked on the main thread after the join.
            notOwned[thread] += !allocator.Contains(p);
            allocator.Deallocate(p);
        }
    };
    // First all threads allocate, then all free. The join at the end of each pass is what lets a
    // thread read its neighbour's row in the second pass without a race.
    for (bool freeNeighbours : {false, true})
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(run, t, freeNeighbours);
        for (std::thread& thread : threads)
            thread.join();
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, notOwned[t]);
    // Read only after every thread has been joined, so no counter update is still under way and
    // the exact zeros can be expected.
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
}

TEST(AllocationOwnershipMap, RegionsPastTheFixedSlotsStayTracked)
{
    // The map is driven with made-up addresses. It only records them and never reads through them,
    // so nothing has to be mapped there.
    AllocationOwnershipMap map;
    // Below 4 GiB, then seven distinct 4 GiB regions; only four slots exist above 4 GiB.
    std::vector<uintptr_t> addresses = {0x1000};
    // Region 1 gives 0x100012340. The low part is a multiple of 16, so the address starts a
    // granule: adding 15 stays within it and adding 16 leaves it.
    for (uintptr_t region = 1; region <= 7; ++region)
        addresses.push_back((region << 32) | 0x12340);
    int extra = 0;
    for (uintptr_t a : addresses)
    {
        AllocationOwnershipMap::SetResult result = map.Set(reinterpret_cast<void*>(a));
        ASSERT_NE(AllocationOwnershipMap::kSetFailed, result);
        extra += result == AllocationOwnershipMap::kSetNewExtraRegion;
    }
    // Seven regions lie above 4 GiB and four find a fixed slot, so 7 - 4 = 3 report an extra
    // region. The address below 4 GiB takes none of those slots.
    EXPECT_EQ(3, extra);
    for (uintptr_t a : addresses)
    {
        EXPECT_TRUE(map.Test(reinterpret_cast<void*>(a)));
        EXPECT_FALSE(map.Test(reinterpret_cast<void*>(a + 16)));
        EXPECT_TRUE(map.Test(reinterpret_cast<void*>(a + 15))) << "same granule";
    }
    for (uintptr_t a : addresses)
    {
        map.Clear(reinterpret_cast<void*>(a));
        EXPECT_FALSE(map.Test(reinterpret_cast<void*>(a)));
    }
}

namespace
{
// A system heap whose blocks lie in eight distinct 4 GiB regions, one region per request in turn,
// as a sanitizer's heap spreads its size classes.
struct RegionHeap
{
    // Each region offers only its first 1 MiB; what matters is that the bases lie 4 GiB apart, not
    // that the regions are filled.
    enum { kRegions = 8, kRegionBytes = 1 << 20 };
    static inline char* s_Base[kRegions];
    static inline uint64_t s_Used[kRegions];
    static inline int s_Next = 0;

    // Maps all eight regions or none. Region 3 of the first start address would be 0x500300000000.
    // If any place is taken, the regions mapped so far are released and the second start is tried;
    // false means neither range was free.
    static bool Map()
    {
        const uintptr_t starts[] = {uintptr_t(0x500000000000), uintptr_t(0x7e9000000000)};
        for (uintptr_t start : starts)
        {
            int mapped = 0;
            for (; mapped < kRegions; ++mapped)
            {
                void* want = reinterpret_cast<void*>(start + (uintptr_t(mapped) << 32));
                void* got = mmap(want, kRegionBytes, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
                // MAP_FIXED_NOREPLACE refuses to replace an existing mapping, but a kernel that
                // does not know the flag treats the address as a mere hint and may map elsewhere.
                // The result is therefore compared with the wanted address, and a misplaced
                // mapping is given back.
                if (got != want)
                {
                    if (got != MAP_FAILED)
                        munmap(got, kRegionBytes);
                    break;
                }
                s_Base[mapped] = static_cast<char*>(got);
                s_Used[mapped] = 0;
            }
            if (mapped == kRegions)
                return true;
            for (int i = 0; i < mapped; ++i)
                munmap(s_Base[i], kRegionBytes);
        }
        return false;
    }
    static void Unmap()
    {
        // Poison marks are cleared before the pages go, so that a later mapping at the same
        // addresses does not inherit them.
        for (char* base : s_Base)
        {
            UnpoisonMemory(base, kRegionBytes);
            munmap(base, kRegionBytes);
        }
    }
    // Takes the regions in turn and only moves an offset forward: a first request of 100 bytes
    // returns the region's base and leaves the offset at 112, the next multiple of 16. The statics
    // have no lock, so this heap is for one thread.
    static void* Malloc(uint64_t size)
    {
        int region = s_Next++ % kRegions;
        uint64_t at = s_Used[region];
        if (at + size > kRegionBytes)
            return nullptr;
        s_Used[region] = (at + size + 15) & ~uint64_t(15);
        return s_Base[region] + at;
    }
    static void* Realloc(void*, uint64_t) { return nullptr; }
    // Nothing is reused; the memory comes back all at once in Unmap. Addresses therefore stay
    // distinct for the whole test.
    static void Free(void*) {}
};

typedef VeltoDefaultAllocator<RegionHeap> RegionAllocator;

// Console hook that allocates from the allocator whose region line it is printing.
struct AllocatingHook
{
    static inline RegionAllocator* s_Allocator = nullptr;
    static inline int s_RegionLines = 0;
    // Set while the hook's own request runs. If that request prints in turn, the inner call only
    // counts its line and does not allocate, which ends the recursion.
    static inline bool s_Nested = false;
    static inline bool s_NestedAllocationServed = true;

    static int Print(int, const char* format, va_list args)
    {
        char text[512];
        vsnprintf(text, sizeof(text), format, args);
        if (strstr(text, "Using memoryadresses from more that 16GB of memory"))
            ++s_RegionLines;
        if (s_Allocator && !s_Nested)
        {
            s_Nested = true;
            // A request made from inside the allocator's own logging: it would hang here if the
            // allocator printed while holding a non-recursive lock that Allocate needs.
            void* p = s_Allocator->Allocate(4000, 16);
            // Stays false after the first failure, so that a later success cannot hide it. It is
            // checked once the test has put the old hook back.
            s_NestedAllocationServed = s_NestedAllocationServed && p && s_Allocator->Contains(p);
            s_Allocator->Deallocate(p);
            s_Nested = false;
        }
        return 0;
    }
};
}

TEST(VeltoDefaultAllocator, HeapOverManyRegionsIsTrackedAndLoggedOnceWithoutReentry)
{
    // Without the chosen address ranges the test has nothing to show, so it is skipped instead of
    // failed.
    if (!RegionHeap::Map())
        GTEST_SKIP() << "could not map the test regions";
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&AllocatingHook::Print);
    std::vector<void*> blocks;
    {
        // The inner scope destroys the allocator before Unmap takes away the memory its blocks
        // came from.
        RegionAllocator allocator("regions");
        AllocatingHook::s_Allocator = &allocator;
        // Three rounds over the eight regions, small and large: four regions need more slots
        // than the map has above 4 GiB, and the hook's own requests land in new regions too.
        for (int i = 0; i < 3 * RegionHeap::kRegions; ++i)
        {
            void* p = allocator.Allocate(i % 2 ? 5000 : 48, 16);
            ASSERT_NE(nullptr, p);
            blocks.push_back(p);
        }
        // From here on the hook only counts lines. The pointer must also not outlive the allocator
        // it refers to.
        AllocatingHook::s_Allocator = nullptr;
        for (void* p : blocks)
            EXPECT_TRUE(allocator.Contains(p));
        // The hook frees each block it takes, so only the 24 blocks of the loop are left in the
        // count.
        EXPECT_EQ(int32_t(blocks.size()), allocator.GetNumberOfAllocations());
        for (void* p : blocks)
            allocator.Deallocate(p);
        EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
        EXPECT_FALSE(allocator.Contains(blocks[1]));
    }
    SetConsolePrintHook(previous);
    RegionHeap::Unmap();
    EXPECT_TRUE(AllocatingHook::s_NestedAllocationServed);
#if defined(VELTO_SANITIZER_BUILD)
    EXPECT_EQ(0, AllocatingHook::s_RegionLines);
#else
    // One line in all, although several regions go beyond the fixed slots: the message is given
    // once and not for every new region.
    EXPECT_EQ(1, AllocatingHook::s_RegionLines);
#endif
}

TEST(Tlsf, RefusesBlocksBelowTheMinimum)
{
    EXPECT_EQ(6576u, Tlsf::MinimumCreateSize());
    // 6,576 / 8 = 822 words; using 64-bit elements also gives the heap memory aligned to 8 bytes.
    std::vector<uint64_t> memory(6576 / 8);
    // The refusal is printed to standard output, so capturing has to begin before the call that
    // fails.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, Tlsf::Create(memory.data(), 6575));
    EXPECT_EQ("tlsf_create: Pool size must be at least 6576 bytes.\n", testing::internal::GetCapturedStdout());
    TlsfHandle heap = Tlsf::Create(memory.data(), 6576);
    ASSERT_NE(nullptr, heap);
    void* p = Tlsf::Malloc(heap, 24);
    EXPECT_NE(nullptr, p);
    // The smallest permitted heap has room for one minimal block only. The second request must
    // return null and leave the heap in order, as the check after the free confirms.
    EXPECT_EQ(nullptr, Tlsf::Malloc(heap, 24));
    Tlsf::Free(heap, p);
    EXPECT_EQ(0, Tlsf::Check(heap));
}

TEST(Tlsf, FreedNeighboursMergeBackIntoOneBlock)
{
    std::vector<uint64_t> memory(64 * 1024 / 8);
    TlsfHandle heap = Tlsf::Create(memory.data(), memory.size() * 8);
    ASSERT_NE(nullptr, heap);
    void* whole = Tlsf::Malloc(heap, 40000);
    ASSERT_NE(nullptr, whole);
    Tlsf::Free(heap, whole);
    void* parts[4];
    // The assignment sits inside the assertion, so each part is stored and tested in one step and
    // the test stops at the first failure.
    for (void*& part : parts)
        ASSERT_NE(nullptr, part = Tlsf::Malloc(heap, 10000));
    // Free in an order that merges with the previous, the next and both neighbours.
    for (int i : {1, 0, 3, 2})
        Tlsf::Free(heap, parts[i]);
    EXPECT_EQ(0, Tlsf::Check(heap));
    // Needs a complete merge: neither a piece of about 10,000 bytes nor the rest of the heap, less
    // than 25,536 bytes, could hold 40,000 by itself.
    void* again = Tlsf::Malloc(heap, 40000);
    EXPECT_EQ(whole, again);
}

TEST(DynamicHeapAllocator, LargeRequestsBypassPoolsAndEmptyPoolsAreReleased)
{
    // With a small-pool threshold of 0 no size counts as small, so every pool goes into the same
    // list.
    HeapAllocator heap(1024 * 1024, 0, true, "heap");
    // 300 KiB is more than a quarter of the 1 MiB pool size and no pool exists yet, so the request
    // gets a system block of its own and no pool is created for it.
    void* large = heap.Allocate(300 * 1024, 16);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(1, heap.GetLargeAllocationCount());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_EQ(300u * 1024, heap.GetPtrSize(large));

    void* pooled = heap.Allocate(100 * 1024, 16);
    ASSERT_NE(nullptr, pooled);
    EXPECT_EQ(1, heap.GetPoolCount());
    // The pool counts in full, 1,048,576 bytes, although only 100 KiB of it are used; the large
    // block adds its 307,200 requested bytes.
    EXPECT_EQ(1024u * 1024 + 300 * 1024, heap.GetReservedMemorySize());
    EXPECT_TRUE(heap.Contains(pooled));

    heap.Deallocate(pooled);
    EXPECT_EQ(0, heap.GetPoolCount());
    // The address is only compared with the ranges of known pools and the recorded large blocks,
    // never read, so asking about memory already returned is harmless here.
    EXPECT_FALSE(heap.TryDeallocate(pooled));
    heap.Deallocate(large);
    EXPECT_EQ(0, heap.GetLargeAllocationCount());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, RandomWorkloadKeepsContentsAndIntegrity)
{
    // Pools of 256 KiB with a threshold of 1,024 bring both pool lists into use. A request of 64
    // KiB or more may not open a pool, so the biggest ones also reach the large-block path.
    HeapAllocator heap(256 * 1024, 1024, true, "heap");
    std::mt19937 random(1234);
    struct Live
    {
        unsigned char* p;
        uint64_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    // 8 takes the plain TLSF path, the larger ones the aligned path, and 24 is there as an
    // alignment that is no power of two.
    const int32_t alignments[] = {8, 16, 24, 32, 64, 256};
    auto check = [](const Live& l) {
        for (uint64_t i = 0; i < l.size; ++i)
            if (l.p[i] != l.fill)
                return false;
        return true;
    };
    for (int step = 0; step < 4000; ++step)
    {
        uint32_t action = random() % 10;
        // Five actions in ten allocate, three free and two resize, so the number of live blocks
        // tends to grow. With nothing live there is only allocation to choose, which also keeps
        // the remainders by live.size() below from dividing by zero.
        if (action < 5 || live.empty())
        {
            uint64_t size = 1 + random() % (random() % 8 == 0 ? 90000 : 600);
            int32_t alignment = alignments[random() % 6];
            unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, alignment));
            ASSERT_NE(nullptr, p);
            ASSERT_TRUE(IsAligned(p, uint64_t(alignment)));
            unsigned char fill = static_cast<unsigned char>(random());
            memset(p, fill, size);
            live.push_back({p, size, fill});
        }
        else if (action < 8)
        {
            size_t index = random() % live.size();
            ASSERT_TRUE(check(live[index]));
            heap.Deallocate(live[index].p);
            // The last entry fills the gap, which avoids shifting the rest; the order of the
            // entries does not matter.
            live[index] = live.back();
            live.pop_back();
        }
        else
        {
            Live& l = live[random() % live.size()];
            ASSERT_TRUE(check(l));
            uint64_t size = 1 + random() % 5000;
            unsigned char* p = static_cast<unsigned char*>(heap.Reallocate(l.p, size, 16));
            ASSERT_NE(nullptr, p);
            // Only the shorter of the old and new sizes is preserved. The whole block is then
            // filled again, because bytes gained by growing have no defined contents.
            for (uint64_t i = 0; i < (size < l.size ? size : l.size); ++i)
                ASSERT_EQ(l.fill, p[i]);
            memset(p, l.fill, size);
            l.p = p;
            l.size = size;
        }
    }
    // Checked while blocks are still live: once all are freed no pool is left to check.
    EXPECT_TRUE(heap.CheckIntegrity());
    for (const Live& l : live)
    {
        ASSERT_TRUE(check(l));
        heap.Deallocate(l.p);
    }
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
}

TEST(IphoneNewLabelAllocator, OwnsOnlyItsBlocks)
{
    IphoneNewLabelAllocator allocator;
    EXPECT_STREQ("IOS new_delete", allocator.GetName());
    char* p = static_cast<char*>(allocator.Allocate(50, 16));
    void* foreign = malloc(50);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    // At least 50, not exactly 50: the reported size may be larger than the request.
    EXPECT_GE(allocator.GetPtrSize(p), 50u);
    // Seven characters and the terminating zero, so the string comparison after the move also ends
    // where it should.
    memcpy(p, "keep me", 8);
    char* q = static_cast<char*>(allocator.Reallocate(p, 5000, 64));
    ASSERT_NE(nullptr, q);
    EXPECT_TRUE(IsAligned(q, 64));
    EXPECT_STREQ("keep me", q);
    EXPECT_TRUE(allocator.Contains(q));
    EXPECT_TRUE(allocator.TryDeallocate(q));
    EXPECT_FALSE(allocator.Contains(q));
    free(foreign);
}

TEST(FixedBlockPool, SizesAreRoundedAndFreedBlocksComeBackFirst)
{
    FixedBlockPool pool(4, 5000, MemoryLabel::PoolAlloc);
    // A block size of 4 is raised to 8 and a bubble size of 5,000 to 8,192, which gives 8,192 / 8
    // = 1,024 blocks per bubble.
    EXPECT_EQ(8u, pool.GetBlockSize());
    EXPECT_EQ(8192u, pool.GetBubbleSize());
    EXPECT_EQ(1024u, pool.GetBlocksPerBubble());

    void* a = pool.Allocate();
    void* b = pool.Allocate(8);
    EXPECT_NE(a, b);
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Last freed, first handed out: b went back after a, so b comes first.
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());

    // Created before the refused request, so that the message is collected here. One byte over the
    // block size is enough to be refused.
    MemoryTestConsole console;
    EXPECT_EQ(nullptr, pool.Allocate(9));
    EXPECT_NE(std::string::npos, console.Output().find("requested larger amount than block size! requested: 9, blocksize: 8"));
}

TEST(FixedBlockPool, ContainsTheBlocksOfEveryBubbleAndNothingElse)
{
    FixedBlockPool pool(1024, 4096, MemoryLabel::PoolAlloc);
    std::vector<char*> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate()));
    // 4,096 / 1,024 = 4 blocks per bubble, so twelve blocks fill exactly three.
    EXPECT_EQ(3u, pool.GetBubbleCount());
    for (char* block : blocks)
    {
        EXPECT_TRUE(pool.Contains(block));
        // The last byte of a block belongs to the pool as well: unlike the ownership map, the pool
        // answers for addresses inside a block.
        EXPECT_TRUE(pool.Contains(block + 1023));
    }
    int local = 0;
    EXPECT_FALSE(pool.Contains(&local));
    EXPECT_FALSE(pool.Contains(nullptr));
    void* foreign = malloc(64);
    EXPECT_FALSE(pool.Contains(foreign));
    free(foreign);
}

TEST(FixedBlockPoolAllocator, NodesComeBackFromThePoolAndBucketArraysFromTheHeap)
{
    // Never defined, since it serves only as a type argument.
    struct Tag;
    std::unordered_set<int, std::hash<int>, std::equal_to<int>, FixedBlockPoolAllocator<int, Tag>> set;
    for (int i = 0; i < 1000; ++i)
        set.insert(i);
    // Kept as a bare address. After the erase it is only compared, never read, until the new
    // element is found in the same place.
    const int* node = &*set.find(500);
    set.erase(500);
    // The freed node is the first one handed out again; the rehashes' bucket arrays were
    // many-element requests, which the pool would have refused.
    set.insert(5000);
    EXPECT_EQ(node, &*set.find(5000));
    EXPECT_EQ(1000u, set.size());
    // Walks all the original keys, so a link damaged by reusing the node would show up as a
    // missing neighbour; only 500 may be absent.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(i != 500, set.count(i) == 1) << i;
}

TEST(FixedBlockPool, GrowsByBubblesOnlyWhenAllowed)
{
    FixedBlockPool pool(1024, 4096, MemoryLabel::PoolAlloc);
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // Compares every pair, so a block handed out twice is found even when the two requests were
    // not consecutive.
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j)
            EXPECT_NE(blocks[i], blocks[j]);
    // The first bubble is used up by its four blocks, so the fifth request needs a new one. It
    // returns null while growth is off and succeeds once growth is allowed again.
    pool.SetMayGrow(false);
    EXPECT_EQ(nullptr, pool.Allocate());
    pool.SetMayGrow(true);
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(2u, pool.GetBubbleCount());
}
