// Thread over POSIX threads: start, naming, priorities, joining and sleeping.
#include "Runtime/Foundation/Threads/Thread.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Foundation/Threads/ThreadScheduler.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
// Linux thread names hold 15 characters and a terminator.
const size_t kMaxThreadNameLength = 15;

pthread_t s_MainThreadID;
// A separate flag, because pthread_t has no portable value for "none". Its constant initialiser
// takes effect before any constructor runs, so GetMainThreadID can be called from another file's
// static initialisation.
volatile int32_t s_MainThreadRecorded = 0;

// Static initialisation runs on the main thread; record it there.
struct MainThreadRecorder
{
    // Called for its side effect: the first call records the calling thread.
    MainThreadRecorder() { Thread::GetMainThreadID(); }
} s_MainThreadRecorder;
}

PlatformThread::PlatformThread()
    : m_Thread()
    , m_HasThread(false)
    , m_CreationPriority(0)
    , m_ProcessorMask(-1)
{
}

// Does nothing when no thread is held, so joining a second time is harmless.
void PlatformThread::Join(const char* name)
{
    if (!m_HasThread)
        return;
    if (pthread_equal(m_Thread, pthread_self()))
    {
        ErrorString(FormatString("***Thread '%s' tried to join itself!***", name ? name : "").c_str());
        ErrorString(FormatString("Error joining threads: %d", EDEADLK).c_str());
        // The handle stays, so the owner's join still releases the thread.
        return;
    }
    int result = pthread_join(m_Thread, nullptr);
    if (result != 0)
        ErrorString(FormatString("Error joining threads: %d", result).c_str());
    // Cleared even if the join failed, so the same handle is not joined twice.
    m_Thread = pthread_t();
    m_HasThread = false;
}

Thread::Thread()
    : m_UserData(nullptr)
    , m_EntryFunction(nullptr)
    , m_Running(0)
    , m_QuitRequested(0)
    , m_Priority(kNormalPriority)
    , m_Name(nullptr)
{
}

Thread::~Thread()
{
}

// Everything the new thread reads is set before pthread_create, since its body may start, or even
// finish, before that call returns. Join an earlier run with WaitForExit first, because its handle
// is overwritten here.
void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int32_t processorMask)
{
    // Drops a quit request left by an earlier run; otherwise a body that polls the flag would stop
    // at once.
    AtomicStore(&m_QuitRequested, 0);
    m_EntryFunction = entry;
    m_UserData = userData;
    AtomicStore(&m_Running, 1);

    pthread_attr_t attributes;
    pthread_attr_t* attributesPointer = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        attributesPointer = &attributes;
    }
    // Set before the thread exists, so a body that joins itself sees it.
    m_PlatformThread.m_HasThread = true;
    int result = pthread_create(&m_PlatformThread.m_Thread, attributesPointer, ThreadEntry, this);
    if (attributesPointer)
        pthread_attr_destroy(attributesPointer);
    // Undoes the marks set above, so IsRunning answers false and a later WaitForExit has nothing
    // to join.
    if (result != 0)
    {
        ErrorString(FormatString("Error creating thread '%s': %d", m_Name ? m_Name : "", result).c_str());
        m_PlatformThread.m_HasThread = false;
        AtomicStore(&m_Running, 0);
        return;
    }

    // The priority the system gave the thread becomes the reference for the normal and
    // below-normal levels.
    int policy = 0, priority = 0;
    if (GetThreadScheduler().GetParameters(m_PlatformThread.m_Thread, policy, priority))
        m_PlatformThread.m_CreationPriority = priority;
    m_PlatformThread.m_ProcessorMask = processorMask;
    // A level set before Run was only stored, so it is applied now. Normal needs no call, as it
    // maps to the creation priority the thread already has.
    if (m_Priority != kNormalPriority)
        ApplyPriority();
}

void* Thread::ThreadEntry(void* data)
{
    Thread* thread = (Thread*)data;
    // Only once start-up has built the allocator set; a thread must not be the one to build it.
    MemoryManager& memoryManager = GetMemoryManager();
    // Remembered for the end of the thread: cleanup must run only if this thread was initialised,
    // even if the manager came up in the meantime.
    bool ownsTempAllocator = memoryManager.IsInitialized();
    if (ownsTempAllocator)
        memoryManager.ThreadInitialize(0);
    if (thread->m_Name)
        SetCurrentThreadName(thread->m_Name);
    void* result = thread->m_EntryFunction(thread->m_UserData);
    AtomicMemoryBarrier();
    // The barrier comes first so that whoever sees the flag cleared also sees the body's writes.
    // Allocator cleanup still follows, so IsRunning answering false does not mean the thread has
    // ended; only the join does.
    AtomicStore(&thread->m_Running, 0);
    if (ownsTempAllocator && memoryManager.IsInitialized())
        memoryManager.ThreadCleanup();
    return result;
}

