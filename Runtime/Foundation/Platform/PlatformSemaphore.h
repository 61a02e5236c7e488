// PlatformSemaphore: the shell's counting semaphore (starts at 0, waits without time-out).
#pragma once

#include <semaphore.h>

class PlatformSemaphore
{
public:
    PlatformSemaphore();
    ~PlatformSemaphore();

    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    // The constructor already creates the semaphore; Create after Destroy makes a fresh one.
    void Create();
    void Destroy();
    // A fresh semaphore at count 0: pending signals are dropped.
    void Reset();

    // Blocks until the count is above 0, then takes one.
    void Wait();
    // Takes one when the count is above 0; answers whether it did.
    bool TryWait();
    // Adds one and wakes one waiter.
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Created;
};
