// PlatformSemaphore over a POSIX unnamed semaphore.
#include "Runtime/Foundation/Platform/PlatformSemaphore.h"

#include <cerrno>

PlatformSemaphore::PlatformSemaphore()
    : m_Created(false)
{
    Create();
}

PlatformSemaphore::~PlatformSemaphore()
{
    Destroy();
}

void PlatformSemaphore::Create()
{
    if (m_Created)
        return;
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void PlatformSemaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void PlatformSemaphore::Reset()
{
    Destroy();
    Create();
}

void PlatformSemaphore::Wait()
{
    // A signal handler may interrupt the wait; that is not a wake-up.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool PlatformSemaphore::TryWait()
{
    int result;
    while ((result = sem_trywait(&m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

void PlatformSemaphore::Signal()
{
    sem_post(&m_Semaphore);
}
