// Files: the interface every file-system handler implements: the accessor part (reading and
// writing an opened entry) and the path part (queries and changes by path).
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Files/FileTypes.h"

class FileSystemEntry;

// Reads and writes through an entry the handler opened. The defaults answer false or 0, so a
// handler overrides only what it supports.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;

    // Sets the entry's open file, handler and accessor handler. Options are ignored by every
    // handler of the engine.
    virtual bool Open(FileSystemEntry& entry, FileOpenMode mode, int32_t options);
    virtual bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    virtual bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead);
    virtual bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                         uint64_t* bytesWritten);
    virtual bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten);
    virtual bool Close(FileSystemEntry& entry);
    virtual bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin);
    virtual uint64_t Position(FileSystemEntry& entry);
    // SetLength and Size also work on an entry that is not open.
    virtual bool SetLength(FileSystemEntry& entry, uint64_t length);
    // 0 when the size cannot be read.
    virtual uint64_t Size(FileSystemEntry& entry);
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    // The handler claims the path.
    virtual bool CanHandle(const char* path) const;
    virtual std::string ToAbsolutePath(const char* path) const;
    virtual bool IsAbsolutePath(const char* path) const;
    // Binds a freshly assigned entry: sets its handler and accessor handler; may rewrite its path.
    virtual bool InitEntry(FileSystemEntry& entry);
    // Called when an entry bound to this handler is destroyed.
    virtual void ReleaseEntry(FileSystemEntry& entry);
    virtual const char* Name() const = 0;
    // False (and parent untouched) when the path has no parent.
    virtual bool GetParent(const char* path, std::string& parent) const;
    // Points into the path: the text after the last '/', else after the last '\', else all of it.
    virtual const char* LastPathComponent(const char* path) const;
    virtual bool IsDirectory(const FileSystemEntry& entry);
    virtual bool IsSymbolicLink(const FileSystemEntry& entry);
    // In the DirectoryEntry time form.
    virtual uint64_t GetModificationTime(const FileSystemEntry& entry);
    virtual bool IsLocked(const FileSystemEntry& entry);
    // The meaning of the flag bits belongs to the handler.
    virtual bool SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t flags);
    virtual bool CreateAsFile(const FileSystemEntry& entry);
    virtual bool CreateAsDirectory(const FileSystemEntry& entry);
    virtual bool Delete(const FileSystemEntry& entry, bool recursive);
    virtual bool ResolveSymbolicLink(const FileSystemEntry& entry, FileSystemEntry& target);
    virtual bool Copy(const FileSystemEntry& source, const FileSystemEntry& destination);
    virtual bool Move(const FileSystemEntry& source, const FileSystemEntry& destination);
    // Appends records to the list; it is not cleared first.
    virtual bool Enumerate(const FileSystemEntry& entry, dynamic_array<DirectoryEntry>& list, bool recursive,
                           uint32_t filter);
    virtual bool Exists(const FileSystemEntry& entry);
};
