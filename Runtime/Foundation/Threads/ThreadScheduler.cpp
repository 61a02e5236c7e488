// ThreadScheduler over the POSIX scheduling calls.
#include "Runtime/Foundation/Threads/ThreadScheduler.h"

#include <sched.h>

#include "Runtime/Foundation/Threads/AtomicOps.h"

namespace
{
ThreadScheduler s_PlatformScheduler;
// Never null, so GetThreadScheduler can dereference it unchecked; SetThreadScheduler swaps in the
// platform scheduler for null.
ThreadScheduler* s_Scheduler = &s_PlatformScheduler;
}

// On failure priority is left untouched, so callers must check the answer before using it.
bool ThreadScheduler::GetParameters(pthread_t thread, int& policy, int& priority)
{
    sched_param parameters;
    if (pthread_getschedparam(thread, &policy, &parameters) != 0)
        return false;
    priority = parameters.sched_priority;
    return true;
}

bool ThreadScheduler::SetParameters(pthread_t thread, int policy, int priority)
{
    sched_param parameters;
    parameters.sched_priority = priority;
    return pthread_setschedparam(thread, policy, &parameters) == 0;
}

int ThreadScheduler::GetPriorityMinimum(int policy)
{
    return sched_get_priority_min(policy);
}

int ThreadScheduler::GetPriorityMaximum(int policy)
{
    return sched_get_priority_max(policy);
}

ThreadScheduler& GetThreadScheduler()
{
    return *AtomicLoadPointer(&s_Scheduler);
}

ThreadScheduler* SetThreadScheduler(ThreadScheduler* scheduler)
{
    ThreadScheduler* previous = AtomicExchangePointer(&s_Scheduler, scheduler ? scheduler : &s_PlatformScheduler);
    // The platform scheduler is reported as null, the same value that restores it. A caller can
    // therefore pass the answer straight back to undo its replacement.
    return previous == &s_PlatformScheduler ? nullptr : previous;
}
