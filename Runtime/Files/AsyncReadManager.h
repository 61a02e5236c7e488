// AsyncReadManager: reads byte ranges of files on a thread of its own, serving commands in
// arrival order and keeping the last five files it used open. A waiter whose command is still
// queued serves it itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Files/File.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Platform/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"

enum class AsyncReadStatus : int32_t
{
    Done = 0,
    Queued = 1, // queued or being served
    Failed = 2,
    Idle = 3, // never requested
};

enum class AsyncReadKind : int32_t
{
    Read = 0,
    CloseFile = 1, // close the cached file of the path
    CloseAllFiles = 2,
};

// Owned by the caller, who keeps it alive and leaves its fields alone until it is done.
struct AsyncReadCommand
{
    AsyncReadCommand();

    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    std::string path;
    void* buffer;
    uint64_t size;
    uint64_t offset;
    std::atomic<AsyncReadStatus> status;
    AsyncReadKind kind;
    bool waiting;
    PlatformSemaphore done;
};

class AsyncReadManager
{
public:
    enum { kCachedFileCount = 5 };

    AsyncReadManager();
    // Stops the thread first when it still runs.
    ~AsyncReadManager();

    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Start();
    // Serves what was queued until now, closes every cached file and joins the thread. Commands
    // queued later fail, so that nobody waits on them for ever.
    void Stop();

    void Request(AsyncReadCommand& command);
    void WaitForCompletion(AsyncReadCommand& command);

    // How many times the thread opened a file (for tests and statistics).
    int32_t GetFileOpenCount() const { return m_FileOpenCount.load(); }

private:
    struct CachedFile
    {
        File file;
        std::string path;
        int32_t lastUse = 0;
    };

    static void* ThreadEntry(void* manager);
    void Run();
    void Serve(AsyncReadCommand& command);
    void Complete(AsyncReadCommand& command, AsyncReadStatus status);
    File* GetCachedFile(const std::string& path);
    void CloseCachedFile(CachedFile& cached);
    void CloseAllCachedFiles();

    dynamic_array<AsyncReadCommand*> m_Queue;
    Mutex m_Mutex;
    // Held while a command is served, by the read thread or by a waiter that took its own command
    // off the queue: the cached files are used by one at a time. Taken before m_Mutex.
    Mutex m_ServeMutex;
    Thread m_Thread;
    PlatformSemaphore m_WakeUp;
    CachedFile m_Files[kCachedFileCount];
    int32_t m_UseCounter;
    std::atomic<int32_t> m_FileOpenCount;
    bool m_Stopped;
};

// The process-wide manager.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();

// Without a manager a request fails at once (with an error) instead of waiting for ever.
void AsyncReadRequest(AsyncReadCommand& command);
// Returns when the command is no longer queued.
void AsyncReadWaitForCompletion(AsyncReadCommand& command);
// Afterwards the read thread holds the file no longer.
void AsyncReadCloseCachedFile(const std::string& path);
