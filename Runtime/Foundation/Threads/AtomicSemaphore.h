// AtomicSemaphore: a counting semaphore that only touches the platform semaphore to sleep or wake.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Platform/PlatformSemaphore.h"

class AtomicSemaphore
{
public:
    // The count never climbs above maximum, so signals do not pile up beyond what waiters can use.
    explicit AtomicSemaphore(int32_t maximum = 0x7fffffff);

    void Signal();
    void Wait();

    // Current count; negative is the number of sleeping waiters.
    int32_t GetCount() const;

private:
    volatile int32_t m_Count;
    int32_t m_Maximum;
    PlatformSemaphore m_Semaphore;
};
