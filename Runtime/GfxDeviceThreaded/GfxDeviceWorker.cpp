// GfxDeviceWorker: the render thread's life, its waits and hand-shakes, and the data blocks
// commands carry; the commands themselves run in GfxDeviceWorkerCommands.cpp.
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceThreaded/ThreadedCommands.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDisplayList.h"
#include "Runtime/GfxDeviceThreaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

using namespace GfxStream;

namespace
{
const char kWorkerThreadName[] = "VeltoGfxDeviceWorker";
} // namespace

// The writing half of ReadDataBlock. Both ask ChooseBlockForm for the form and nothing in the
// stream records the answer, so the two sides must pass equal arguments; otherwise the reader
// takes the wrong bytes and every later command is read out of step.
void GfxStream::WriteDataBlock(SharedStreamBuffer& s, const void* data, uint32_t size, bool byPointer,
                               bool inDisplayList)
{
    switch (ChooseBlockForm(s, size, byPointer, inDisplayList))
    {
    // Only the address travels, so the bytes must stay alive and unchanged until the worker has
    // used them.
    case kBlockByPointer:
        PutPtr(s, data);
        s.WriteSubmitData();
        break;
    case kBlockStreamed:
        s.WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
        break;
    case kBlockInline:
        s.WriteSubmitData();
        PutBytes(s, data, size);
        s.WriteSubmitData();
        break;
    }
}

// One stream per nesting level is made up front, so PushDisplayList only points one at a list's
// bytes. The command queue is borrowed and outlives the worker's use of it.
GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, SharedStreamBuffer* commandQueue)
    : m_CurrentStream(commandQueue), m_CommandQueue(commandQueue), m_MaxCallDepth(maxCallDepth)
{
    m_CallStreams.resize((size_t)maxCallDepth);
    for (SharedStreamBuffer*& s : m_CallStreams)
        s = new SharedStreamBuffer();
    m_CallStack.assign((size_t)maxCallDepth, nullptr);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread)
    {
        // RunUntilQuit ends only once m_Quit is set, so the Quit command must have been sent
        // before this wait.
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    // Lists cut short by a quit still hold the reference taken for their playback; popping gives
    // it back.
    while (m_CallDepth > 0)
        PopDisplayList();
    RecordRenderThread();
    if (m_RealDevice)
    {
        // Another device may have become the global one since Startup; then only the worker's own
        // may be deleted.
        if (GetRealGfxDevice() == m_RealDevice)
            DestroyRealGfxDevice();
        else
            delete m_RealDevice;
        m_RealDevice = nullptr;
    }
    for (SharedStreamBuffer* s : m_CallStreams)
        delete s;
    FreeScratch();
}

// Grows only: a request for 100 bytes after one for 4096 returns the same block. Growing frees the
// old block without copying, so a pointer from an earlier call dies with a larger request. With no
// block yet, a size of 0 returns null.
uint8_t* GfxDeviceWorker::ScratchOfSize(uint32_t size)
{
    if (m_ScratchCapacity < size)
    {
        FreeScratch();
        m_Scratch = (uint8_t*)AllocateWithLabel(size ? size : 4, 16, MemoryLabel::GfxThread);
        m_ScratchCapacity = size;
    }
    return m_Scratch;
}

void GfxDeviceWorker::FreeScratch()
{
    if (m_Scratch)
        FreeWithLabel(m_Scratch, MemoryLabel::GfxThread);
    m_Scratch = nullptr;
    m_ScratchCapacity = 0;
}

GfxDevice* GfxDeviceWorker::Startup(int renderer, bool startThread, bool flag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, flag);
    if (!device)
        return nullptr;
    m_RealDevice = device;
    // Stays null when the class bit is missing; the handlers that need this interface test for
    // that.
    m_RealThreadable =
        (device->GetDeviceClasses() & kGfxDeviceClassThreadable) ? static_cast<GfxThreadableDevice*>(device) : nullptr;
    SetRealGfxDevice(device);
    if (startThread)
    {
        m_Thread = new Thread();
        m_Thread->SetName(kWorkerThreadName);
        // Given up before Run, because ThreadBody acquires the device as its first step and may
        // get there before Run returns.
        device->ReleaseThreadOwnership();
        m_Thread->Run(&GfxDeviceWorker::ThreadBody, this, 0, GetThreadAffinity());
        m_Thread->SetPriority(GetThreadPriority());
    }
    return device;
}

void* GfxDeviceWorker::ThreadBody(void* data)
{
    GfxDeviceWorker* worker = (GfxDeviceWorker*)data;
    worker->m_RealDevice->AcquireThreadOwnership();
    RecordRenderThread();
    if (worker->m_RealThreadable)
        worker->m_RealThreadable->ThreadStarted(true);
    worker->RunUntilQuit();
    return nullptr;
}

void GfxDeviceWorker::RunUntilQuit()
{
    // The stream is looked up anew for each command, as CallDisplayList and EndDisplayList switch
    // it.
    while (!m_Quit)
        RunCommand(*m_CurrentStream);
}

