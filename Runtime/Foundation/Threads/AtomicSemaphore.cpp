// AtomicSemaphore over a compare-and-swap count and a platform semaphore for the sleepers.
#include "Runtime/Foundation/Threads/AtomicSemaphore.h"

#include "Runtime/Foundation/Threads/AtomicOps.h"

namespace
{
const int32_t kCountFloor = -2147483647;
}

AtomicSemaphore::AtomicSemaphore(int32_t maximum)
    : m_Count(0)
    , m_Maximum(maximum)
{
}

void AtomicSemaphore::Signal()
{
    AtomicMemoryBarrier();
    for (;;)
    {
        int32_t count = AtomicLoad(&m_Count);
        if (count == m_Maximum)
            return;
        if (AtomicCompareExchange(&m_Count, count + 1, count))
        {
            if (count < 0)
                m_Semaphore.Signal();
            return;
        }
    }
}

void AtomicSemaphore::Wait()
{
    for (;;)
    {
        int32_t count = AtomicLoad(&m_Count);
        if (count == kCountFloor)
            return;
        if (AtomicCompareExchange(&m_Count, count - 1, count))
        {
            if (count <= 0)
                m_Semaphore.Wait();
            break;
        }
    }
    AtomicMemoryBarrier();
}

int32_t AtomicSemaphore::GetCount() const
{
    return AtomicLoad(&m_Count);
}
