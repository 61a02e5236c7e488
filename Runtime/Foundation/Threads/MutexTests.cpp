// Tests of the recursive mutex and its scoped lock.
#include "Runtime/Foundation/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(MutexTests, SameThreadMayLockAgainButOthersMayNot)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());

    bool otherTook = true;
    std::thread([&] { otherTook = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherTook);

    // Held twice: one unlock still leaves it held.
    mutex.Unlock();
    std::thread([&] { otherTook = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherTook);

    mutex.Unlock();
    std::thread([&] {
        otherTook = mutex.TryLock();
        if (otherTook)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherTook);
}

TEST(MutexTests, AutoLockSerialisesIncrements)
{
    Mutex mutex;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                Mutex::AutoLock lock(mutex);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}
