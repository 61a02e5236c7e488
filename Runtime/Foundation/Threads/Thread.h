// Thread: an engine thread over a POSIX thread, with its name, priority and quit flag.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

typedef pthread_t ThreadID;

// The platform side of a thread: its handle (null when no thread runs), the priority it was
// created with, and the processor mask it was asked for.
struct PlatformThread
{
    pthread_t m_Thread;
    bool m_HasThread;
    int32_t m_CreationPriority;
    int32_t m_ProcessorMask;

    PlatformThread();
    // Joins the thread and clears the handle; a thread joining itself is logged and does not wait.
    void Join(const char* name);
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    enum
    {
        kLowPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kHighPriority = 4,
    };

    Thread();
    // Does not join: the owner calls WaitForExit first.
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the platform default. The processor mask is recorded; no affinity is applied.
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int32_t processorMask = -1);
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();

    bool IsRunning() const;
    bool IsQuitSignaled() const;

    // Stored, and applied at once when the thread runs.
    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_Priority; }

    // The name given to the thread when it starts; the text must outlive the thread.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    ThreadID GetThreadID() const { return m_PlatformThread.m_Thread; }
    int32_t GetCreationPriority() const { return m_PlatformThread.m_CreationPriority; }

    static void Sleep(double seconds);
    // The interval Sleep passes to nanosleep.
    static timespec SleepInterval(double seconds);

    // The scheduler priority that priority level maps to.
    static int32_t ComputeSchedulerPriority(int32_t priority, int32_t creationPriority, int32_t minimum,
                                            int32_t maximum);

    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadID thread);
    static void SetMainThreadID(ThreadID thread);
    static ThreadID GetMainThreadID();
    static bool CurrentThreadIsMainThread();

private:
    static void* ThreadEntry(void* thread);
    void ApplyPriority();

    PlatformThread m_PlatformThread;
    void* m_UserData;
    EntryFunction m_EntryFunction;
    volatile int32_t m_Running;
    volatile int32_t m_QuitRequested;
    int32_t m_Priority;
    const char* m_Name;
};

// Names the calling thread. Linux keeps 15 characters of a thread name; longer names are cut.
void SetCurrentThreadName(const char* name);
