// Files: the process-wide file system: handler choice by mounting order, absolute paths,
// listings, directory creation, and the current directory.
#include "Runtime/Files/FileSystem.h"

#include <atomic>
#include <cstring>

#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace
{
// Routes paths to handlers through one process-wide object, held in an atomic pointer, made on
// demand and taken out of that pointer before it is deleted. Lookups walk the mounted list from
// the newest handler to the oldest and fall back to the local handler, which needs no mounting.
// Listings and directory creation go through entries, which bind themselves by calling back into
// FindHandler. The current directory lives apart from the object behind its own mutex, so it can
// be set and read while no file system exists.
std::atomic<FileSystem*> g_FileSystem{nullptr};

struct CurrentDirectory
{
    Mutex mutex;
    char path[kFilePathCapacity] = {};
};

CurrentDirectory& GetCurrentDirectoryState()
{
    // Built on the first call, so the state is ready even for a caller that runs during static
    // initialisation; the language makes that first construction thread-safe.
    static CurrentDirectory state;
    return state;
}
} // namespace

// The memory handler is made with the file system but mounted only when first asked for.
FileSystem::FileSystem() : m_MemoryHandler(nullptr), m_Mounted(MemoryLabel::File)
{
    m_LocalHandler = VELTO_NEW(LocalFileSystemiPhone, MemoryLabel::File)();
    m_MemoryHandler = VELTO_NEW(MemoryFileSystem, MemoryLabel::File)("mem:/");
}

FileSystem::~FileSystem()
{
    m_Mounted.clear();
    // Cast once: the delete names its pointer again after the destructor has run.
    MemoryFileSystem* memory = static_cast<MemoryFileSystem*>(m_MemoryHandler);
    VELTO_DELETE(memory, MemoryLabel::File);
    m_MemoryHandler = nullptr;
    VELTO_DELETE(m_LocalHandler, MemoryLabel::File);
    m_LocalHandler = nullptr;
}

FileSystemHandler* FileSystem::FindHandler(const char* path) const
{
    if (!path)
        path = "";
    // With an unsigned index, testing before the decrement stops cleanly at 0: two handlers are
    // visited as 1, then 0, and an empty list is not entered. When both claim a path, the one
    // mounted later wins.
    for (uint64_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->CanHandle(path))
            return m_Mounted[i];
    return m_LocalHandler;
}

void FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler)
        m_Mounted.push_back(handler);
}

void FileSystem::Unmount(FileSystemHandler* handler)
{
    // Going backwards keeps the indexes still to be visited valid after an erase, so two equal
    // neighbours are both removed.
    for (uint64_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i] == handler)
            m_Mounted.erase(m_Mounted.begin() + i);
}

bool FileSystem::IsMounted(const FileSystemHandler* handler) const
{
    for (FileSystemHandler* mounted : m_Mounted)
        if (mounted == handler)
            return true;
    return false;
}

FileSystemHandler* FileSystem::MountMemoryFileSystem()
{
    // Mount itself accepts duplicates, so the check here is what lets callers ask for the memory
    // handler repeatedly.
    if (m_MemoryHandler && !IsMounted(m_MemoryHandler))
        Mount(m_MemoryHandler);
    return m_MemoryHandler;
}

void FileSystem::UnmountMemoryFileSystemIfEmpty()
{
    // Only the list entry goes; the handler object stays, and MountMemoryFileSystem can put it
    // back, then as the newest handler.
    if (m_MemoryHandler && static_cast<MemoryFileSystem*>(m_MemoryHandler)->HasOnlyRoot())
        Unmount(m_MemoryHandler);
}

bool FileSystem::IsAbsolutePath(const char* path) const
{
    if (!path)
        path = "";
    for (uint64_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->IsAbsolutePath(path))
            return true;
    return m_LocalHandler->IsAbsolutePath(path);
}

