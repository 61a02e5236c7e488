// Files: the engine's file object over an accessor, with its position and the retried open.
#include "Runtime/Files/File.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
// A file held open by another program for a moment (an updater, a backup) is often free again
// within a second.
constexpr int kOpenAttempts = 5;
constexpr double kOpenRetryDelaySeconds = 0.2;
} // namespace

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0) {}

File::~File() { Close(); }

bool File::Open(const FileSystemEntry& entry, FileOpenMode mode, int32_t options)
{
    // The entry may be this file's own, which Close frees.
    FileSystemEntry given(entry);
    Close();
    m_Position = 0;
    m_Entry = VELTO_NEW(FileSystemEntry, MemoryLabel::Resource)(given);
    m_Accessor = VELTO_NEW(FileAccessor, MemoryLabel::Resource)();
    if (!m_Entry || !m_Accessor || !OpenWithRetries(mode, options))
    {
        // Nothing was opened, so there is nothing to close (or to report as unclosable).
        Release();
        return false;
    }
    return true;
}

bool File::Open(const char* path, FileOpenMode mode, int32_t options)
{
    FileSystemEntry entry(path);
    return Open(entry, mode, options);
}

bool File::OpenWithRetries(FileOpenMode mode, int32_t options)
{
    if (!m_Entry || !m_Accessor)
        return false;
    int attempts = (options & RetryOpen) ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(kOpenRetryDelaySeconds);
        if (m_Accessor->Open(*m_Entry, mode, 0))
            return true;
    }
    return false;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t count = 0;
    m_Accessor->Read(size, buffer, &count);
    m_Position += count;
    return count;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t count = 0;
    m_Accessor->ReadAt(position, size, buffer, &count);
    m_Position = position + count;
    return count;
}

bool File::Write(const void* data, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t count = 0;
    bool ok = m_Accessor->Write(size, data, &count);
    m_Position += count;
    return ok && count == size;
}

bool File::WriteAt(uint64_t position, const void* data, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t count = 0;
    bool ok = m_Accessor->WriteAt(position, size, data, &count);
    m_Position = position + count;
    return ok && count == size;
}

uint64_t File::Size() { return IsOpen() ? m_Accessor->Size() : 0; }

bool File::Close()
{
    bool ok = true;
    if (m_Accessor && !m_Accessor->Close())
    {
        std::string message = "Closing file ";
        message += m_Entry ? m_Entry->Path() : m_Accessor->Entry().Path();
        ErrorString(message);
        ok = false;
    }
    Release();
    return ok;
}

void File::Release()
{
    VELTO_DELETE(m_Accessor, MemoryLabel::Resource);
    VELTO_DELETE(m_Entry, MemoryLabel::Resource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
}