int32_t GfxDeviceWorker::GetCompletedFences() const { return AtomicLoad(&m_CompletedFences); }

void GfxDeviceWorker::NoteCreation(const void* made, const char* what)
{
    if (made)
        return;
    for (const std::string& kind : m_FailedCreations)
        if (kind == what)
            return;
    m_FailedCreations.push_back(what);
    ErrorString(FormatString("GfxDevice: the render thread could not create %s; its proxy stands for nothing", what));
}

void GfxDeviceWorker::RunPublishedCommands()
{
    SharedStreamBuffer& q = *m_CommandQueue;
    // The queue is drained when the reader's total equals the submitted total: base 4096 and
    // position 100 match 4196 submitted bytes. Inside a list that test is skipped, since the list
    // may be the queue's last command and still has to play to its end.
    while (!m_Quit && (m_CallDepth > 0 || q.GetWriterSubmittedTotal() != q.GetReaderBase() + q.GetReaderPosition()))
        RunCommand(*m_CurrentStream);
}

void GfxDeviceWorker::WaitForReply()
{
    if (!m_Thread)
        RunPublishedCommands();
    m_ReplySemaphore.Wait();
}

void GfxDeviceWorker::WaitForPresent()
{
    if (!m_Thread)
        RunPublishedCommands();
    m_PresentSemaphore.Wait();
}

void GfxDeviceWorker::WaitForCPUFence(int32_t fence)
{
    if (!m_Thread)
        RunPublishedCommands();
    // With fence 7 and 5 completed, 7 - 5 = 2 is above 0 and the thread waits. The count is tested
    // again after each wake, because the signal may belong to an earlier fence.
    while (fence - GetCompletedFences() > 0)
        m_FenceSemaphore.Wait();
}

void GfxDeviceWorker::GetPublishedStats(GfxDeviceStats& destination)
{
    m_StatsMutex.Lock();
    destination.CopyCountersFrom(m_PublishedStats);
    m_StatsMutex.Unlock();
}

void GfxDeviceWorker::ReportUnhandledCommand(int lastCommand, int command, SharedStreamBuffer&)
{
    ErrorString(FormatString("Gfx command not handled: %d (Last command: %d)", command, lastCommand));
}

// The result serves the current command only: an inline block lies in the stream, a streamed one
// in the scratch buffer that the next streamed block overwrites.
const void* GfxDeviceWorker::ReadDataBlock(SharedStreamBuffer& s, uint32_t size, bool byPointer)
{
    switch (ChooseBlockForm(s, size, byPointer, m_CallDepth > 0))
    {
    case kBlockByPointer:
    {
        const void* p = Get<const void*>(s);
        // A list's stream is a read-only view of the list's own bytes, with no writer waiting for
        // room.
        if (m_CallDepth == 0)
            s.ReadReleaseData();
        return p;
    }
    case kBlockStreamed:
    {
        uint8_t* scratch = ScratchOfSize(size);
        s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
        return scratch;
    }
    case kBlockInline:
    default:
        if (m_CallDepth == 0)
            s.ReadReleaseData();
        return Fetch(s, size, 1);
    }
}

void GfxDeviceWorker::ReplyOutsideList(SharedStreamBuffer& s)
{
    if (m_CallDepth > 0)
        return;
    s.ReadReleaseData();
    m_ReplySemaphore.Signal();
}

// Takes over one reference to the list, which PopDisplayList releases. The caller has checked the
// depth, as both arrays have just m_MaxCallDepth slots.
void GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    SharedStreamBuffer* stream = m_CallStreams[(size_t)m_CallDepth];
    stream->CreateReadOnly(list->GetCommandBytes(), list->GetCommandSize());
    m_CallStack[(size_t)m_CallDepth] = list;
    ++m_CallDepth;
    m_CurrentStream = stream;
}

void GfxDeviceWorker::PopDisplayList()
{
    --m_CallDepth;
    ThreadedDisplayList* list = m_CallStack[(size_t)m_CallDepth];
    m_CallStack[(size_t)m_CallDepth] = nullptr;
    // Depth n reads from index n - 1, so a return to depth 1 goes on in m_CallStreams[0], right
    // behind the call.
    m_CurrentStream = m_CallDepth > 0 ? m_CallStreams[(size_t)m_CallDepth - 1] : m_CommandQueue;
    if (list)
        list->Release(MemoryLabel::NewDelete);
}

void GfxDeviceWorker::PlayDisplayListNow(ThreadedDisplayList* list)
{
    if (m_CallDepth >= m_MaxCallDepth)
    {
        ErrorString(FormatString("Display list nested deeper than %d levels is not played", m_MaxCallDepth));
        return;
    }
    // PopDisplayList drops a reference while the caller keeps its own, so playback needs one more.
    list->AddRef();
    const int base = m_CallDepth;
    PushDisplayList(list);
    // Lists called from within raise the depth further and play in this same loop; it ends when
    // the outer list is popped.
    while (m_CallDepth > base && !m_Quit)
        RunCommand(*m_CurrentStream);
}