std::string FileSystem::ToAbsolutePath(const char* path) const
{
    if (!path)
        path = "";
    // A path that a mounted handler calls absolute is returned unchanged; anything else is left to
    // the local handler.
    for (uint64_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->IsAbsolutePath(path))
            return path;
    return m_LocalHandler->ToAbsolutePath(path);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<DirectoryEntry>& list, bool recursive, uint32_t filter)
{
    FileSystemEntry entry(path);
    if (!entry.Handler())
        return false;
    return entry.Handler()->Enumerate(entry, list, recursive, filter);
}

bool FileSystem::CreateDirectories(const char* path)
{
    if (!path || !*path)
        return false;
    if (IsAbsolutePath(path))
    {
        FileSystemEntry whole(path);
        if (whole.CreateAsDir())
            return true;
    }
    // Only a local absolute path gains the leading '/'; a virtual root such as "mem:" keeps
    // its first component as it is.
    std::string prefix = path[0] == '/' ? "/" : "";
    // "/a/b" is tried as "/a", then "/a/b"; "mem:/a" as "mem:", then "mem:/a".
    for (const std::string& component : SplitPathComponents(path, strlen(path), '/'))
    {
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        prefix += component;
        FileSystemEntry entry(prefix.c_str());
        // The answer is dropped on purpose: a parent that cannot be created may already exist, and
        // the check of the full path after the loop decides the result.
        entry.CreateAsDir();
    }
    FileSystemEntry result(path);
    return result.IsDir();
}

std::string FileSystem::GetLastErrorText() const { return m_LocalHandler->GetLastErrorText(); }

void CreateFileSystem()
{
    if (g_FileSystem.load(std::memory_order_acquire))
        return;
    GetFileSystem();
}

void DestroyFileSystem()
{
    // The pointer becomes null before the delete, so entries destroyed meanwhile find no live
    // handler and skip their release call.
    FileSystem* fileSystem = g_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    VELTO_DELETE(fileSystem, MemoryLabel::File);
    SetCurrentDirectory("");
}

FileSystem& GetFileSystem()
{
    FileSystem* fileSystem = g_FileSystem.load(std::memory_order_acquire);
    if (fileSystem)
        return *fileSystem;
    FileSystem* created = VELTO_NEW(FileSystem, MemoryLabel::File)();
    // Threads may race to create the object. The loser's exchange fails and loads the winner's
    // pointer into fileSystem, so it deletes its own copy and returns the shared one.
    if (!g_FileSystem.compare_exchange_strong(fileSystem, created, std::memory_order_acq_rel))
    {
        VELTO_DELETE(created, MemoryLabel::File);
        return *fileSystem;
    }
    return *created;
}

bool IsLiveFileSystemHandler(const FileSystemHandler* handler)
{
    FileSystem* fileSystem = g_FileSystem.load(std::memory_order_acquire);
    if (!fileSystem || !handler)
        return false;
    // Only addresses are compared; the handler is not dereferenced, so a pointer to a destroyed
    // one can be asked about.
    return handler == fileSystem->GetLocalHandler() || handler == fileSystem->GetMemoryHandler() ||
           fileSystem->IsMounted(handler);
}

bool SetCurrentDirectory(const char* path)
{
    if (!path)
        path = "";
    size_t length = strlen(path);
    if (length > (size_t)kMaxFilePathLength)
    {
        ErrorString(FormatString("Current directory of %zu characters refused (at most %d)", length,
                                 kMaxFilePathLength));
        return false;
    }
    CurrentDirectory& state = GetCurrentDirectoryState();
    Mutex::AutoLock lock(state.mutex);
    // The extra byte is the terminator; the length was checked above, before the lock was taken.
    memcpy(state.path, path, length + 1);
    return true;
}

std::string GetCurrentDirectory()
{
    CurrentDirectory& state = GetCurrentDirectoryState();
    Mutex::AutoLock lock(state.mutex);
    // The returned string is built before the lock is released, so it cannot mix two directories.
    return state.path;
}
