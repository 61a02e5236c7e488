// Files: the local handler's file operations over the C library's streams and the POSIX calls.
#pragma once

#include "Runtime/Files/LocalFileSystemHandler.h"

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileSystemEntry& entry, FileOpenMode mode, int32_t options) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    // False at the end of the file: at least one byte must be read.
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // True when nothing is open.
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool CanHandle(const char* path) const override;
    std::string ToAbsolutePath(const char* path) const override;
    bool IsAbsolutePath(const char* path) const override;
    bool InitEntry(FileSystemEntry& entry) override;
    void ReleaseEntry(FileSystemEntry& entry) override;
    const char* Name() const override;
    bool GetParent(const char* path, std::string& parent) const override;
    const char* LastPathComponent(const char* path) const override;
    bool IsDirectory(const FileSystemEntry& entry) override;
    bool IsSymbolicLink(const FileSystemEntry& entry) override;
    uint64_t GetModificationTime(const FileSystemEntry& entry) override;
    bool IsLocked(const FileSystemEntry& entry) override;
    // Mask and flag bits 1 and 8 mean excluded from backup.
    bool SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t flags) override;
    bool CreateAsFile(const FileSystemEntry& entry) override;
    bool CreateAsDirectory(const FileSystemEntry& entry) override;
    // A link to a directory is unlinked; its target stays.
    bool Delete(const FileSystemEntry& entry, bool recursive) override;
    bool ResolveSymbolicLink(const FileSystemEntry& entry, FileSystemEntry& target) override;
    bool Copy(const FileSystemEntry& source, const FileSystemEntry& destination) override;
    bool Move(const FileSystemEntry& source, const FileSystemEntry& destination) override;
    // Depth-first pre-order when recursive; links to directories are listed, not descended.
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<DirectoryEntry>& list, bool recursive,
                   uint32_t filter) override;
    bool Exists(const FileSystemEntry& entry) override;

    std::string GetLastErrorText() const override;
};
