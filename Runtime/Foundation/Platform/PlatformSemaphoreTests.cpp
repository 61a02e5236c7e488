// Tests of the platform counting semaphore.
#include "Runtime/Foundation/Platform/PlatformSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(PlatformSemaphoreTests, StartsAtZeroAndCountsSignals)
{
    PlatformSemaphore semaphore;
    EXPECT_FALSE(semaphore.TryWait());
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Wait();
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(PlatformSemaphoreTests, SignalWakesWaiterOnAnotherThread)
{
    PlatformSemaphore semaphore;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        semaphore.Wait();
        woke = true;
    });
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(PlatformSemaphoreTests, ResetAndRecreateDropPendingSignals)
{
    PlatformSemaphore semaphore;
    semaphore.Signal();
    semaphore.Destroy();
    semaphore.Create();
    EXPECT_FALSE(semaphore.TryWait());

    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    semaphore.Reset();
    EXPECT_FALSE(semaphore.TryWait());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWait());
}
