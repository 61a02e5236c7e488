// Tests of the temporary-memory allocators: the stack allocator with overflow and regrowth,
// the linear job allocator and its block switching, and the per-thread front.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/MemoryTestConsole.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Memory/VeltoDefaultAllocator.h"

namespace
{
typedef VeltoDefaultAllocator<LowLevelAllocator> DefaultAllocator;

// Members are built in declaration order and destroyed in reverse, so overflow outlives stack and
// the pointer that stack was given stays valid throughout. The 64 KiB block is small enough for a
// single large request to miss it.
struct StackAllocatorWithOverflow : ::testing::Test
{
    DefaultAllocator overflow{"overflow"};
    StackAllocator stack{64 * 1024, "stack"};
    StackAllocatorWithOverflow() { stack.SetOverflowAllocator(&overflow); }
};
}

TEST_F(StackAllocatorWithOverflow, OutOfOrderFreesAreReclaimedWhenTheTopPassesThem)
{
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    char* c = static_cast<char*>(stack.Allocate(100, 16));
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // b lies under c, so its free lowers the count from 3 to 2 at once, but its space can only
    // come back when the top moves down past it.
    stack.Deallocate(b);
    EXPECT_EQ(2, stack.GetNumberOfAllocations());
    stack.Deallocate(c);
    // The top fell back to a, so the next block lands where b was.
    EXPECT_EQ(b, stack.Allocate(100, 16));
    // Two live requests of 100 bytes, a and the new one at b. The size counts requested bytes,
    // without headers or padding.
    EXPECT_EQ(200u, stack.GetAllocatedMemorySize());
}

TEST_F(StackAllocatorWithOverflow, AlignmentAndHeaderSpace)
{
    // 12 and 24 are not powers of two, so rounding by a bit mask would fail here. That is also why
    // the check below uses a remainder.
    const int32_t alignments[] = {1, 12, 16, 24, 32, 64, 4096};
    for (int32_t alignment : alignments)
    {
        void* p = stack.Allocate(10, alignment);
        ASSERT_TRUE(stack.InBlock(p));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % uint64_t(alignment));
        EXPECT_EQ(10u, stack.GetPtrSize(p));
    }
}

