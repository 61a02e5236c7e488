// Tests of the object memory pool: blocks in creation order, foreign memory refused, and many threads.
#include "Runtime/ObjectCore/ObjectMemoryPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

// Checks the pool's contract from one thread and then from several. The first test follows block
// spacing, refusal of foreign pointers and reuse of a freed block; the second lets threads
// allocate and free together and looks for a block held twice.
TEST(ObjectMemoryPool, HandsOutAlignedBlocksInOrderAndRefusesMemoryItDidNotHandOut)
{
    ObjectMemoryPool pool(200, 4096, MemoryLabel::PoolAlloc);
    char* first = static_cast<char*>(pool.Allocate());
    char* second = static_cast<char*>(pool.Allocate());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);
    // A request for 200 bytes is rounded up to the next multiple of 16, which is 208, and the
    // second block follows directly.
    EXPECT_EQ(first + 208, second);

    // The foreign block has the pool's own block size, so only its address can give it away.
    void* foreign = malloc(208);
    EXPECT_FALSE(pool.Deallocate(foreign));
    EXPECT_FALSE(pool.Deallocate(nullptr));
    free(foreign);

    EXPECT_TRUE(pool.Deallocate(first));
    // A freed block is handed out again by the next allocation.
    EXPECT_EQ(first, pool.Allocate());
    EXPECT_TRUE(pool.Deallocate(first));
    EXPECT_TRUE(pool.Deallocate(second));
}

TEST(ObjectMemoryPool, ThreadsAllocatingAndFreeingAtOnceNeverShareABlock)
{
    ObjectMemoryPool pool(48, 4096, MemoryLabel::PoolAlloc);
    const int kThreads = 4;
    const int kBlocks = 500;
    // Sized before the threads start; each thread then appends only to its own inner vector, so no
    // lock is needed.
    std::vector<std::vector<void*>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
            {
                void* block = pool.Allocate();
                // Every block is written whole, so two threads holding one would be seen below.
                std::fill_n(static_cast<char*>(block), 48, char(t));
                // Frees 167 of the 500 blocks at once, so reuse is mixed with fresh allocation
                // while 333 per thread stay held.
                if (i % 3 == 0)
                    pool.Deallocate(block);
                else
                    kept[size_t(t)].push_back(block);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<void*> all;
    for (int t = 0; t < kThreads; ++t)
        for (void* block : kept[size_t(t)])
        {
            const char* bytes = static_cast<const char*>(block);
            EXPECT_TRUE(std::all_of(bytes, bytes + 48, [t](char c) { return c == char(t); }));
            all.push_back(block);
        }
    std::sort(all.begin(), all.end());
    // Sorting puts equal addresses side by side, so one adjacent pair would reveal a shared block.
    EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
    for (void* block : all)
        EXPECT_TRUE(pool.Deallocate(block));
}
