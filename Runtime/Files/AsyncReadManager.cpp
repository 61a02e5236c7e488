// AsyncReadManager: the read thread, its batches and its cache of open files.
#include "Runtime/Files/AsyncReadManager.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Foundation/Threads/SpinWait.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
std::atomic<AsyncReadManager*> g_AsyncReadManager{nullptr};

// A block read from the page cache takes a few microseconds, less than putting the waiting
// thread to sleep and waking it again, so a waiter spins that long before it blocks.
const int64_t kSpinNanoseconds = 50000;
// The read thread waits much less for the next request: a reader that consumes a block asks for
// the one after within microseconds, and a longer spin starves readers on a busy machine.
const int64_t kIdleSpinNanoseconds = 10000;
} // namespace

AsyncReadCommand::AsyncReadCommand()
    : buffer(nullptr)
    , size(0)
    , offset(0)
    , status(AsyncReadStatus::Idle)
    , kind(AsyncReadKind::Read)
    , waiting(false)
{
}

AsyncReadManager::AsyncReadManager()
    : m_Queue(MemoryLabel::DynamicArray)
    , m_UseCounter(0)
    , m_FileOpenCount(0)
    , m_Stopped(true)
{
    m_Queue.reserve(16);
    m_Thread.SetName("AsyncReadManager");
}

AsyncReadManager::~AsyncReadManager()
{
    Stop();
}

void AsyncReadManager::Start()
{
    if (!m_Stopped)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Stopped = false;
    }
    m_Thread.Run(&AsyncReadManager::ThreadEntry, this);
}

void AsyncReadManager::Stop()
{
    if (m_Stopped)
        return;
    m_Thread.SignalQuit();
    AtomicMemoryBarrier();
    m_WakeUp.Signal();
    m_Thread.WaitForExit(false);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Stopped = true;
    }
    {
        Mutex::AutoLock serving(m_ServeMutex);
        CloseAllCachedFiles();
    }

    // Commands that came after the last batch are never served: fail them so their waiters wake.
    dynamic_array<AsyncReadCommand*> left(MemoryLabel::File);
    {
        Mutex::AutoLock lock(m_Mutex);
        left.swap(m_Queue);
    }
    for (uint64_t i = 0; i < left.size(); ++i)
        Complete(*left[i], AsyncReadStatus::Failed);
}

void* AsyncReadManager::ThreadEntry(void* manager)
{
    static_cast<AsyncReadManager*>(manager)->Run();
    return nullptr;
}

void AsyncReadManager::Run()
{
    dynamic_array<AsyncReadCommand*> batch(MemoryLabel::File);
    batch.reserve(16);
    bool quit = false;
    while (!quit)
    {
        if (!SpinUntil([this] { return m_WakeUp.TryWait(); }, kIdleSpinNanoseconds))
            m_WakeUp.Wait();
        // Once asked to quit, one more batch takes everything queued before the request.
        quit = m_Thread.IsQuitSignaled();
        {
            Mutex::AutoLock lock(m_Mutex);
            for (uint64_t i = 0; i < m_Queue.size(); ++i)
                batch.push_back(m_Queue[i]);
            m_Queue.resize_uninitialized(0);
        }
        for (uint64_t i = 0; i < batch.size(); ++i)
        {
            Mutex::AutoLock serving(m_ServeMutex);
            Serve(*batch[i]);
        }
        batch.resize_uninitialized(0);
        quit = quit || m_Thread.IsQuitSignaled();
    }
}

void AsyncReadManager::Serve(AsyncReadCommand& command)
{
    switch (command.kind)
    {
        case AsyncReadKind::CloseAllFiles:
            CloseAllCachedFiles();
            Complete(command, AsyncReadStatus::Done);
            return;
        case AsyncReadKind::CloseFile:
            for (CachedFile& cached : m_Files)
            {
                if (!cached.path.empty() && cached.path == command.path)
                    CloseCachedFile(cached);
            }
            Complete(command, AsyncReadStatus::Done);
            return;
        case AsyncReadKind::Read:
        {
            File* file = GetCachedFile(command.path);
            bool ok = file != nullptr && file->ReadAt(command.offset, command.buffer, command.size) == command.size;
            Complete(command, ok ? AsyncReadStatus::Done : AsyncReadStatus::Failed);
            return;
        }
    }
    Complete(command, AsyncReadStatus::Failed);
}

