// Tests of the integration queue: order, block growth and freeing, the value limit, and one
// writer against one reader on two threads.
#include "Runtime/Serialize/IntegrationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Serialize/LoadProgress.h"

TEST(IntegrationQueueTest, NewQueueIsEmptyWithOneBlockOf4096Bytes)
{
    IntegrationQueue queue;
    int32_t value = 7;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Read(value));
    EXPECT_EQ(7, value);
    EXPECT_EQ(4096, queue.GetCapacity());
    EXPECT_EQ(1, queue.GetBlockCount());
    EXPECT_EQ(-1, queue.GetMaxBytes());
}

TEST(IntegrationQueueTest, GrowsBy4096Then8192AndFreesBlocksTheReaderPassed)
{
    IntegrationQueue queue;
    // 1024 values fill the first block exactly, which at once links a second of 4096 bytes.
    for (int32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE(queue.Write(i));
    EXPECT_EQ(4096 + 4096, queue.GetCapacity());
    EXPECT_EQ(2, queue.GetBlockCount());
    for (int32_t i = 1024; i < 2048; ++i)
        ASSERT_TRUE(queue.Write(i));
    EXPECT_EQ(4096 + 4096 + 8192, queue.GetCapacity());
    EXPECT_EQ(3, queue.GetBlockCount());
    EXPECT_EQ(2048 * 4, queue.GetUsedBytes());

    // Values come out in order; each drained block is freed as soon as the reader leaves it.
    int32_t value = -1;
    for (int32_t i = 0; i < 1024; ++i)
    {
        ASSERT_TRUE(queue.Read(value));
        ASSERT_EQ(i, value);
    }
    EXPECT_EQ(2, queue.GetBlockCount());
    EXPECT_EQ(4096 + 8192, queue.GetCapacity());
    for (int32_t i = 1024; i < 2048; ++i)
    {
        ASSERT_TRUE(queue.Read(value));
        ASSERT_EQ(i, value);
    }
    EXPECT_EQ(1, queue.GetBlockCount());
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Read(value));
}

TEST(IntegrationQueueTest, ReaderKeepingUpReusesTheFirstBlockAsARing)
{
    IntegrationQueue queue;
    int32_t value = 0;
    for (int32_t i = 0; i < 5000; ++i)
    {
        ASSERT_TRUE(queue.Write(i));
        ASSERT_TRUE(queue.Read(value));
        ASSERT_EQ(i, value);
    }
    EXPECT_EQ(1, queue.GetBlockCount());
    EXPECT_EQ(4096, queue.GetCapacity());
}

TEST(IntegrationQueueTest, PeekLooksAheadInTheReadBlockWithoutTakingValues)
{
    // 16-byte blocks hold four values; two read and two more written wrap the ring.
    IntegrationQueue queue(MemoryLabel::Serialization, 16);
    int32_t value = 0;
    EXPECT_FALSE(queue.Peek(0, value));
    for (int32_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(queue.Write(i));
    ASSERT_TRUE(queue.Read(value));
    ASSERT_TRUE(queue.Read(value));
    ASSERT_TRUE(queue.Write(4));
    ASSERT_TRUE(queue.Write(5));
    const int32_t used = queue.GetUsedBytes();
    for (uint32_t ahead = 0; ahead < 3; ++ahead)
    {
        ASSERT_TRUE(queue.Peek(ahead, value)) << ahead;
        EXPECT_EQ(int32_t(3 + ahead), value);
    }
    EXPECT_FALSE(queue.Peek(3, value));
    EXPECT_EQ(used, queue.GetUsedBytes());

    // The value that fills the block is seen; the one after it, in the next block, is not.
    ASSERT_TRUE(queue.Write(6));
    ASSERT_TRUE(queue.Write(7));
    EXPECT_EQ(2, queue.GetBlockCount());
    ASSERT_TRUE(queue.Peek(3, value));
    EXPECT_EQ(6, value);
    EXPECT_FALSE(queue.Peek(4, value));
    EXPECT_FALSE(queue.Peek(0x40000000u, value));
    ASSERT_TRUE(queue.Read(value));
    EXPECT_EQ(3, value);
    ASSERT_TRUE(queue.Peek(0, value));
    EXPECT_EQ(4, value);
}

TEST(IntegrationQueueTest, LimitedQueueRefusesWritesPastItsMaximum)
{
    IntegrationQueue queue(MemoryLabel::Serialization, 16, 12);
    EXPECT_TRUE(queue.Write(1));
    EXPECT_TRUE(queue.Write(2));
    EXPECT_TRUE(queue.Write(3));
    EXPECT_FALSE(queue.Write(4));
    int32_t value = 0;
    ASSERT_TRUE(queue.Read(value));
    EXPECT_EQ(1, value);
    EXPECT_TRUE(queue.Write(4));
    EXPECT_EQ(1, queue.GetBlockCount());
}

TEST(IntegrationQueueTest, FreedQueueTakesAndGivesNothing)
{
    IntegrationQueue queue;
    queue.Write(5);
    queue.FreeBlocks();
    int32_t value = 0;
    EXPECT_FALSE(queue.Write(6));
    EXPECT_FALSE(queue.Read(value));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(0, queue.GetBlockCount());
}

// The writer links a new block while the reader drains the old one; every value arrives once,
// in order.
TEST(IntegrationQueueTest, OneWriterAndOneReaderOnTwoThreadsLoseNothing)
{
    IntegrationQueue queue;
    const int32_t kCount = 300000;
    std::atomic<bool> done(false);
    std::thread writer([&] {
        for (int32_t i = 1; i <= kCount; ++i)
            while (!queue.Write(i))
                std::this_thread::yield();
        done.store(true);
    });
    int32_t expected = 1;
    int32_t value = 0;
    while (expected <= kCount)
    {
        if (queue.Read(value))
        {
            ASSERT_EQ(expected, value);
            ++expected;
        }
        else if (done.load() && queue.IsEmpty())
            break;
    }
    writer.join();
    EXPECT_EQ(kCount + 1, expected);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(LoadProgressTest, StepsClampToTheTotalAndAnEmptyTotalReportsOne)
{
    float reported = -1.0f;
    LoadProgress empty(&reported, 0.9f, 0.0f);
    empty.Step();
    EXPECT_EQ(1.0f, reported);
    EXPECT_EQ(0.0f, empty.done);

    LoadProgress two(&reported, 0.9f, 2.0f);
    two.Step();
    EXPECT_FLOAT_EQ(0.45f, reported);
    two.Step();
    two.Step();
    EXPECT_FLOAT_EQ(0.9f, reported);
    EXPECT_EQ(2.0f, two.done);

    LoadProgress silent(nullptr, 0.9f, 1.0f);
    silent.Step();
    EXPECT_EQ(1.0f, silent.done);
}
