// Files: a path bound to the handler that owns it. Entries are plain fixed-size records that
// live on the caller's stack; binding a path allocates nothing.
#pragma once

#include <cstdint>

#include "Runtime/Files/FileTypes.h"

class FileSystemHandler;
class FileAccessorHandler;

class FileSystemEntry
{
public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    // Copies bind again through the handler (see Copy); an entry is never shared.
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    ~FileSystemEntry();

    // Re-binds the entry to a path ('\' becomes '/'). A path longer than 1039 characters is
    // refused: the entry is left empty, an error is logged and the answer is false.
    bool Set(const char* path);
    // Copies the path and handlers of another entry, without its open file or error.
    void Copy(const FileSystemEntry& other);

    const char* Path() const { return m_Path; }
    bool IsEmpty() const { return m_Handler == nullptr; }
    FileSystemHandler* Handler() const { return m_Handler; }
    FileAccessorHandler* AccessorHandler() const { return m_AccessorHandler; }
    void* OpenFile() const { return m_OpenFile; }
    int32_t LastError() const { return m_LastError; }

    // For handlers: binding, the open file and the error number of the last operation.
    void SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler);
    // False (path unchanged) when the path does not fit.
    bool SetPath(const char* path);
    void SetOpenFile(void* file) { m_OpenFile = file; }
    void SetLastError(int32_t error) { m_LastError = error; }

    const char* LastPathComponent() const;

    // Forwarded to the handler; false or 0 for an entry without one.
    bool IsDir() const;
    bool Exists() const;
    bool IsLocked() const;
    bool SetFlags(uint32_t mask, uint32_t flags) const;
    bool CreateAsFile() const;
    bool CreateAsDir() const;
    uint64_t Size();

    bool Delete(bool recursive) const;
    // Replaces the destination by a copy of this file or directory tree.
    bool CopyRecursive(const FileSystemEntry& destination) const;
    bool Move(const FileSystemEntry& destination) const;

private:
    void Reset();

    char m_Path[kFilePathCapacity];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_OpenFile;
    int32_t m_LastError;
};