void AsyncReadManager::Complete(AsyncReadCommand& command, AsyncReadStatus status)
{
    Mutex::AutoLock lock(m_Mutex);
    // Read the flag first: a caller that is not waiting may drop the command once it sees the status.
    const bool waiting = command.waiting;
    command.status = status;
    if (waiting)
        command.done.Signal();
}

File* AsyncReadManager::GetCachedFile(const std::string& path)
{
    ++m_UseCounter;
    for (CachedFile& cached : m_Files)
    {
        if (!cached.path.empty() && cached.path == path)
        {
            cached.lastUse = m_UseCounter;
            return &cached.file;
        }
    }

    CachedFile* oldest = &m_Files[0];
    for (CachedFile& cached : m_Files)
    {
        if (cached.lastUse < oldest->lastUse)
            oldest = &cached;
    }
    CloseCachedFile(*oldest);
    ++m_FileOpenCount;
    if (!oldest->file.Open(path.c_str(), FileOpenMode::Read, 0))
    {
        ErrorString(FormatString("Could not open file %s for read", path.c_str()));
        return nullptr;
    }
    oldest->path = path;
    oldest->lastUse = m_UseCounter;
    return &oldest->file;
}

void AsyncReadManager::CloseCachedFile(CachedFile& cached)
{
    if (cached.file.IsOpen())
        cached.file.Close();
    cached.path.clear();
    cached.lastUse = 0;
}

void AsyncReadManager::CloseAllCachedFiles()
{
    for (CachedFile& cached : m_Files)
        CloseCachedFile(cached);
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Stopped)
        {
            // No thread will serve it: fail now rather than leave a waiter blocked.
            command.status = AsyncReadStatus::Failed;
            return;
        }
        command.status = AsyncReadStatus::Queued;
        m_Queue.push_back(&command);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::WaitForCompletion(AsyncReadCommand& command)
{
    if (command.status != AsyncReadStatus::Queued)
        return;
    // A command the read thread has not taken yet is served here: the read costs less than waking
    // that thread and waiting for it. The others keep their order.
    bool taken = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (uint64_t i = 0; i < m_Queue.size() && !taken; ++i)
        {
            if (m_Queue[i] == &command)
            {
                for (uint64_t j = i + 1; j < m_Queue.size(); ++j)
                    m_Queue[j - 1] = m_Queue[j];
                m_Queue.resize_uninitialized(m_Queue.size() - 1);
                taken = true;
            }
        }
    }
    if (taken)
    {
        Mutex::AutoLock serving(m_ServeMutex);
        Serve(command);
        return;
    }
    if (SpinUntil([&command] { return command.status != AsyncReadStatus::Queued; }, kSpinNanoseconds))
        return;
    m_Mutex.Lock();
    if (command.status != AsyncReadStatus::Queued)
    {
        m_Mutex.Unlock();
        return;
    }
    command.waiting = true;
    m_Mutex.Unlock();
    command.done.Wait();
    Mutex::AutoLock lock(m_Mutex);
    command.waiting = false;
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager.load())
        return;
    AsyncReadManager* manager = VELTO_NEW(AsyncReadManager, MemoryLabel::File)();
    manager->Start();
    g_AsyncReadManager.store(manager);
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* manager = g_AsyncReadManager.exchange(nullptr);
    if (manager == nullptr)
        return;
    manager->Stop();
    VELTO_DELETE(manager, MemoryLabel::File);
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager.load();
}

void AsyncReadRequest(AsyncReadCommand& command)
{
    AsyncReadManager* manager = GetAsyncReadManager();
    if (manager == nullptr)
    {
        ErrorString(FormatString("Could not read file %s: the asynchronous read manager is not running",
                                 command.path.c_str()));
        command.status = AsyncReadStatus::Failed;
        return;
    }
    manager->Request(command);
}

void AsyncReadWaitForCompletion(AsyncReadCommand& command)
{
    AsyncReadManager* manager = GetAsyncReadManager();
    if (manager)
        manager->WaitForCompletion(command);
}

void AsyncReadCloseCachedFile(const std::string& path)
{
    AsyncReadManager* manager = GetAsyncReadManager();
    if (manager == nullptr)
        return;
    AsyncReadCommand command;
    command.path = path;
    command.kind = AsyncReadKind::CloseFile;
    manager->Request(command);
    manager->WaitForCompletion(command);
}