TEST_F(StackAllocatorWithOverflow, OverflowGoesElsewhereAndRegrowsTheBlockWhenIdle)
{
    // This small request stays live to keep the stack from being idle after the big one is freed.
    void* inBlock = stack.Allocate(1000, 16);
    void* big = stack.Allocate(100 * 1024, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_FALSE(stack.InBlock(big));
    // InBlock asks about the stack's own block only, while Contains also covers memory that the
    // stack obtained from its overflow allocator.
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_TRUE(overflow.Contains(big));
    EXPECT_EQ(int64_t(100 * 1024), stack.GetOverflowBytes());

    // Nothing changes while memory is live.
    stack.FrameUpkeep(false);
    EXPECT_EQ(64u * 1024, stack.GetBlockSize());
    stack.Deallocate(big);
    EXPECT_EQ(0, overflow.GetNumberOfAllocations());
    // The overflow is gone, but inBlock still points into the block, so replacing the block now
    // would leave that pointer dangling.
    stack.FrameUpkeep(false);
    EXPECT_EQ(64u * 1024, stack.GetBlockSize());
    stack.Deallocate(inBlock);
    stack.FrameUpkeep(false);
    // The block has to hold the old 64 KiB plus the 100 KiB that overflowed. Doubling gives 128
    // KiB, which is below 164 KiB, and then 256 KiB.
    EXPECT_EQ(256u * 1024, stack.GetBlockSize());
    EXPECT_EQ(256u * 1024, stack.GetReservedMemorySize());
    EXPECT_TRUE(stack.InBlock(stack.Allocate(100 * 1024, 16)));
}

TEST(StackAllocator, GrownBlockSizeDoublesToTwoMegabytesThenStepsByOne)
{
    const uint64_t KiB = 1024, MiB = 1024 * 1024;
    // Each row holds the block size, the overflow bytes and the expected new size. 1 MiB plus 1
    // MiB and a byte needs just over 2 MiB, so it becomes 3 MiB rather than 4; 2 MiB plus 5 MiB is
    // exactly 7 MiB and gets no extra step.
    const uint64_t cases[][3] = {
        {64 * KiB, 100 * KiB, 256 * KiB}, {64 * KiB, 1, 128 * KiB}, {MiB, 1, 2 * MiB},
        {MiB, MiB + 1, 3 * MiB},          {2 * MiB, 5 * MiB, 7 * MiB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[2], StackAllocator::GrownBlockSize(c[0], c[1])) << c[0] << " + " << c[1];
}

TEST_F(StackAllocatorWithOverflow, ReallocateInPlaceOrByMoving)
{
    char* a = static_cast<char*>(stack.Allocate(64, 16));
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    memcpy(a, "first", 6);
    memcpy(top, "second", 7);
    // Nothing lies above the last request, so it can grow where it is.
    EXPECT_EQ(top, stack.Reallocate(top, 4000, 16));
    EXPECT_EQ(4000u, stack.GetPtrSize(top));
    // Shrinking needs no room, so it works in place even with top above.
    EXPECT_EQ(a, stack.Reallocate(a, 32, 16));

    // Growing a to 500 bytes would run into top, so the contents have to move above it and a's old
    // place becomes a hole.
    char* moved = static_cast<char*>(stack.Reallocate(a, 500, 16));
    EXPECT_NE(a, moved);
    EXPECT_STREQ("first", moved);
    // 200 KiB exceeds the whole block, so this move leaves the stack for the overflow allocator
    // and must still carry the text along.
    char* out = static_cast<char*>(stack.Reallocate(moved, 200 * 1024, 16));
    ASSERT_NE(nullptr, out);
    EXPECT_FALSE(stack.InBlock(out));
    EXPECT_STREQ("first", out);
    stack.Deallocate(out);
    // Freeing top lets the stack fall past the holes left by a and moved, which is why it ends up
    // empty without further frees.
    stack.Deallocate(top);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(0, overflow.GetNumberOfAllocations());
}

TEST_F(StackAllocatorWithOverflow, ForeignPointersAreNotClaimed)
{
    void* foreign = AllocateWithLabel(32, 16, MemoryLabel::Default);
    stack.Allocate(16, 16);
    EXPECT_FALSE(stack.Contains(foreign));
    // A refusal must leave the memory untouched, because the test still owns it and frees it
    // through its label below.
    EXPECT_FALSE(stack.TryDeallocate(foreign));
    EXPECT_EQ(0, overflow.GetNumberOfAllocations());
    FreeWithLabel(foreign, MemoryLabel::Default);
}

TEST(ThreadsafeLinearAllocator, FullBlocksOverflowUntilOneEmpties)
{
    ThreadsafeLinearAllocator linear(256 * 1024, 64, "linear");
    std::vector<void*> blocks;
    // A request of 200 KiB fills most of a 256 KiB block, so no two share one: 64 requests use up
    // all 64 blocks and the 65th has to overflow. At this size they exceed the lane limit of 32
    // KiB and take the shared path.
    for (int i = 0; i < 65; ++i)
        blocks.push_back(linear.Allocate(200 * 1024, 16));
    EXPECT_EQ(64, linear.GetBlockCount());
    EXPECT_EQ(1, linear.GetOverflowCount());
    EXPECT_EQ(-1, linear.GetCurrentBlock());
    EXPECT_TRUE(linear.Contains(blocks[64]));
    EXPECT_EQ(200u * 1024, linear.GetPtrSize(blocks[64]));
    // Even a tiny request overflows now: its lane finds no idle block to take, and there is no
    // current block for the shared path to try.
    void* another = linear.Allocate(16, 16);
    EXPECT_EQ(2, linear.GetOverflowCount());

    linear.Deallocate(another);
    // The first block to reach a count of 0 while no block is current is made current again by
    // ReleaseLive, so allocation can resume without a call to SwitchBlocks.
    for (void* p : blocks)
        linear.Deallocate(p);
    EXPECT_EQ(0, linear.GetOverflowCount());
    EXPECT_NE(-1, linear.GetCurrentBlock());
    void* reused = linear.Allocate(200 * 1024, 16);
    EXPECT_EQ(0, linear.GetOverflowCount());
    EXPECT_EQ(64, linear.GetBlockCount());
    EXPECT_TRUE(linear.Contains(reused));
    linear.Deallocate(reused);
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    // Emptied blocks are kept for reuse, so the reserved size stays at 64 blocks although nothing
    // is allocated.
    EXPECT_EQ(64u * 256 * 1024, linear.GetReservedMemorySize());
}

TEST(ThreadsafeLinearAllocator, RequestsThatCannotFitABlockOverflow)
{
    ThreadsafeLinearAllocator linear(4096, 4, "linear");
    // Header and alignment room: size + alignment + 15 must stay below the block size.
    void* fits = linear.Allocate(4096 - 16 - 15 - 1, 16);
    // 4065 + 16 + 15 is exactly 4096, which fails the strict comparison with the block size; the
    // request before it comes to 4095 and is served from the block.
    void* over = linear.Allocate(4096 - 16 - 15, 16);
    EXPECT_EQ(1, linear.GetOverflowCount());
    EXPECT_EQ(1, linear.GetBlockCount());
    // 10 + 256 + 15 is 281, within the lane limit of 4096 / 8 = 512, so this request and the next
    // come from the thread's own block rather than the shared one.
    char* aligned = static_cast<char*>(linear.Allocate(10, 256));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned) % 256);
    char* odd = static_cast<char*>(linear.Allocate(10, 24));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(odd) % 24);
    linear.Deallocate(odd);
    linear.Deallocate(fits);
    linear.Deallocate(over);
    linear.Deallocate(aligned);
    EXPECT_EQ(0, linear.GetOverflowCount());
}

