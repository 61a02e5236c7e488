// Short waits that keep the processor: cheaper than sleeping and being woken when what is awaited
// comes within microseconds.
#pragma once

#include <chrono>
#include <cstdint>

// Tells the processor the thread is spinning, which frees its pipeline for the sibling thread.
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() answers true or the time is up; answers done(). The clock is read every 64
// looks only.
template<typename Done>
bool SpinUntil(Done done, int64_t nanoseconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1;; ++i)
    {
        if (done())
            return true;
        SpinPause();
        if ((i & 63) == 0 && std::chrono::steady_clock::now() - start > std::chrono::nanoseconds(nanoseconds))
            return done();
    }
}
