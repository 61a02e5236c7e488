// ThreadScheduler: the scheduler calls behind thread priorities, replaceable so the priority rules
// can be exercised where the platform scheduler has a single priority level.
#pragma once

#include <pthread.h>

class ThreadScheduler
{
public:
    virtual ~ThreadScheduler() {}

    virtual bool GetParameters(pthread_t thread, int& policy, int& priority);
    virtual bool SetParameters(pthread_t thread, int policy, int priority);
    virtual int GetPriorityMinimum(int policy);
    virtual int GetPriorityMaximum(int policy);
};

// The scheduler in use; the platform's own unless replaced.
ThreadScheduler& GetThreadScheduler();
// Installs a replacement (null restores the platform's); answers the previous one.
ThreadScheduler* SetThreadScheduler(ThreadScheduler* scheduler);