TEST(ThreadsafeLinearAllocator, DoubleAndForeignFreesAreRefused)
{
    ThreadsafeLinearAllocator linear(64 * 1024, 2, "linear");
    void* p = linear.Allocate(100, 16);
    void* q = linear.Allocate(100, 16);
    linear.Deallocate(p);
    MemoryTestConsole console;
    linear.Deallocate(p);
    EXPECT_NE(std::string::npos, console.Output().find("Job-temporary memory freed twice"));
    // The double free did not take q's block away: it is still the current block.
    void* r = linear.Allocate(100, 16);
    // Had the second free been counted, the lane's pending count would have dropped from 1 to 0
    // and its cursor gone back to the start, placing r at p's address, below q.
    EXPECT_GT(r, q);
    linear.Deallocate(q);
    linear.Deallocate(r);

    // A block of another allocator reaches its owner instead of being lost.
    BaseAllocator* owner = GetMemoryManager().GetAllocator(MemoryLabel::BaseObject);
    // Taken before the foreign allocation, so an equal count afterwards proves that the block
    // really went back to its owner.
    int32_t before = owner->GetNumberOfAllocations();
    void* foreign = AllocateWithLabel(64, 16, MemoryLabel::BaseObject);
    EXPECT_FALSE(linear.Contains(foreign));
    linear.Deallocate(foreign);
    EXPECT_EQ(before, owner->GetNumberOfAllocations());
    EXPECT_NE(std::string::npos, console.Output().find("was not allocated by ALLOC_TEMP_JOB"));
}

// Threads fill memory with a known byte and swap it through a shared pool, so many blocks are
// freed by a thread other than the one that allocated them. Two requests that overlapped, or a
// block reused too early, would show up as a wrong byte.
TEST(ThreadsafeLinearAllocator, ThreadsAllocateAndFreeEachOthersMemory)
{
    ThreadsafeLinearAllocator linear(64 * 1024, 8, "linear");
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::mutex handoverMutex;
    std::vector<std::pair<unsigned char*, int>> handover;
    std::atomic<int> corrupt{0};

    // The bytes must be checked before the free, since another thread may be handed them right
    // after it. The break counts a damaged request once, however many bytes are wrong.
    auto verifyAndFree = [&](unsigned char* p, int fill) {
        uint64_t size = linear.GetPtrSize(p);
        for (uint64_t i = 0; i < size; ++i)
            if (p[i] != (unsigned char)fill)
            {
                corrupt.fetch_add(1);
                break;
            }
        linear.Deallocate(p);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int i = 0; i < kRounds; ++i)
            {
                // Sizes run from 1 to 2000 and alignments are 16, 32 or 64, so every request is
                // under the lane limit of 8 KiB.
                uint64_t size = 1 + random() % 2000;
                unsigned char* p = static_cast<unsigned char*>(linear.Allocate(size, 16 << (random() % 3)));
                int fill = int(random() & 0xFF);
                // The fill is complete before the pointer enters the pool; the mutex then makes
                // these bytes visible to whichever thread takes it out.
                memset(p, fill, size);
                std::pair<unsigned char*, int> other{nullptr, 0};
                {
                    std::lock_guard<std::mutex> lock(handoverMutex);
                    handover.push_back({p, fill});
                    // The pool settles at 64 entries: the 65th push makes the thread take a random
                    // one out, filling the gap with the last entry.
                    if (handover.size() > 64)
                    {
                        size_t index = random() % handover.size();
                        other = handover[index];
                        handover[index] = handover.back();
                        handover.pop_back();
                    }
                }
                // Done outside the lock, so that frees run at the same time as the other threads'
                // allocations and frees.
                if (other.first)
                    verifyAndFree(other.first, other.second);
            }
        });
    }
    // Joining also waits for the thread-exit handler, which replaces the bias in each lane's
    // blocks with the real count. Without that the frees below could not bring the blocks to 0.
    for (std::thread& thread : threads)
        thread.join();
    for (auto& entry : handover)
        verifyAndFree(entry.first, entry.second);
    EXPECT_EQ(0, corrupt.load());
    // This counter falls again when an overflow request is freed, so 0 means that none is
    // outstanding, not that none ever happened.
    EXPECT_EQ(0, linear.GetOverflowCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    EXPECT_NE(-1, linear.GetCurrentBlock());
}