// Quitting is cooperative: the flag stops nothing by itself, and the body has to poll
// IsQuitSignaled and return. The join happens even when the body has already finished, because a
// finished POSIX thread keeps its resources until joined.
void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    m_PlatformThread.Join(m_Name);
    AtomicStore(&m_Running, 0);
}

void Thread::SignalQuit()
{
    AtomicStore(&m_QuitRequested, 1);
    AtomicMemoryBarrier();
}

bool Thread::IsRunning() const
{
    return AtomicLoad(&m_Running) != 0;
}

bool Thread::IsQuitSignaled() const
{
    return AtomicLoad(&m_QuitRequested) != 0;
}

void Thread::SetPriority(int32_t priority)
{
    m_Priority = priority;
    if (m_PlatformThread.m_HasThread)
        ApplyPriority();
}

// With a range of 1 to 99 and a creation priority of 50, high gives 99, normal 50, below normal (1
// + 50) / 2 = 25 and low 1. Values without a case, such as 3, also give the minimum. Where the
// policy has a single level, all results coincide.
int32_t Thread::ComputeSchedulerPriority(int32_t priority, int32_t creationPriority, int32_t minimum,
                                         int32_t maximum)
{
    switch (priority)
    {
    case kHighPriority:
        return maximum;
    case kNormalPriority:
        return creationPriority;
    case kBelowNormalPriority:
        return (minimum + creationPriority) / 2;
    default:
        return minimum;
    }
}

void Thread::ApplyPriority()
{
    ThreadScheduler& scheduler = GetThreadScheduler();
    int policy = 0, current = 0;
    if (!scheduler.GetParameters(m_PlatformThread.m_Thread, policy, current))
        return;
    int target = ComputeSchedulerPriority(m_Priority, m_PlatformThread.m_CreationPriority,
                                          scheduler.GetPriorityMinimum(policy), scheduler.GetPriorityMaximum(policy));
    if (target != current)
        scheduler.SetParameters(m_PlatformThread.m_Thread, policy, target);
}

timespec Thread::SleepInterval(double seconds)
{
    // Written as a negation so that NaN, like zero and negative values, gives an empty interval.
    if (!(seconds > 0.0))
        return timespec{0, 0};
    double whole = std::floor(seconds);
    // Cuts to whole microseconds: 2.5 becomes 2 s and 500000000 ns, while half a microsecond
    // becomes 0. The fraction is below 1, so the nanoseconds stay under the one billion limit of
    // nanosleep.
    long microseconds = (long)((seconds - whole) * 1000000.0);
    return timespec{(time_t)whole, microseconds * 1000};
}

void Thread::Sleep(double seconds)
{
    timespec interval = SleepInterval(seconds);
    timespec remaining;
    // Resume after a signal so the full interval is slept.
    while (nanosleep(&interval, &remaining) != 0 && errno == EINTR)
        interval = remaining;
}

ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadID thread)
{
    return pthread_equal(thread, pthread_self()) != 0;
}

void Thread::SetMainThreadID(ThreadID thread)
{
    // The ID is stored before the flag, since readers look at the flag first.
    s_MainThreadID = thread;
    AtomicStore(&s_MainThreadRecorded, 1);
}

ThreadID Thread::GetMainThreadID()
{
    // Asked during static initialisation before the recorder ran: that is the main thread.
    if (!AtomicLoad(&s_MainThreadRecorded))
        SetMainThreadID(pthread_self());
    return s_MainThreadID;
}

bool Thread::CurrentThreadIsMainThread()
{
    return EqualsCurrentThreadID(GetMainThreadID());
}

void SetCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return;
    char shortName[kMaxThreadNameLength + 1];
    strncpy(shortName, name, kMaxThreadNameLength);
    // strncpy adds no terminator when the name has 15 characters or more. The cut is needed
    // because Linux rejects longer names instead of shortening them: "BackgroundLoader", with 16,
    // becomes "BackgroundLoade".
    shortName[kMaxThreadNameLength] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}
