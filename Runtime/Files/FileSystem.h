// Files: the process-wide file system: the local handler, the memory handler slot, the
// mounted handlers and the choice of handler for every path; the current directory.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Files/FileTypes.h"

class FileSystemHandler;
class LocalFileSystemHandler;

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();

    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The last mounted handler that claims the path, else the local handler.
    FileSystemHandler* FindHandler(const char* path) const;

    // No duplicate check: each caller mounts its handler at most once. Null is ignored.
    void Mount(FileSystemHandler* handler);
    // Removes every occurrence.
    void Unmount(FileSystemHandler* handler);
    // The memory handler, mounted first when it is not in the list yet; null when no memory
    // file system is built in.
    FileSystemHandler* MountMemoryFileSystem();
    FileSystemHandler* GetMemoryHandler() const { return m_MemoryHandler; }
    bool IsMounted(const FileSystemHandler* handler) const;
    const dynamic_array<FileSystemHandler*>& GetMountedHandlers() const { return m_Mounted; }

    LocalFileSystemHandler* GetLocalHandler() const { return m_LocalHandler; }

    std::string ToAbsolutePath(const char* path) const;
    bool IsAbsolutePath(const char* path) const;

    // Appends to the list; it is not cleared first.
    bool Enumerate(const char* path, dynamic_array<DirectoryEntry>& list, bool recursive, uint32_t filter);
    // Creates every missing directory of the path; true when the path is a directory afterwards.
    bool CreateDirectories(const char* path);
    std::string GetLastErrorText() const;

    // After a delete through the memory handler: unmounts it once it holds only its root.
    void UnmountMemoryFileSystemIfEmpty();

private:
    LocalFileSystemHandler* m_LocalHandler;
    FileSystemHandler* m_MemoryHandler;
    dynamic_array<FileSystemHandler*> m_Mounted;
};

// Run once each by the runtime initialisation and clean-up; destruction deletes the local and
// the memory handler (not other mounted handlers) and clears the current directory.
void CreateFileSystem();
void DestroyFileSystem();
// The process-wide file system; created on first use when the runtime has not created it.
FileSystem& GetFileSystem();
// True while the file system exists and the handler is one it owns or has mounted, so an entry
// that outlives the file system never calls into a destroyed handler.
bool IsLiveFileSystemHandler(const FileSystemHandler* handler);

// The process-wide current directory against which relative local paths are made absolute;
// empty at start. A path longer than 1039 characters is refused (logged, false).
bool SetCurrentDirectory(const char* path);
std::string GetCurrentDirectory();
