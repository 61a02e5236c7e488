// GfxDeviceWorker: the render-thread half of the threaded device. It owns the real device, reads
// the commands GfxDeviceClient writes and calls the real device; it also holds the render thread's
// end of every hand-shake (replies, presents, CPU fences, statistics, quit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Platform/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/SharedStreamBuffer.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class ThreadedDisplayList;
struct GfxCommandRunner;

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int maxCallDepth, SharedStreamBuffer* commandQueue);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(int lastCommand, int command, SharedStreamBuffer& stream);
    virtual int GetThreadAffinity() const { return -1; }
    virtual int GetThreadPriority() const { return Thread::kNormalPriority; }
    virtual void RunUntilQuit();

    // Creates the real device and, when asked, the render thread; null when no device results.
    GfxDevice* Startup(int renderer, bool startThread, bool flag);
    // Reads and runs one command.
    void RunCommand(SharedStreamBuffer& stream);
    // Plays a list to its end on this thread (the caller patched it already).
    void PlayDisplayListNow(ThreadedDisplayList* list);
    void WaitForReply();
    void WaitForPresent();
    // Without a render thread the waiting thread runs what the client published, up to its end.
    void RunPublishedCommands();
    void WaitForCPUFence(int32_t fence);
    void GetPublishedStats(GfxDeviceStats& destination);
    const void* ReadDataBlock(SharedStreamBuffer& stream, uint32_t size, bool byPointer);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool HasQuit() const { return m_Quit; }
    int GetCallDepth() const { return m_CallDepth; }
    int32_t GetCompletedFences() const;
    bool IsThreaded() const { return m_Thread != nullptr; }
    const char* GetThreadName() const { return m_Thread ? m_Thread->GetName() : nullptr; }

private:
    // The commands' handlers (GfxDeviceWorkerCommands.cpp) work on the worker's state.
    friend struct GfxCommandRunner;
    static void* ThreadBody(void* worker);
    // A reply to the waiting client: the command's room goes back and the client wakes. A command
    // played from a display list has no one waiting.
    void ReplyOutsideList(SharedStreamBuffer& s);
    // The real device could not make an object a proxy stands for: logged once per kind.
    void NoteCreation(const void* made, const char* what);
    std::vector<std::string> m_FailedCreations;
    void PushDisplayList(ThreadedDisplayList* list);
    void PopDisplayList();

    // Receives streamed blocks; kept across uploads until the frame ends, so consecutive uploads
    // reuse its pages.
    uint8_t* ScratchOfSize(uint32_t size);
    void FreeScratch();
    uint8_t* m_Scratch = nullptr;
    uint32_t m_ScratchCapacity = 0;
    // Read position last given back to the writer (stream total).
    int32_t m_Released = 0;
    PlatformSemaphore m_PresentSemaphore;
    PlatformSemaphore m_FenceSemaphore;
    PlatformSemaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_PublishedStats;
    GfxDevice* m_RealDevice = nullptr;
    GfxThreadableDevice* m_RealThreadable = nullptr;
    Thread* m_Thread = nullptr;
    SharedStreamBuffer* m_CurrentStream;
    SharedStreamBuffer* m_CommandQueue;
    std::vector<SharedStreamBuffer*> m_CallStreams;
    std::vector<ThreadedDisplayList*> m_CallStack;
    int m_CallDepth = 0;
    int m_MaxCallDepth;
    volatile int32_t m_CompletedFences = 0;
    bool m_Quit = false;
};

// The id of the last command a worker ran (handled or not); 0 before the first.
int GetLastGfxCommand();
void ResetLastGfxCommand();
// How many commands of the id the workers have run (for tests: read it while no worker runs).
int GetGfxCommandRunCount(uint32_t id);
