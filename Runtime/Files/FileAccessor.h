// Files: reads and writes of one opened path through its accessor handler.
#pragma once

#include <cstdint>

#include "Runtime/Files/FileSystemEntry.h"

class FileAccessor
{
public:
    FileAccessor();
    // Closes when the accessor was opened.
    virtual ~FileAccessor();

    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Marks the accessor open whatever the outcome, so the destructor's close is harmless.
    bool Open(const FileSystemEntry& entry, FileOpenMode mode, int32_t options = 0);
    bool Open(const char* path, FileOpenMode mode, int32_t options = 0);

    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    uint64_t Size();
    // True for an accessor that was never opened.
    bool Close();

    const FileSystemEntry& Entry() const { return m_Entry; }
    FileSystemEntry& Entry() { return m_Entry; }
    bool IsOpenFlagSet() const { return m_IsOpen; }

private:
    FileSystemEntry m_Entry;
    bool m_IsOpen;
};

// Copies one file's bytes from source to destination (created or truncated) through two
// accessors, in pieces of at most 64 KiB; true when every byte was written and the
// destination closed cleanly.
bool CopyFileThroughAccessors(const FileSystemEntry& source, const FileSystemEntry& destination);