TEST(ThreadsafeLinearAllocator, SmallRequestsReuseTheThreadsBlockAndEndingThreadsLetItGo)
{
    ThreadsafeLinearAllocator linear(64 * 1024, 4, "linear");
    // Freed pairs on one thread leave room for the next: no new block, no overflow.
    for (int i = 0; i < 100000; ++i)
    {
        void* p = linear.Allocate(200, 16);
        ASSERT_NE(nullptr, p);
        linear.Deallocate(p);
    }
    // One block is the shared current one made by the constructor, the other belongs to this
    // thread's lane. Each free leaves the lane without requests and resets its cursor, so the same
    // bytes serve every round.
    EXPECT_EQ(2, linear.GetBlockCount());
    EXPECT_EQ(0, linear.GetOverflowCount());
    void* held = linear.Allocate(300, 16);
    // The figure is the lane's cursor, which includes the header, hence a lower bound rather than
    // an exact size.
    EXPECT_GE(linear.GetAllocatedMemorySize(), 300u);

    // Requests of threads that ended are freed here; their blocks are counted empty and reused.
    for (int round = 0; round < 20; ++round)
    {
        // Sized beforehand, so the threads write to separate elements and the vector never
        // reallocates under them.
        std::vector<void*> left(3, nullptr);
        std::thread first([&] { left[0] = linear.Allocate(1000, 16); });
        std::thread second([&] {
            left[1] = linear.Allocate(1000, 64);
            left[2] = linear.Allocate(24, 16);
        });
        first.join();
        second.join();
        for (void* p : left)
        {
            ASSERT_TRUE(linear.Contains(p));
            linear.Deallocate(p);
        }
    }
    EXPECT_LE(linear.GetBlockCount(), 4);
    EXPECT_EQ(0, linear.GetOverflowCount());
    linear.Deallocate(held);
    // The lane still holds its block, whose live count keeps the bias, but its lane bytes went to
    // 0 with the last free, so the block adds nothing to the sum.
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
}

TEST(ThreadsafeLinearAllocator, AWindowOfLiveRequestsCyclesThroughTheLanesBlocks)
{
    // 300 live requests of about 220 bytes span more than one 64 KB block, so the thread's frees
    // land both in the block its lane holds and in the one it held before.
    ThreadsafeLinearAllocator linear(64 * 1024, 6, "linear");
    std::vector<void*> live(300, nullptr);
    for (int i = 0; i < 100000; ++i)
    {
        // The slots form a ring, so each request is freed 300 rounds after it was made. In the
        // first 300 rounds the slot is null and Deallocate returns at once.
        void*& slot = live[size_t(i) % live.size()];
        linear.Deallocate(slot);
        slot = linear.Allocate(200, 16);
        ASSERT_NE(nullptr, slot);
    }
    // With a stride of 224 bytes a block takes 292 requests, so the window of 300 covers the
    // filling block and the tail of the previous one. A third drains meanwhile and is taken again,
    // and the shared current block makes four.
    EXPECT_LE(linear.GetBlockCount(), 4);
    EXPECT_EQ(0, linear.GetOverflowCount());
    for (void*& p : live)
        linear.Deallocate(p);
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());

    // A thread that ends holding two blocks with live requests lets both go; freed here, they are
    // counted empty and taken again by the next thread.
    for (int round = 0; round < 20; ++round)
    {
        std::vector<void*> left;
        std::thread worker([&] {
            // 500 requests do not fit in one block, so the worker ends with both a current and a
            // previous lane block.
            for (int i = 0; i < 500; ++i)
                left.push_back(linear.Allocate(200, 16));
        });
        worker.join();
        for (void* p : left)
        {
            ASSERT_TRUE(linear.Contains(p));
            linear.Deallocate(p);
        }
        // Checked every round, because a count or bias left behind by the ended worker would keep
        // its block looking occupied.
        ASSERT_EQ(0u, linear.GetAllocatedMemorySize());
    }
    EXPECT_LE(linear.GetBlockCount(), 6);
    EXPECT_EQ(0, linear.GetOverflowCount());
}

TEST(TLSAllocator, OnlyOneInstanceIsAllowed)
{
    MemoryTestConsole console;
    TLSAllocator<StackAllocator> second("second");
    EXPECT_NE(std::string::npos,
              console.Output().find("Only one instance of the TLS allocator is allowed because of TLS implementation"));
    // The current allocator is kept per thread and not per instance, so the second front sees the
    // one the memory manager's front already set up.
    EXPECT_EQ(GetMemoryManager().GetThreadTempAllocator(), second.GetCurrentAllocator());
}
