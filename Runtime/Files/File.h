// Files: the engine's file object: an opened path with a position, with optional retries of
// the open.
#pragma once

#include <cstdint>

#include "Runtime/Files/FileSystemEntry.h"

class FileAccessor;

class File
{
public:
    File();
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Forgets any previous file first. With RetryOpen in the options, up to 5 attempts 0.2
    // seconds apart. On failure the File is left closed.
    bool Open(const FileSystemEntry& entry, FileOpenMode mode, int32_t options = 0);
    bool Open(const char* path, FileOpenMode mode, int32_t options = 0);
    // The attempts of Open on the entry and accessor already allocated.
    bool OpenWithRetries(FileOpenMode mode, int32_t options);

    // Bytes read; the position moves past them.
    uint64_t Read(void* buffer, uint64_t size);
    // Bytes read; the position becomes position + that count.
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    // True only when the whole size was written.
    bool Write(const void* data, uint64_t size);
    bool WriteAt(uint64_t position, const void* data, uint64_t size);

    // 0 when closed.
    uint64_t Size();
    uint64_t GetPosition() const { return m_Position; }

    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    // Null when closed.
    const FileSystemEntry* GetEntry() const { return m_Entry; }
    // Logs "Closing file <path>" and answers false when the handler cannot close it; the File
    // is closed afterwards in every case.
    bool Close();

private:
    // Frees the entry and the accessor without the reported close.
    void Release();

    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
